// wcstoul and swscanf on WCHAR, checked against glibc's own functions on wchar_t
// where the 32-bit run time and glibc agree, and against the run time's documented
// results where they do not (overflow, a prefix without digits).
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>

#include "win/win.h"

namespace crt_wide_test {

namespace {

std::wstring ToWchar(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

struct ConvertCase {
  const char16_t* text;
  int base;
};

TEST(WideUnsignedConversion, AgreesWithGlibc) {
  const ConvertCase cases[] = {
      {u"0", 0},     {u"010", 0},        {u"0x1F", 0}, {u"0X1f", 0},   {u"+7", 0},    {u"  \t42rest", 0},
      {u"08", 0},    {u"4294967295", 0}, {u"-1", 0},   {u"-0x10", 0},  {u"1.2", 10},  {u"ff", 16},
      {u"0xff", 16}, {u"777", 8},        {u"789", 8},  {u"12abc", 10}, {u"0041", 16}, {u"101", 8},
      {u"z", 36},    {u"", 0},           {u"abc", 0},  {u"+", 0},      {u"-", 10},    {u" \n\r\v\f9", 10},
  };
  for (const ConvertCase& c : cases) {
    std::wstring w = ToWchar(c.text);
    wchar_t* glibcEnd = nullptr;
    const unsigned long expected = std::wcstoul(w.c_str(), &glibcEnd, c.base);
    WCHAR* end = nullptr;
    const ULONG value = wcstoul(c.text, &end, c.base);
    EXPECT_EQ(value, static_cast<ULONG>(expected)) << std::string(w.begin(), w.end());
    EXPECT_EQ(end - c.text, glibcEnd - w.c_str()) << std::string(w.begin(), w.end());
  }
}

// _wtol as glibc's wcstol in base 10, brought into the 32-bit range.
TEST(WideDecimalConversion, AgreesWithGlibcInThirtyTwoBits) {
  for (const char16_t* text : {u"0", u"42", u"-17", u"+5x", u"  \t12 3", u"", u"x1", u"-", u"0x10", u"007",
                               u"2147483647", u"2147483648", u"-2147483648", u"-2147483649", u"99999999999999999999"}) {
    std::wstring w = ToWchar(text);
    long expected = std::wcstol(w.c_str(), nullptr, 10);
    expected = std::min(std::max(expected, -2147483648L), 2147483647L);
    EXPECT_EQ(_wtol(text), static_cast<LONG>(expected)) << std::string(w.begin(), w.end());
  }
}

TEST(WideUnsignedConversion, ThirtyTwoBitResults) {
  struct Row {
    const char16_t* text;
    int base;
    ULONG value;
    ptrdiff_t endOffset;
  } rows[] = {
      {u"4294967296", 0, 4294967295u, 10},  // saturates, end after every digit
      {u"99999999999999999999x", 10, 4294967295u, 20},
      {u"-4294967296", 10, 4294967295u, 11},  // overflow wins over the sign
      {u"0x", 0, 0, 0},                       // a prefix without digits: end at the start
      {u"  0xg", 16, 0, 0},
      {u"5", 1, 0, 0},  // base out of range
      {u"5", 37, 0, 0},
  };
  for (const Row& r : rows) {
    WCHAR* end = nullptr;
    EXPECT_EQ(wcstoul(r.text, &end, r.base), r.value);
    EXPECT_EQ(end - r.text, r.endOffset);
  }
  EXPECT_EQ(wcstoul(u"123", nullptr, 10), 123u);
}

TEST(WideScanner, AddressPatternAgreesWithGlibc) {
  const char16_t* inputs[] = {
      u".168.1.1", u".2.3", u".2.3.256", u".2.3.4x", u".2. 3.4", u"",        u".",
      u".a.b.c",   u"x",    u".1.-2.3",  u".1.+2.3", u".1..3",   u".9.9.9 ",
  };
  for (const char16_t* input : inputs) {
    std::wstring w = ToWchar(input);
    unsigned int g[3] = {7, 7, 7};
    wchar_t gc = L'?';
    const int expected = std::swscanf(w.c_str(), L".%u.%u.%u%c", &g[0], &g[1], &g[2], &gc);
    unsigned int v[3] = {7, 7, 7};
    WCHAR c = u'?';
    const int fields = swscanf(input, u".%u.%u.%u%c", &v[0], &v[1], &v[2], &c);
    const std::string label(w.begin(), w.end());
    ASSERT_EQ(fields, expected) << label;
    for (int i = 0; i < 3 && i < fields; ++i) EXPECT_EQ(v[i], g[i]) << label << " field " << i;
    if (fields == 4) {
      EXPECT_EQ(static_cast<wchar_t>(c), gc) << label;
    }
  }
}

TEST(WideScanner, LiteralsSpacesAndPercent) {
  unsigned int a = 0;
  unsigned int b = 0;
  EXPECT_EQ(swscanf(u"  12 %  34", u"%u %% %u", &a, &b), 2);
  EXPECT_EQ(a, 12u);
  EXPECT_EQ(b, 34u);
  EXPECT_EQ(swscanf(u"12", u"%u-%u", &a, &b), 1);    // input ends at a literal
  EXPECT_EQ(swscanf(u"x", u"%u", &a), 0);            // matching failure
  EXPECT_EQ(swscanf(u"   ", u"%u", &a), -1);         // input failure before any field
  EXPECT_EQ(swscanf(u"99999999999", u"%u", &a), 1);  // saturates like wcstoul
  EXPECT_EQ(a, 4294967295u);
  EXPECT_EQ(swscanf(u"5", u"%d", &a), 0);  // unknown directive stops the scan
}

}  // namespace

}  // namespace crt_wide_test

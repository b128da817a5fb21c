// System metrics, colours, SystemParametersInfoA: all from the profile.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/user/window_manager.h"
#include "win/kernel.h"
#include "winplat/draw.h"
#include "winplat/faults.h"
#include "winplat/machine.h"

namespace {

// Pairs a GetSystemMetrics index with the key under which the profile's metrics section holds its
// value.
struct MetricName {
  int index;
  const char* name;
};

// Searched front to back by GetSystemMetrics, so the first entry with a matching index wins; an
// index not in the table reads as 0 without touching the profile.
const MetricName kMetrics[] = {
    {SM_CXSCREEN, "cxscreen"},       {SM_CYSCREEN, "cyscreen"},       {SM_CXVSCROLL, "cxvscroll"},
    {SM_CYHSCROLL, "cyhscroll"},     {SM_CYCAPTION, "cycaption"},     {SM_CXBORDER, "cxborder"},
    {SM_CYBORDER, "cyborder"},       {SM_CXDLGFRAME, "cxdlgframe"},   {SM_CYDLGFRAME, "cydlgframe"},
    {SM_CYVTHUMB, "cxvscrollthumb"}, {SM_CXHTHUMB, "cxvscrollthumb"}, {SM_CXICON, "cxicon"},
    {SM_CYICON, "cyicon"},           {SM_CXCURSOR, "cxcursor"},       {SM_CYCURSOR, "cycursor"},
    {SM_CYMENU, "cymenu"},           {SM_CYVSCROLL, "cxvscroll"},     {SM_CXHSCROLL, "cyhscroll"},
    {SM_CXSIZE, "cxsize"},           {SM_CYSIZE, "cysize"},           {SM_CXFRAME, "cxframe"},
    {SM_CYFRAME, "cyframe"},         {SM_CXMINTRACK, "cxmintrack"},   {SM_CYMINTRACK, "cymintrack"},
    {SM_CXEDGE, "cxedge"},           {SM_CYEDGE, "cyedge"},           {SM_CXSMICON, "cxsmicon"},
    {SM_CYSMICON, "cysmicon"},       {SM_CYSMCAPTION, "cysmcaption"}, {SM_CXSMSIZE, "cxsmsize"},
    {SM_CYSMSIZE, "cysmsize"},       {SM_CXMENUCHECK, "cxmenucheck"}, {SM_CYMENUCHECK, "cymenucheck"},
};

// "MS Sans Serif,-11,700": face, LOGFONT height, weight.
LOGFONTA NonClientFont(const char* key) {
  // Zero-initialised, so the face copied below with at most LF_FACESIZE - 1 characters keeps its
  // terminator, and every LOGFONT field not set here stays 0.
  LOGFONTA font{};
  const std::string text = winplat::ProfileValue("nonclient", key, "MS Sans Serif,-11,400");
  // Text before the first comma is the face; with no comma the whole text is the face, and height
  // and weight keep -11 and FW_NORMAL.
  const size_t first = text.find(',');
  const std::string face = text.substr(0, first);
  long height = -11, weight = FW_NORMAL;
  // Fields sscanf cannot read keep their defaults: "MS Sans Serif,-14" gives height -14 and weight
  // FW_NORMAL.
  if (first != std::string::npos) std::sscanf(text.c_str() + first + 1, "%ld , %ld", &height, &weight);
  font.lfHeight = height;
  font.lfWeight = weight;
  font.lfCharSet = DEFAULT_CHARSET;
  std::strncpy(font.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  return font;
}

}  // namespace

// Checked at compile time because SPI_GETNONCLIENTMETRICS accepts a caller's structure only when
// its cbSize equals this size.
static_assert(sizeof(NONCLIENTMETRICSA) == 340, "the 32-bit layout, no pointer in it");

// Linear search of kMetrics, then the profile number under the matching key, which is 0 when the
// profile lacks it.
int WINAPI GetSystemMetrics(int index) {
  for (const MetricName& m : kMetrics)
    if (m.index == index) return static_cast<int>(winplat::ProfileNumber("metrics", m.name, 0));
  return 0;
}

DWORD WINAPI GetSysColor(int index) { return winplat::SystemColor(index); }

HBRUSH WINAPI GetSysColorBrush(int index) { return winplat::SystemColorBrush(index); }

BOOL WINAPI SystemParametersInfoA(UINT action, UINT, PVOID pvParam, UINT) {
  // A fault set up for this call fails it with that error before any argument is looked at, even a
  // null pvParam.
  if (auto code = winplat::Faults().Check("SystemParametersInfoA")) {
    SetLastError(*code);
    return FALSE;
  }
  if (!pvParam) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  switch (action) {
    case SPI_GETWORKAREA: {
      // These values cover fields the profile text lacks; sscanf stops at the first field it
      // cannot read, so "0 0 800" gives {0, 0, 800, 738}.
      int l = 0, t = 0, r = 1024, b = 738;
      std::sscanf(winplat::ProfileValue("metrics", "workarea", "0 0 1024 738").c_str(), "%d %d %d %d", &l, &t, &r, &b);
      *static_cast<RECT*>(pvParam) = {l, t, r, b};
      return TRUE;
    }
    case SPI_GETNONCLIENTMETRICS: {
      auto* m = static_cast<NONCLIENTMETRICSA*>(pvParam);
      // Only the size of the 32-bit layout asserted above is accepted; any other cbSize fails
      // before a field is written.
      if (m->cbSize != sizeof(NONCLIENTMETRICSA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      // Sizes come from GetSystemMetrics and so follow the profile's metrics section; fonts come
      // from its nonclient section through NonClientFont.
      m->iBorderWidth = GetSystemMetrics(SM_CXBORDER);
      m->iScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
      m->iScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
      m->iCaptionWidth = GetSystemMetrics(SM_CXSIZE);
      m->iCaptionHeight = GetSystemMetrics(SM_CYSIZE);
      m->lfCaptionFont = NonClientFont("captionfont");
      m->iSmCaptionWidth = GetSystemMetrics(SM_CXSMSIZE);
      m->iSmCaptionHeight = GetSystemMetrics(SM_CYSMSIZE);
      m->lfSmCaptionFont = NonClientFont("smcaptionfont");
      m->iMenuWidth = GetSystemMetrics(SM_CXSIZE);
      m->iMenuHeight = GetSystemMetrics(SM_CYMENU);
      m->lfMenuFont = NonClientFont("menufont");
      m->lfStatusFont = NonClientFont("statusfont");
      m->lfMessageFont = NonClientFont("messagefont");
      return TRUE;
    }
    // Any other action fails with ERROR_INVALID_PARAMETER and leaves pvParam untouched.
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
}

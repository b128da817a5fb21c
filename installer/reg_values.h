// The installer's registry values: string and multi-string readers and writers that
// work in their constructors and throw RUDuv::RegException on the first failed call.
// An empty value name is the key's default value. Texts are ANSI code page bytes.
#pragma once

#include <string>
#include <vector>

#include "VoRarEzu/containers/datavect.h"
#include "installer/reg_keys.h"

namespace RUDuv {

// A REG_SZ or REG_EXPAND_SZ value (another type: 1804); data that does not end in a
// zero byte: 13. With `expand`, REG_EXPAND_SZ data is expanded ("%SystemRoot%" ...).
// `out` is set only on success.
class RegStringReader : public OpenRegKey {
 public:
  RegStringReader(HKEY root, const char* subKey, const char* valueName, std::string& out, bool expand);
  RegStringReader(const char* path, const char* valueName, std::string& out, bool expand);
  DWORD Type() const { return m_type; }

 private:
  void Read(const char* valueName, std::string& out, bool expand);

  datavect<unsigned char> m_data;
  DWORD m_type = 0;
};

// A REG_MULTI_SZ value (another type: 1804; no final zero byte: 13) as its strings: no
// entry for one zero byte (or none), one empty entry for two, and an empty string
// inside the data as an empty entry. `out` is set only on success.
class RegMultiStringReader : public OpenRegKey {
 public:
  RegMultiStringReader(HKEY root, const char* subKey, const char* valueName, std::vector<std::string>& out);

 private:
  datavect<unsigned char> m_data;
  DWORD m_type = 0;
};

// Creates or opens the key (KEY_SET_VALUE, `security` for a new key) and stores the
// text with its terminating zero, as REG_EXPAND_SZ when `expandable`, else REG_SZ.
class RegStringWriter : public CreateRegKey {
 public:
  RegStringWriter(HKEY root, const char* subKey, const char* valueName, const std::string& text, bool expandable,
                  const SECURITY_ATTRIBUTES* security = nullptr);
  RegStringWriter(const char* path, const char* valueName, const std::string& text, bool expandable,
                  const SECURITY_ATTRIBUTES* security = nullptr);

 private:
  void Store(const char* valueName, const std::string& text, bool expandable, const SECURITY_ATTRIBUTES* security);
};

// Creates or opens the key and stores the strings as one REG_MULTI_SZ value: each with
// its zero byte, then one more; no strings store two zero bytes.
class RegMultiStringWriter : public CreateRegKey {
 public:
  RegMultiStringWriter(HKEY root, const char* subKey, const char* valueName, const std::vector<std::string>& strings,
                       const SECURITY_ATTRIBUTES* security = nullptr);

  // RegSetValueExA ("RegSetValueExA()") on the created key; nothing after a failure.
  void SetValue(const char* valueName, DWORD type, const unsigned char* data, DWORD size);
};

}  // namespace RUDuv

// The registry wrappers: one value per object, addressed by one text path
// ("HKEY_CURRENT_USER\Software\Quarvel\Evaluators"). Each object works in its
// constructor and keeps the outcome of its last Windows call in its error state;
// nothing here throws a Windows failure. A failure skips every later step, so the
// state names the first call that failed. The key stays open until destruction.
#pragma once

#include <string>

#include "VoRarEzu/containers/datavect.h"
#include "VoRarEzu/scoped_handle.h"
#include "win/advapi.h"
#include "win/types.h"
#include "winwrap/win_error_info.h"

namespace RUDuv {

// The predefined key a root name stands for ("HKLM", "hkey_current_user" ...: any
// case, in the ANSI code page); null when the name is not one of them.
HKEY RegRootFromName(const char* name);

// Parses "<root name>\<sub-key>"; opens nothing (code 0). An unknown root gives a
// null root, so the first call on it fails.
class RegKey : public Win32ErrorInfo {
 public:
  explicit RegKey(const char* path);
  // A key below a predefined root or any open key; "" (or null) names the key itself.
  // Opens nothing.
  RegKey(HKEY root, const char* subKey);
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;

  HKEY Root() const { return m_root; }
  const std::string& SubKey() const { return m_subKey; }
  bool IsOpen() const { return m_key.IsValid(); }
  HKEY Handle() const { return m_key.Get(); }

 protected:
  HKEY m_root = nullptr;
  std::string m_subKey;
  ScopedRegistryKey m_key;
};

// Opens the key with KEY_QUERY_VALUE ("RegOpenKeyExA()").
class RegKeyOpener : public RegKey {
 public:
  explicit RegKeyOpener(const char* path);
};

// Reads a value of any length into `out`; `expectedType` is a registry type or
// 0xFFFFFFFF for any (another type gives 1804). On failure `out` is unchanged.
class RegValueReader : public RegKeyOpener {
 public:
  RegValueReader(const char* path, const char* valueName, datavect<unsigned char>& out, DWORD expectedType);
  DWORD Type() const { return m_type; }

 protected:
  // Only opens the key.
  explicit RegValueReader(const char* path) : RegKeyOpener(path) {}
  // Probes the value's size and type; false on failure.
  bool Probe(const char* valueName, DWORD& size);
  // Reads `size` bytes into m_data, recording `callName`; false on failure.
  bool Read(const char* valueName, DWORD size, const char16_t* callName);

  datavect<unsigned char> m_data;
  DWORD m_type = 0;
};

// Reads a REG_DWORD or REG_DWORD_BIG_ENDIAN value (another type gives 1804, fewer
// than four bytes 13). On failure `out` is unchanged.
// The text form reads a REG_SZ or REG_EXPAND_SZ value as ReadRegText does (expanded
// when `expand` is set); a missing key or value leaves 2. On failure `out` is unchanged.
class RegQueryKeyEx : public RegValueReader {
 public:
  RegQueryKeyEx(const char* path, const char* valueName, DWORD& out);
  RegQueryKeyEx(const char* path, const char* valueName, std::string& out, bool expand);
};

// The steps of a value read on an open key, shared by the wrappers that keep their
// failures and those that throw. Each records its call in `state`, does nothing when
// `state` already holds a failure, and returns whether `state` holds none afterwards.
// An empty value name is the default value.
//
// RegQueryValueExA without a buffer ("RegQueryValueExA()"): the type and size.
bool ProbeRegValue(Win32ErrorInfo& state, HKEY key, const char* valueName, DWORD& type, DWORD& size);
// RegQueryValueExA of `size` bytes into `data` (recorded as `callName`); `data` keeps
// the bytes read.
bool ReadRegValue(Win32ErrorInfo& state, HKEY key, const char* valueName, DWORD size, datavect<unsigned char>& data,
                  DWORD& type, const char16_t* callName);
// The text of string data: empty data gives ""; data whose last byte is not 0 gives
// 13 ("RegQueryValueExA()"); REG_EXPAND_SZ with `expand` goes through
// ExpandEnvironmentStringsA ("ExpandEnvironmentStringsA()", its last error on
// failure); else the bytes up to the first 0. `out` is set only on success.
bool RegDataToText(Win32ErrorInfo& state, const datavect<unsigned char>& data, DWORD type, bool expand,
                   std::string& out);
// The whole read of a REG_SZ or REG_EXPAND_SZ value: probe, type check (1804,
// "RegQueryValueExA()"), read ("RegQueryKeyEx()"), text.
bool ReadRegText(Win32ErrorInfo& state, HKEY key, const char* valueName, datavect<unsigned char>& data, DWORD& type,
                 bool expand, std::string& out);

// Creates or opens the key ("RegCreateKeyExA()", REG_OPTION_NON_VOLATILE); the DWORD
// form then writes the value: REG_DWORD in little-endian order, or with `bigEndian`
// REG_DWORD_BIG_ENDIAN most significant byte first.
class RegKeyCreator : public RegKey {
 public:
  explicit RegKeyCreator(const char* path);
  RegKeyCreator(HKEY root, const char* subKey) : RegKey(root, subKey) {}
  RegKeyCreator(const char* path, const char* valueName, DWORD value, bool bigEndian,
                const SECURITY_ATTRIBUTES* security = nullptr);
  RegKeyCreator(const char* path, const char* valueName, const DWORD* value, bool bigEndian,
                const SECURITY_ATTRIBUTES* security = nullptr);

  // The creation step: RegCreateKeyExA with `access` and the caller's security (null
  // for the default); does nothing after a failure.
  void Create(REGSAM access, const SECURITY_ATTRIBUTES* security);
  // REG_CREATED_NEW_KEY (1) or REG_OPENED_EXISTING_KEY (2) after a create.
  DWORD Disposition() const { return m_disposition; }

 protected:
  // RegSetValueExA ("RegSetValueExA()"); does nothing after a failure.
  void Write(const char* valueName, DWORD type, const unsigned char* bytes, DWORD count);

  DWORD m_disposition = 0;
};

// Creates or opens the key and writes all bytes of `data` with the given type.
class RegValueWriter : public RegKeyCreator {
 public:
  RegValueWriter(const char* path, const char* valueName, const datavect<unsigned char>& data, DWORD type,
                 const SECURITY_ATTRIBUTES* security = nullptr);
  // The text with its terminating zero, as REG_EXPAND_SZ when `expand` is set, else
  // REG_SZ. An empty value name is the key's default value.
  RegValueWriter(const char* path, const char* valueName, const std::string& text, bool expand,
                 const SECURITY_ATTRIBUTES* security = nullptr);
};

}  // namespace RUDuv

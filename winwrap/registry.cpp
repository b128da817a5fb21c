// The registry wrappers.
#include "winwrap/registry.h"

#include "win/advapi.h"
#include "win/crt.h"
#include "win/errors.h"
#include "win/kernel.h"

namespace RUDuv {

namespace {

// Matches no registry type, so a reader given it skips the type check.
const DWORD kAnyType = 0xFFFFFFFF;

struct RootName {
  const char* name;
  HKEY root;
};

// The first match wins; only "HKCU" and "HKLM" are abbreviated.
const RootName kRoots[] = {
    {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
    {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKCU", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {"HKLM", HKEY_LOCAL_MACHINE},
    {"HKEY_USERS", HKEY_USERS},
    {"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA},
    {"HKEY_DYN_DATA", HKEY_DYN_DATA},
};

// An empty value name addresses the default value.
const char* ValueNameArg(const char* valueName) { return valueName && *valueName ? valueName : nullptr; }

}  // namespace

// Whole names are compared case-insensitively by _mbsicmp: 'hklm' gives HKEY_LOCAL_MACHINE, while
// 'HKEY_LOCAL' matches no entry and gives null.
HKEY RegRootFromName(const char* name) {
  for (const RootName& r : kRoots)
    if (_mbsicmp(reinterpret_cast<const unsigned char*>(name), reinterpret_cast<const unsigned char*>(r.name)) == 0)
      return r.root;
  return nullptr;
}

// Splits at the first backslash: 'HKLM\Software\X' gives HKEY_LOCAL_MACHINE and 'Software\X';
// without a backslash, substr takes the whole text as the root name and the sub-key stays empty. A
// null path reads as '' and so gives a null root.
RegKey::RegKey(const char* path) {
  std::string text = path ? path : "";
  size_t slash = text.find('\\');
  m_root = RegRootFromName(text.substr(0, slash).c_str());
  if (slash != std::string::npos) m_subKey = text.substr(slash + 1);
}

RegKey::RegKey(HKEY root, const char* subKey) : m_root(root), m_subKey(subKey ? subKey : "") {}

RegKeyOpener::RegKeyOpener(const char* path) : RegKey(path) {
  HKEY key = nullptr;
  // An empty sub-key passes null, opening the root itself. The code is recorded either way; only a
  // success hands the handle to m_key.
  LONG code = RegOpenKeyExA(m_root, m_subKey.empty() ? nullptr : m_subKey.c_str(), 0, KEY_QUERY_VALUE, &key);
  SetState(Utf16Text(u"RegOpenKeyExA()"), static_cast<DWORD>(code));
  if (code == ERROR_SUCCESS) m_key.Reset(key);
}

bool RegValueReader::Probe(const char* valueName, DWORD& size) {
  return ProbeRegValue(*this, m_key.Get(), valueName, m_type, size);
}

// Callers pass the size Probe returned; the read rewrites the type.
bool RegValueReader::Read(const char* valueName, DWORD size, const char16_t* callName) {
  return ReadRegValue(*this, m_key.Get(), valueName, size, m_data, m_type, callName);
}

RegValueReader::RegValueReader(const char* path, const char* valueName, datavect<unsigned char>& out,
                               DWORD expectedType)
    : RegKeyOpener(path) {
  DWORD size = 0;
  // A failed probe, including one on a key that did not open, returns here with out untouched.
  if (!Probe(valueName, size)) return;
  if (expectedType != kAnyType && expectedType != m_type) {
    SetState(Utf16Text(u"RegQueryValueExA()"), ERROR_INVALID_DATATYPE);
    return;
  }
  if (Read(valueName, size, u"RegQueryValueExA()")) out = m_data;
}

RegQueryKeyEx::RegQueryKeyEx(const char* path, const char* valueName, DWORD& out) : RegValueReader(path) {
  DWORD size = 0;
  if (!Probe(valueName, size)) return;
  if (m_type != REG_DWORD && m_type != REG_DWORD_BIG_ENDIAN) {
    SetState(Utf16Text(u"RegQueryValueExA()"), ERROR_INVALID_DATATYPE);
    return;
  }
  // The read is recorded as 'RegQueryKeyEx()', so a failure at this step names the wrapper while
  // the probe and the checks name RegQueryValueExA.
  if (!Read(valueName, size, u"RegQueryKeyEx()")) return;
  // Guards the four-byte decode; longer data passes, and only its first four bytes count.
  if (size < sizeof(DWORD)) {
    SetState(Utf16Text(u"RegQueryValueExA()"), ERROR_INVALID_DATA);
    return;
  }
  const unsigned char* b = m_data.Begin();
  // Bytes 12 34 56 78 give 0x12345678 as REG_DWORD_BIG_ENDIAN and 0x78563412 as REG_DWORD.
  if (m_type == REG_DWORD_BIG_ENDIAN)
    out = (DWORD(b[0]) << 24) | (DWORD(b[1]) << 16) | (DWORD(b[2]) << 8) | DWORD(b[3]);
  else
    out = DWORD(b[0]) | (DWORD(b[1]) << 8) | (DWORD(b[2]) << 16) | (DWORD(b[3]) << 24);
}

RegQueryKeyEx::RegQueryKeyEx(const char* path, const char* valueName, std::string& out, bool expand)
    : RegValueReader(path) {
  // out keeps its old text on any failure, because RegDataToText sets it only on success.
  ReadRegText(*this, m_key.Get(), valueName, m_data, m_type, expand, out);
}

bool ProbeRegValue(Win32ErrorInfo& state, HKEY key, const char* valueName, DWORD& type, DWORD& size) {
  // An earlier failure makes this a no-op, so the state keeps naming the first failed call.
  if (state.Failed()) return false;
  size = 0;
  // With no buffer, the call reports only the type and the byte count the value needs.
  LONG code = RegQueryValueExA(key, ValueNameArg(valueName), nullptr, &type, nullptr, &size);
  state.SetState(Utf16Text(u"RegQueryValueExA()"), static_cast<DWORD>(code));
  return state.Succeeded();
}

bool ReadRegValue(Win32ErrorInfo& state, HKEY key, const char* valueName, DWORD size, datavect<unsigned char>& data,
                  DWORD& type, const char16_t* callName) {
  if (state.Failed()) return false;
  // A zero size passes a null buffer; a value that grew since the probe fails with
  // ERROR_MORE_DATA. On success, data shrinks to the count the call reports.
  data.Resize(size);
  LONG code = RegQueryValueExA(key, ValueNameArg(valueName), nullptr, &type, size ? data.Begin() : nullptr, &size);
  state.SetState(Utf16Text(callName), static_cast<DWORD>(code));
  if (state.Succeeded()) data.Resize(size);
  return state.Succeeded();
}

bool RegDataToText(Win32ErrorInfo& state, const datavect<unsigned char>& data, DWORD type, bool expand,
                   std::string& out) {
  if (state.Failed()) return false;
  if (data.Size() == 0) {
    out.clear();
    return true;
  }
  const char* text = reinterpret_cast<const char*>(data.Begin());
  // Registry strings may lack a final 0; requiring one keeps the text reads below inside the
  // buffer.
  if (text[data.Size() - 1] != '\0') {
    state.SetState(Utf16Text(u"RegQueryValueExA()"), ERROR_INVALID_DATA);
    return false;
  }
  // The copy stops at the first 0: data 'ab\0cd\0' gives 'ab'.
  if (type != REG_EXPAND_SZ || !expand) {
    out = text;
    return true;
  }
  // A null buffer asks for the length needed, the terminating 0 included.
  DWORD needed = ExpandEnvironmentStringsA(text, nullptr, 0);
  if (needed != 0) {
    // Two bytes of slack; the last one stays 0 whatever the call writes.
    std::string expanded(needed + 2, '\0');
    needed = ExpandEnvironmentStringsA(text, expanded.data(), needed + 1);
    if (needed != 0) {
      expanded.back() = '\0';
      // c_str() stops at the first 0, dropping the slack bytes.
      out = expanded.c_str();
      return true;
    }
  }
  // Reached when either expansion call returns 0.
  state.SetState(Utf16Text(u"ExpandEnvironmentStringsA()"), GetLastError());
  return false;
}

bool ReadRegText(Win32ErrorInfo& state, HKEY key, const char* valueName, datavect<unsigned char>& data, DWORD& type,
                 bool expand, std::string& out) {
  DWORD size = 0;
  if (!ProbeRegValue(state, key, valueName, type, size)) return false;
  // Checked before reading, so data of another type is never fetched.
  if (type != REG_SZ && type != REG_EXPAND_SZ) {
    state.SetState(Utf16Text(u"RegQueryValueExA()"), ERROR_INVALID_DATATYPE);
    return false;
  }
  if (!ReadRegValue(state, key, valueName, size, data, type, u"RegQueryKeyEx()")) return false;
  return RegDataToText(state, data, type, expand, out);
}

RegKeyCreator::RegKeyCreator(const char* path) : RegKey(path) {}

RegKeyCreator::RegKeyCreator(const char* path, const char* valueName, DWORD value, bool bigEndian,
                             const SECURITY_ATTRIBUTES* security)
    : RegKey(path) {
  // A failed create leaves Write a no-op, so the state names RegCreateKeyExA.
  Create(KEY_SET_VALUE, security);
  unsigned char bytes[sizeof(DWORD)];
  // 0x11223344 gives bytes 44 33 22 11, or with bigEndian 11 22 33 44.
  for (int i = 0; i < 4; ++i) {
    int shift = bigEndian ? 8 * (3 - i) : 8 * i;
    bytes[i] = static_cast<unsigned char>(value >> shift);
  }
  Write(valueName, bigEndian ? REG_DWORD_BIG_ENDIAN : REG_DWORD, bytes, sizeof bytes);
}

RegKeyCreator::RegKeyCreator(const char* path, const char* valueName, const DWORD* value, bool bigEndian,
                             const SECURITY_ATTRIBUTES* security)
    : RegKeyCreator(path, valueName, value ? *value : 0, bigEndian, security) {}

void RegKeyCreator::Create(REGSAM access, const SECURITY_ATTRIBUTES* security) {
  if (Failed()) return;
  HKEY key = nullptr;
  // m_disposition learns whether the key was created or already existed.
  LONG code = RegCreateKeyExA(m_root, m_subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, security, &key,
                              &m_disposition);
  SetState(Utf16Text(u"RegCreateKeyExA()"), static_cast<DWORD>(code));
  if (code == ERROR_SUCCESS) m_key.Reset(key);
}

void RegKeyCreator::Write(const char* valueName, DWORD type, const unsigned char* bytes, DWORD count) {
  if (Failed()) return;
  // Callers run Create first; if it failed, this returns before m_key is used.
  LONG code = RegSetValueExA(m_key.Get(), ValueNameArg(valueName), 0, type, bytes, count);
  SetState(Utf16Text(u"RegSetValueExA()"), static_cast<DWORD>(code));
}

RegValueWriter::RegValueWriter(const char* path, const char* valueName, const datavect<unsigned char>& data, DWORD type,
                               const SECURITY_ATTRIBUTES* security)
    : RegKeyCreator(path) {
  Create(KEY_SET_VALUE, security);
  // Empty data passes a null pointer and count 0, storing an empty value.
  Write(valueName, type, data.Size() ? data.Begin() : nullptr, data.Size());
}

RegValueWriter::RegValueWriter(const char* path, const char* valueName, const std::string& text, bool expand,
                               const SECURITY_ATTRIBUTES* security)
    : RegKeyCreator(path) {
  Create(KEY_SET_VALUE, security);
  // The count includes the terminating 0: text 'ab' writes 3 bytes.
  Write(valueName, expand ? REG_EXPAND_SZ : REG_SZ, reinterpret_cast<const unsigned char*>(text.c_str()),
        static_cast<DWORD>(text.size() + 1));
}

}  // namespace RUDuv

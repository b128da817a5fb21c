/*
 * Readers open the key for querying, read the value into their own byte buffer, and hand its text
 * to the caller. Writers create or open the key with KEY_SET_VALUE and store the bytes. After each
 * step the object's error state is checked, and a failure throws RegException. All the work
 * happens in the constructors, so a failure ends construction.
 */
#include "installer/reg_values.h"

#include <cstring>

namespace RUDuv {

RegStringReader::RegStringReader(HKEY root, const char* subKey, const char* valueName, std::string& out, bool expand)
    : OpenRegKey(root, subKey) {
  Read(valueName, out, expand);
}

RegStringReader::RegStringReader(const char* path, const char* valueName, std::string& out, bool expand)
    : OpenRegKey(path) {
  Read(valueName, out, expand);
}

void RegStringReader::Read(const char* valueName, std::string& out, bool expand) {
  Open(KEY_QUERY_VALUE);
  // ReadRegText gets the type into m_type, uses m_data as its buffer, and applies the type,
  // terminator and expansion rules.
  ReadRegText(*this, m_key.Get(), valueName, m_data, m_type, expand, out);
  ThrowIfFailed(*this);
}

RegMultiStringReader::RegMultiStringReader(HKEY root, const char* subKey, const char* valueName,
                                           std::vector<std::string>& out)
    : OpenRegKey(root, subKey) {
  Open(KEY_QUERY_VALUE);
  DWORD size = 0;
  // Probing first gives the type and the byte size before any data is read.
  ProbeRegValue(*this, m_key.Get(), valueName, m_type, size);
  ThrowIfFailed(*this);
  // A type other than REG_MULTI_SZ throws 1804 before the data is fetched.
  if (m_type != REG_MULTI_SZ) RecordRegCall(*this, u"RegQueryValueExA()", ERROR_INVALID_DATATYPE);
  ReadRegValue(*this, m_key.Get(), valueName, size, m_data, m_type, u"RegQueryValueExA()");
  ThrowIfFailed(*this);

  const uint32_t count = m_data.Size();
  // Empty data gets an empty literal, so `bytes` is never null.
  const char* bytes = count ? reinterpret_cast<const char*>(m_data.Begin()) : "";
  if (count > 0 && bytes[count - 1] != '\0') RecordRegCall(*this, u"RegQueryValueExA()", ERROR_INVALID_DATA);
  out.clear();
  // Zero or one byte leaves `out` empty.
  if (count <= 1) return;
  // A final pair of zero bytes ends the list; the last string's own zero is the first.
  const uint32_t scan = bytes[count - 2] == '\0' ? count - 1 : count;
  for (uint32_t offset = 0; offset < scan;) {
    out.emplace_back(bytes + offset);
    // Each step moves past the string just read and its zero byte.
    offset += static_cast<uint32_t>(out.back().size()) + 1;
  }
}

RegStringWriter::RegStringWriter(HKEY root, const char* subKey, const char* valueName, const std::string& text,
                                 bool expandable, const SECURITY_ATTRIBUTES* security)
    : CreateRegKey(root, subKey) {
  Store(valueName, text, expandable, security);
}

RegStringWriter::RegStringWriter(const char* path, const char* valueName, const std::string& text, bool expandable,
                                 const SECURITY_ATTRIBUTES* security)
    : CreateRegKey(path) {
  Store(valueName, text, expandable, security);
}

void RegStringWriter::Store(const char* valueName, const std::string& text, bool expandable,
                            const SECURITY_ATTRIBUTES* security) {
  Create(KEY_SET_VALUE, security);
  // The size counts the terminating zero, so "ab" stores 3 bytes.
  Write(valueName, expandable ? REG_EXPAND_SZ : REG_SZ, reinterpret_cast<const unsigned char*>(text.c_str()),
        static_cast<DWORD>(text.size() + 1));
  ThrowIfFailed(*this);
}

RegMultiStringWriter::RegMultiStringWriter(HKEY root, const char* subKey, const char* valueName,
                                           const std::vector<std::string>& strings, const SECURITY_ATTRIBUTES* security)
    : CreateRegKey(root, subKey) {
  Create(KEY_SET_VALUE, security);
  std::string buffer;
  // Example: {"a","b"} becomes "a\0b\0" here, and the extra zero below makes it 5 bytes.
  for (const std::string& s : strings) buffer.append(s.c_str(), s.size() + 1);
  buffer.push_back('\0');
  // With no strings, the result is two zero bytes rather than one.
  if (strings.empty()) buffer.push_back('\0');
  SetValue(valueName, REG_MULTI_SZ, reinterpret_cast<const unsigned char*>(buffer.data()),
           static_cast<DWORD>(buffer.size()));
}

void RegMultiStringWriter::SetValue(const char* valueName, DWORD type, const unsigned char* data, DWORD size) {
  Write(valueName, type, data, size);
  ThrowIfFailed(*this);
}

}  // namespace RUDuv

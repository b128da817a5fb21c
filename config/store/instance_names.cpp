// InstanceNames and the program's one instance of it.
#include "config/store/instance_names.h"

#include <cstring>
#include <string>

#include "VoRarEzu/registry_names.h"
#include "win/crt.h"
#include "win/kernel.h"
#include "win/types.h"
#include "zizer/win_security.h"

namespace {

bool IsNameByte(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_';
}

InstanceNames& Names() {
  static InstanceNames names;
  return names;
}

}  // namespace

CodePageText InstanceFromProgramPath(const CodePageText& programPath) {
  CodePageText candidate(GetACP());
  std::string folder = programPath.Str();
  auto* start = reinterpret_cast<const unsigned char*>(folder.c_str());
  const unsigned char* slash = _mbsrchr(start, '\\');
  if (slash == nullptr) return candidate;
  folder.resize(static_cast<size_t>(slash - start));
  start = reinterpret_cast<const unsigned char*>(folder.c_str());
  slash = _mbsrchr(start, '\\');
  if (slash == nullptr) return candidate;
  const std::string name(reinterpret_cast<const char*>(slash + 1));
  const size_t prefixLength = std::strlen(kInstanceFolderPrefix);
  if (name.size() <= prefixLength) return candidate;
  const std::string head = name.substr(0, prefixLength);
  if (_mbsicmp(reinterpret_cast<const unsigned char*>(head.c_str()),
               reinterpret_cast<const unsigned char*>(kInstanceFolderPrefix)) != 0)
    return candidate;
  std::string kept = head;
  for (size_t i = prefixLength; i < name.size(); ++i)
    if (IsNameByte(static_cast<unsigned char>(name[i]))) kept += name[i];
  if (kept.size() == prefixLength) return candidate;
  candidate.Assign(kept);
  return candidate;
}

InstanceNames::InstanceNames()
    : m_instanceName(GetACP()),
      m_productKeyPath(GetACP()),
      m_changeEventName(GetACP()),
      m_sessionTableName(GetACP()),
      m_tunnelTableName(GetACP()) {
  CodePageText candidate(GetACP());
  char path[1024];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  if (length != 0 && length < sizeof path) candidate = InstanceFromProgramPath(CodePageText(path, length, GetACP()));
  SetInstance(candidate);
}

void InstanceNames::SetInstance(const CodePageText& name) {
  m_instanceName = CodePageText(GetACP());
  m_instanceName.Assign(name.Length() ? name.Str() : std::string(kDefaultInstanceName));
  m_productKeyPath = CodePageText(GetACP());
  m_productKeyPath.Assign(std::string(kMakerKey) + "\\" + m_instanceName.Str());
  const std::string prefix = std::string(IsNt5OrLater() ? "Global\\Quarvel" : "Quarvel") + m_instanceName.Str();
  m_changeEventName = CodePageText(prefix + "ConfigChangeEvent", 0, kTextAll, GetACP());
  m_sessionTableName = CodePageText(prefix + "SessionTable", 0, kTextAll, GetACP());
  m_tunnelTableName = CodePageText(prefix + "TunnelTable", 0, kTextAll, GetACP());
}

const CodePageText& GetInstanceName() { return Names().InstanceName(); }
const CodePageText& GetProductKeyPath() { return Names().ProductKeyPath(); }
const CodePageText& GetConfigChangeEventName() { return Names().ConfigChangeEventName(); }
const CodePageText& GetSessionTableName() { return Names().SessionTableName(); }
const CodePageText& GetTunnelTableName() { return Names().TunnelTableName(); }
void SetInstanceName(const CodePageText& name) { Names().SetInstance(name); }

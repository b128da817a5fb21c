// The property every file-security store (ROOT/meta/fs.db) must keep, shared by the fuzz
// target and the seed-corpus test. The first byte is the mode: bit 0 seals the rest
// (machine_file_probe.h); bit 1 also puts the store in place of the machine's and
// creates and removes a folder through CreateDirectoryA and RemoveDirectoryA. A refused
// store names its fault and leaves the entries it was read into as they were; the calls
// then fail with 1015, make no folder and never write over it. A read store writes a
// store that reads back to the same bytes; the folder's entry comes and goes and every
// other entry stays.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/fuzz/machine_file_probe.h"
#include "win/win.h"
#include "winplat/file_system.h"
#include "winplat/paths.h"

namespace fsdbprobe {

inline constexpr char kHeaderWord[] = "winplat-fsdb";
inline constexpr char kFolder[] = "C:\\fuzz-probe";
// The control bits a descriptor gives a new object.
inline constexpr WORD kDescriptorControl =
    SE_DACL_PRESENT | SE_DACL_DEFAULTED | SE_DACL_AUTO_INHERIT_REQ | SE_DACL_AUTO_INHERITED | SE_DACL_PROTECTED;

inline std::vector<winplat::FileSecurityEntry> Held() {
  winplat::KeySecurity security;
  security.control = SE_DACL_PRESENT;
  security.dacl = {{ACCESS_ALLOWED_ACE_TYPE, 0, GENERIC_ALL, winplat::SidFromText("S-1-5-18")}};
  return {{u"C:\\held", security}};
}

// The entries but the probe folder's, as a store's text.
inline std::string Others(const std::vector<winplat::FileSecurityEntry>& entries) {
  std::vector<winplat::FileSecurityEntry> others;
  for (const auto& e : entries)
    if (!winplat::SamePathText(e.path, winplat::AnsiToWide(kFolder))) others.push_back(e);
  return winplat::FormatFileSecurityStore(others);
}

// The store's entries as the file now holds them; "" or what is wrong.
inline std::string ReadBack(std::vector<winplat::FileSecurityEntry>& entries) {
  std::string problem;
  if (!winplat::ParseFileSecurityStore(machinefileprobe::HostFile(winplat::RootFile("meta/fs.db")), entries, problem))
    return "the store written is refused: " + problem;
  return "";
}

// The store in place of the machine's: a folder made with the first entry's security
// (so that the store is written) and removed.
inline std::string InPlace(const std::string& file, bool read, const std::vector<winplat::FileSecurityEntry>& entries) {
  const std::string store = winplat::RootFile("meta/fs.db");
  const std::string host = winplat::RootFile("drive_c/fuzz-probe");
  if (!machinefileprobe::PutInPlace("meta/fs.db", file)) return "the store cannot be put in place";
  rmdir(host.c_str());
  winplat::KeySecurity given = Held()[0].security;
  if (!entries.empty() && (entries[0].security.control & SE_DACL_PRESENT)) given = entries[0].security;
  std::vector<BYTE> descriptor = winplat::SelfRelativeDescriptor(given);
  std::optional<winplat::KeySecurity> expected;
  if (!winplat::SecurityOfDescriptor(descriptor.data(), expected) || !expected)
    return "a stored security's descriptor is refused";
  given.control &= kDescriptorControl;
  if (!(*expected == given)) return "a stored security's descriptor reads another security";
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.data(), FALSE};
  SetLastError(0);
  const BOOL made = CreateDirectoryA(kFolder, &attributes);
  const DWORD error = GetLastError();
  struct stat st;
  const bool there = stat(host.c_str(), &st) == 0;
  if (!read) {
    if (made || error != ERROR_REGISTRY_CORRUPT) return "a damaged store gave " + std::to_string(error) + ", not 1015";
    if (there) return "a damaged store let a folder be made";
    return machinefileprobe::HostFile(store) == file ? "" : "a damaged store was written over";
  }
  if (!made || !there) return "a folder beside a read store gave " + std::to_string(error);
  std::vector<winplat::FileSecurityEntry> now;
  if (std::string problem = ReadBack(now); !problem.empty()) return problem;
  std::optional<winplat::KeySecurity> stored;
  winplat::StoredFileSecurity(winplat::AnsiToWide(kFolder), stored);
  if (!stored || !(*stored == given)) return "the folder's security is not what was given";
  if (Others(now) != Others(entries)) return "making a folder changed the other entries";
  if (!RemoveDirectoryA(kFolder)) return "the folder cannot be removed: " + std::to_string(GetLastError());
  if (std::string problem = ReadBack(now); !problem.empty()) return problem;
  if (winplat::StoredFileSecurity(winplat::AnsiToWide(kFolder))) return "a removed folder keeps its entry";
  return Others(now) == Others(entries) ? "" : "removing a folder changed the other entries";
}

// "" when the property holds, else what broke it.
inline std::string Probe(const uint8_t* data, size_t size) {
  if (size == 0) return "";
  const std::string file = machinefileprobe::FileOf(data, size, kHeaderWord);
  std::vector<winplat::FileSecurityEntry> entries = Held();
  const std::string held = winplat::FormatFileSecurityStore(entries);
  std::string problem;
  const bool read = winplat::ParseFileSecurityStore(file, entries, problem);
  if (!read) {
    if (problem.empty()) return "a refused store names no fault";
    if (winplat::FormatFileSecurityStore(entries) != held) return "a refused store changed the entries";
  } else {
    const std::string again = winplat::FormatFileSecurityStore(entries);
    std::vector<winplat::FileSecurityEntry> second;
    if (!winplat::ParseFileSecurityStore(again, second, problem))
      return "the file of a read store is refused: " + problem;
    if (winplat::FormatFileSecurityStore(second) != again) return "the file of a read store reads back otherwise";
  }
  return (data[0] & 2) ? InPlace(file, read, entries) : "";
}

}  // namespace fsdbprobe

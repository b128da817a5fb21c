// The property the installers' message stream and LZMA archive must keep, shared by the
// fuzz target and the seed-corpus test. The first byte is the mode: bits 0-1 what the
// rest is (0 a decoded message stream; 1 the same stream, packed here as an archive;
// 2 and 3 an archive), bit 2 the run's -force, bits 3-7 a piece size less one.
//
// Each input is unpacked twice into an empty install folder, C:\FuzzInstall: a stream
// fed whole and in pieces of that size, a stream packed and fed as it is, an archive
// unpacked twice. Only InstallError and SilentExit leave the call; both runs end alike
// (the same error or exit, the same files with the same bytes once the step is gone),
// and no file outside the install folder changes. Archives whose header asks for a
// dictionary over 64 MiB are left out (DictionaryNeeded).
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include <lzma/LzmaEnc.h>

#include "installer/install_errors.h"
#include "installer/install_options.h"
#include "installer/lzma_stream_writer.h"
#include "win/win.h"
#include "winplat/machine.h"

namespace archiveprobe {

inline constexpr char kInstallDir[] = "C:\\FuzzInstall";

namespace fs = std::filesystem;

// What changes on drive C: outside the install folder, watched through inotify: every
// folder of the drive but the install folder (made first), watched again when the
// machine changes.
class OutsideWatch {
 public:
  ~OutsideWatch() { Close(); }

  // Starts watching the current machine's drive C:; what changed before is forgotten.
  // False when the drive cannot be watched.
  bool Start() {
    const std::string drive = winplat::RootFile("drive_c");
    if (drive != m_drive) {
      Close();
      m_drive = drive;
      m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      std::error_code ec;
      Watch(drive);
      for (auto it = fs::recursive_directory_iterator(drive, ec); !ec && it != fs::recursive_directory_iterator();
           it.increment(ec)) {
        if (it->path().filename() == kInstallName) {
          it.disable_recursion_pending();
        } else if (it->is_directory(ec) && !it->is_symlink(ec)) {
          Watch(it->path().string());
        }
      }
    }
    Changed();
    return m_fd >= 0 && !m_folders.empty();
  }

  // The first path that changed since the last call, "" for none.
  std::string Changed() {
    std::string changed;
    alignas(inotify_event) char buffer[8192];
    for (ssize_t n; (n = read(m_fd, buffer, sizeof buffer)) > 0;) {
      for (char* at = buffer; at < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        at += sizeof(inotify_event) + event->len;
        const std::string name = event->len ? event->name : "";
        const std::string folder = m_folders.count(event->wd) ? m_folders[event->wd] : "?";
        if ((folder == m_drive && name == kInstallName) || (event->mask & IN_IGNORED)) continue;
        if (changed.empty()) changed = folder + "/" + name;
      }
    }
    return changed;
  }

 private:
  static constexpr char kInstallName[] = "FuzzInstall";

  void Watch(const std::string& folder) {
    const int wd = inotify_add_watch(
        m_fd, folder.c_str(),
        IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF);
    if (wd >= 0) m_folders[wd] = folder;
  }
  void Close() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
    m_folders.clear();
    m_drive.clear();
  }

  int m_fd = -1;
  std::string m_drive;
  std::map<int, std::string> m_folders;
};

// The install folder's files and their bytes; the folder emptied.
inline std::map<std::string, std::string> TakeInstalled() {
  std::map<std::string, std::string> files;
  const fs::path install = winplat::RootFile("drive_c/FuzzInstall");
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(install, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::ifstream in(it->path(), std::ios::binary);
    files[fs::relative(it->path(), install).string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  for (const auto& entry : fs::directory_iterator(install, ec)) fs::remove_all(entry.path(), ec);
  return files;
}

// How one run ended: "ok", "error: <text>" or "exit <code>", then the files left.
struct Ending {
  std::string how;
  std::map<std::string, std::string> files;
  bool operator==(const Ending&) const = default;
};

// Runs `unpack` on a new step with the run's options; `broken` gets what else left it.
template <class Unpack>
Ending Run(bool force, Unpack unpack, std::string& broken) {
  InstallOptions& options = InstallOptions::Global();
  options.Reset();
  options.m_force = force;
  const auto ansi = [](const std::string& text) { return CodePageText(text, 0, kTextAll, GetACP()); };
  options.m_installDir = ansi(kInstallDir);
  options.m_mainProgramPath = ansi(std::string(kInstallDir) + "\\Halvern.exe");
  options.m_uninstallerPath = ansi(std::string(kInstallDir) + "\\uninst.exe");
  Ending ending{"ok", {}};
  try {
    WriteFilesFromLzmaStream step;
    try {
      unpack(step);
    } catch (const InstallError& e) {
      ending.how = std::string("error: ") + e.what();
    } catch (const SilentExit& e) {
      ending.how = "exit " + std::to_string(e.Code());
    }
  } catch (const std::exception& e) {
    broken = std::string("an exception other than InstallError left the call: ") + e.what();
  } catch (...) {
    broken = "something other than InstallError or SilentExit left the call";
  }
  ending.files = TakeInstalled();
  return ending;
}

// The stream fed to the step in pieces of `piece` bytes.
inline void Feed(WriteFilesFromLzmaStream& step, const std::string& stream, size_t piece) {
  step.Begin(kInstallDir);
  for (size_t at = 0; at < stream.size(); at += piece)
    step.ProcessOutBytes(reinterpret_cast<const unsigned char*>(stream.data()) + at,
                         std::min(piece, stream.size() - at));
  step.End();
}

inline void* Allocate(void*, size_t size) { return std::malloc(size); }
inline void Free(void*, void* address) { std::free(address); }

// The stream as an archive: the properties, the decoded size, the LZMA data.
inline std::string Pack(const std::string& stream) {
  ISzAlloc heap = {Allocate, Free};
  CLzmaEncProps props;
  LzmaEncProps_Init(&props);
  props.dictSize = 1 << 16;
  std::string archive(13 + stream.size() + stream.size() / 2 + 1024, '\0');
  SizeT propsSize = LZMA_PROPS_SIZE;
  SizeT packed = archive.size() - 13;
  if (LzmaEncode(reinterpret_cast<Byte*>(archive.data()) + 13, &packed, reinterpret_cast<const Byte*>(stream.data()),
                 stream.size(), &props, reinterpret_cast<Byte*>(archive.data()), &propsSize, 0, nullptr, &heap,
                 &heap) != SZ_OK)
    return "";
  for (int i = 0; i < 8; ++i) archive[5 + i] = static_cast<char>(static_cast<uint64_t>(stream.size()) >> (8 * i));
  archive.resize(13 + packed);
  return archive;
}

// The dictionary an archive's header makes the step allocate: its dictionary size, or
// its decoded size when smaller. A probe cannot tell such an allocation that succeeds
// (or fails, an InstallError) from one that runs the machine out of memory, so archives
// that ask for more than kDictionaryLimit are left out.
inline constexpr uint64_t kDictionaryLimit = 64 << 20;
inline uint64_t DictionaryNeeded(const std::string& archive) {
  if (archive.size() < 13) return 0;
  uint64_t dictionary = 0, decoded = 0;
  for (int i = 3; i >= 0; --i) dictionary = dictionary << 8 | static_cast<uint8_t>(archive[1 + i]);
  for (int i = 7; i >= 0; --i) decoded = decoded << 8 | static_cast<uint8_t>(archive[5 + i]);
  return std::min(dictionary, decoded);
}

inline std::string Describe(const Ending& e) {
  std::string text = e.how;
  for (const auto& [name, bytes] : e.files) text += "; " + name + " (" + std::to_string(bytes.size()) + " bytes)";
  return text;
}

// "" when the property holds, else what broke it.
inline std::string Probe(const uint8_t* data, size_t size) {
  if (size == 0) return "";
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool force = data[0] & 4;
  const size_t piece = 1 + (data[0] >> 3);
  CreateDirectoryA(kInstallDir, nullptr);
  TakeInstalled();
  static OutsideWatch outside;
  if (!outside.Start()) return "drive C: cannot be watched";
  std::string broken;
  auto whole = [&](const std::string& stream) {
    return Run(
        force, [&](WriteFilesFromLzmaStream& step) { Feed(step, stream, std::max<size_t>(stream.size(), 1)); }, broken);
  };
  auto unpack = [&](const std::string& archive) {
    return Run(
        force,
        [&](WriteFilesFromLzmaStream& step) {
          step.WriteArchive(reinterpret_cast<const unsigned char*>(archive.data()), archive.size(), kInstallDir);
        },
        broken);
  };
  Ending first, second;
  switch (data[0] & 3) {
    case 0:
      first = whole(rest);
      second = Run(
          force, [&](WriteFilesFromLzmaStream& step) { Feed(step, rest, piece); }, broken);
      break;
    case 1:
      first = whole(rest);
      second = unpack(Pack(rest));
      break;
    default:
      if (DictionaryNeeded(rest) > kDictionaryLimit) return "";
      first = unpack(rest);
      second = unpack(rest);
      break;
  }
  if (!broken.empty()) return broken;
  if (const std::string changed = outside.Changed(); !changed.empty())
    return "a file outside the install folder changed: " + changed;
  if (!(first == second)) return "two ways of unpacking end otherwise: " + Describe(first) + " | " + Describe(second);
  return "";
}

}  // namespace archiveprobe

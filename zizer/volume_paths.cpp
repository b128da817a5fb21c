// Volume roots and volume information, in one form per text width.
#include "zizer/volume_paths.h"

#include <vector>

#include "VoRarEzu/exceptions.h"
#include "win/crt.h"
#include "win/kernel.h"
#include "zizer/dll_loader.h"
#include "zizer/os_version.h"

namespace {

// What the Windows calls are given for a path or a name.
constexpr DWORD kBufferChars = 264;

// These are the char forms. Call names in errors are tagged with the ANSI code page.
struct Narrow {
  typedef char Char;
  typedef std::string String;
  typedef BOOL(WINAPI* VolumePathName)(LPCSTR, LPSTR, DWORD);
  static constexpr const char* kVolumePathName = "GetVolumePathNameA";

  static const Char* Dot() { return "."; }
  [[noreturn]] static void Throw(const char* call, DWORD code) {
    throw SystemError(CodePageText(call, kTextAll, GetACP()), code);
  }
  static DWORD FullPath(const Char* path, DWORD size, Char* buffer) {
    Char* filePart = nullptr;
    return GetFullPathNameA(path, size, buffer, &filePart);
  }
  // Double-byte aware, so that a trail byte 0x5C is no separator.
  static const Char* FindBackslash(const Char* from) {
    // _mbschr takes unsigned bytes and skips trail bytes of the current multibyte code page, as
    // code page 932 does in the tests.
    const auto* text = reinterpret_cast<const unsigned char*>(from);
    return reinterpret_cast<const Char*>(_mbschr(text, '\\'));
  }
  static void VolumeInformation(const Char* root, DWORD* flags, Char* name, DWORD nameSize) {
    // Only the flags and the file-system name are requested; the other outputs are null.
    if (!GetVolumeInformationA(root, nullptr, 0, nullptr, nullptr, flags, name, nameSize))
      Throw("GetVolumeInformationA()", GetLastError());
  }
  [[noreturn]] static void ThrowVolumePath(DWORD code) { Throw("GetVolumePathNameA()", code); }
  [[noreturn]] static void ThrowFullPath(DWORD code) { Throw("GetFullPathNameA()", code); }
};

struct Wide {
  typedef WCHAR Char;
  typedef WString String;
  typedef BOOL(WINAPI* VolumePathName)(LPCWSTR, LPWSTR, DWORD);
  static constexpr const char* kVolumePathName = "GetVolumePathNameW";

  static const Char* Dot() { return u"."; }
  [[noreturn]] static void Throw(const char16_t* call, DWORD code) { throw SystemError(Utf16Text(call), code); }
  static DWORD FullPath(const Char* path, DWORD size, Char* buffer) {
    Char* filePart = nullptr;
    return GetFullPathNameW(path, size, buffer, &filePart);
  }
  static const Char* FindBackslash(const Char* from) {
    for (; *from; ++from)
      if (*from == u'\\') return from;
    return nullptr;
  }
  static void VolumeInformation(const Char* root, DWORD* flags, Char* name, DWORD nameSize) {
    if (!GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, flags, name, nameSize))
      Throw(u"GetVolumeInformationW()", GetLastError());
  }
  [[noreturn]] static void ThrowVolumePath(DWORD code) { Throw(u"GetVolumePathNameW()", code); }
  [[noreturn]] static void ThrowFullPath(DWORD code) { Throw(u"GetFullPathNameW()", code); }
};

// Only NT 5.0 or later takes the GetVolumePathName route; older systems derive the root from the
// full path.
bool HasVolumePathName() {
  OsVersion* os = OsVersionCache::Instance();
  return os->IsNt() && os->IsAtLeast(VER_PLATFORM_WIN32_NT, 5, 0);
}

// The full path, asked again at the size the call reports while it does not fit.
template <class T>
typename T::String FullPath(const typename T::Char* path) {
  std::vector<typename T::Char> buffer(kBufferChars);
  for (;;) {
    // When the buffer is too small, the call returns the size it needs including the terminator. A
    // 310-character result first returns 311, the buffer grows to 312, and the second call returns
    // 310.
    DWORD length = T::FullPath(path, static_cast<DWORD>(buffer.size()), buffer.data());
    // 0 means failure; an empty path, for example, gives ERROR_INVALID_NAME.
    if (length == 0) T::ThrowFullPath(GetLastError());
    if (length < buffer.size()) return typename T::String(buffer.data(), length);
    buffer.resize(length + 1);
  }
}

// A drive's or a share's root, from a full path.
template <class T>
typename T::String RootOfFullPath(const typename T::String& full) {
  typedef typename T::Char Char;
  // An empty or one-character path is returned as it stands.
  if (full.size() <= 1) return full;
  // A drive path keeps its letter as the full path gives it, followed by a colon and a backslash.
  if (full[1] == Char(':')) return typename T::String{full[0], Char(':'), Char('\\')};
  if (full[0] == Char('\\') && full[1] == Char('\\')) {
    const Char* start = full.c_str();
    // For "\\server\share\dir\file.txt", serverEnd is the backslash after "server" and shareEnd
    // the one after "share", which gives "\\server\share\".
    const Char* serverEnd = T::FindBackslash(start + 2);
    const Char* shareEnd = serverEnd ? T::FindBackslash(serverEnd + 1) : nullptr;
    if (shareEnd) return typename T::String(start, shareEnd + 1);
    // With no backslash after the share (or after the server), a trailing one is appended:
    // "\\server\share" becomes "\\server\share\".
    return full + Char('\\');
  }
  return full;
}

template <class T>
typename T::String VolumePath(const typename T::Char* path) {
  // A null path means the current directory's volume.
  if (path == nullptr) path = T::Dot();
  if (!HasVolumePathName()) return RootOfFullPath<T>(FullPath<T>(path));
  // Bound once and kept until exit.
  static Kernel32Loader kernel32;
  // The function is looked up by name on every call, from the loader bound once above.
  auto call = reinterpret_cast<typename T::VolumePathName>(kernel32.GetProc(T::kVolumePathName, false));
  // The buffer is zeroed, so the returned string ends at the first null the call leaves.
  typename T::Char buffer[kBufferChars] = {};
  if (!call(path, buffer, kBufferChars)) T::ThrowVolumePath(GetLastError());
  return buffer;
}

template <class T>
DWORD FileSystemFlags(const typename T::Char* path) {
  typename T::String root = VolumePath<T>(path);
  DWORD flags = 0;
  // No name buffer is given, so only the flags are read.
  T::VolumeInformation(root.c_str(), &flags, nullptr, 0);
  return flags;
}

template <class T>
typename T::String FileSystemName(const typename T::Char* path) {
  typename T::String root = VolumePath<T>(path);
  typename T::Char name[kBufferChars] = {};
  DWORD flags = 0;
  // The name comes back null-terminated within kBufferChars characters.
  T::VolumeInformation(root.c_str(), &flags, name, kBufferChars);
  return name;
}

}  // namespace

// Each exported function chooses its text width by instantiating the template with Narrow or Wide.
std::string GetVolumePath(const char* path) { return VolumePath<Narrow>(path); }
WString GetVolumePathW(const WCHAR* path) { return VolumePath<Wide>(path); }
DWORD GetVolumeFileSystemFlags(const char* path) { return FileSystemFlags<Narrow>(path); }
DWORD GetVolumeFileSystemFlagsW(const WCHAR* path) { return FileSystemFlags<Wide>(path); }
std::string GetVolumeFileSystemName(const char* path) { return FileSystemName<Narrow>(path); }
WString GetVolumeFileSystemNameW(const WCHAR* path) { return FileSystemName<Wide>(path); }

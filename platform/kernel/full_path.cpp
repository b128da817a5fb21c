// GetFullPathNameA/W, GetModuleFileNameW and GetSystemDirectoryA.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "win/kernel.h"
#include "winplat/faults.h"
#include "winplat/machine.h"
#include "winplat/paths.h"

namespace {

// Copies text and its terminating zero when it fits: returns the length, else the
// size needed with the zero.
template <typename Char>
DWORD CopyIfFits(const std::basic_string<Char>& text, Char* buffer, DWORD size) {
  // Returns the size needed, including the zero, when buffer is null or too small. For "C:\A" (4
  // units), size 4 returns 5 and writes nothing, while size 5 copies 5 units and returns 4. So a
  // result below size means success.
  if (buffer == nullptr || text.size() + 1 > size) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(Char));
  return static_cast<DWORD>(text.size());
}

template <typename Char>
void SetFilePart(Char* buffer, DWORD length, DWORD size, Char** filePart) {
  if (!filePart) return;
  *filePart = nullptr;
  // After a failed copy, length is the needed size, which is at least size+1, so the test holds
  // and nothing is pointed at.
  if (buffer == nullptr || length + 1 > size || length == 0) return;
  if (buffer[length - 1] == Char('\\')) return;
  // Walks back to the last backslash: "C:\dir\f.txt" points at "f.txt". With no backslash it
  // points at the buffer's start.
  DWORD i = length;
  while (i > 0 && buffer[i - 1] != Char('\\')) --i;
  *filePart = buffer + i;
}

}  // namespace

DWORD WINAPI GetFullPathNameA(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart) {
  if (fileName == nullptr || *fileName == '\0') {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  // The length returned counts the ANSI units of the converted text.
  std::string full = winplat::WideToAnsi(winplat::FullWindowsPath(winplat::AnsiToWide(fileName)));
  DWORD n = CopyIfFits(full, buffer, bufferLength);
  SetFilePart(buffer, n, bufferLength, filePart);
  return n;
}

DWORD WINAPI GetFullPathNameW(LPCWSTR fileName, DWORD bufferLength, LPWSTR buffer, LPWSTR* filePart) {
  if (fileName == nullptr || *fileName == u'\0') {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::u16string full = winplat::FullWindowsPath(fileName);
  DWORD n = CopyIfFits(full, buffer, bufferLength);
  SetFilePart(buffer, n, bufferLength, filePart);
  return n;
}

DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  // Only a null module, the running program, is served.
  if (module != nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  std::u16string name;
  // A non-empty WINPLAT_MODULE_PATH is used as given; otherwise the host executable's path is
  // mapped, or "/" if readlink fails.
  if (const char* env = std::getenv("WINPLAT_MODULE_PATH"); env && *env) {
    name = winplat::HostToWide(env);
  } else {
    char buf[4096];
    // readlink does not add a zero, so only n bytes are used.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    name = winplat::WindowsPathOfHost(n > 0 ? std::string(buf, static_cast<size_t>(n)) : "/");
  }
  // As on Windows XP: a name that does not fit is cut to the buffer, unterminated.
  if (name.size() >= size) {
    // A 10-unit name with size 10 copies 10 units and returns 10, with no terminating zero.
    if (size > 0) std::memcpy(fileName, name.data(), size * sizeof(WCHAR));
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(fileName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(name.size());
}

UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size) {
  if (auto code = winplat::Faults().Check("GetSystemDirectoryA")) {
    SetLastError(*code);
    return 0;
  }
  // Read from the profile with a default; a null buffer gets back the size needed.
  std::string folder = winplat::ProfileValue("os", "systemdir", "C:\\WINDOWS\\system32");
  return CopyIfFits(folder, buffer, size);
}

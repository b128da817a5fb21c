// File: a Windows file handle shared by copies, throwing RUDuv::FileException as
// soon as a call fails.
#pragma once

#include "VoRarEzu/text/text.h"
#include "win/kernel.h"
#include "win/types.h"
#include "winwrap/win_error_info.h"

namespace RUDuv {

// The handle part of File: copies share the handle and one interlocked counter;
// the last one closes an owned handle.
struct SharedHandle {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool owns = true;
  LONG* count = nullptr;

  void AddRef() { InterlockedIncrement(count); }
  void Release();
};

// Every operation does nothing once the object holds a failure (Read then returns
// true); a failed Windows call stores its code and call name and throws
// FileException. A call that fails with GetLastError() 0 leaves a succeeding state.
// Copies are views of one open file: they read and write at the same position.
class File : public Win32ErrorInfo {
 public:
  File();
  File(HANDLE handle, bool owns);
  // A clean error state on the same handle.
  File(const File& other);
  File& operator=(const File&) = delete;
  ~File() override;

  // CreateFileA with the bytes as they stand, whatever their code page; the call
  // name is "CreateFileA()" for either form.
  void Open(const CodePageText& path, DWORD desiredAccess, DWORD creationDisposition, DWORD flagsAndAttributes,
            DWORD shareMode, LPSECURITY_ATTRIBUTES securityAttributes);
  // CreateFileW from the Kernel32.dll loader on the NT platform, elsewhere
  // CreateFileA of the path in the ANSI code page. DllLoader::Err when the entry
  // point is missing.
  void Open(const Utf16Text& path, DWORD desiredAccess, DWORD creationDisposition, DWORD flagsAndAttributes,
            DWORD shareMode, LPSECURITY_ATTRIBUTES securityAttributes);

  // Reads up to `count` bytes at (offset, moveMethod); offset 0 with FILE_CURRENT
  // is the current position. `count` becomes the number read. Without `advance`
  // the position is left where it was. Returns Failed().
  bool Read(void* buffer, DWORD& count, LONGLONG& offset, DWORD moveMethod, bool advance);
  // Writes all `count` bytes; a short write fails with 112.
  void Write(const void* buffer, DWORD count, LONGLONG& offset, DWORD moveMethod, bool advance);
  // The size; `size` is untouched when the object already holds a failure.
  void GetSize(ULONGLONG& size);
  void Seek(LONGLONG distance, DWORD moveMethod);

  HANDLE Handle() const { return m_shared.handle; }

 private:
  // After a failed call: store the code and name, throw when that is a failure.
  void Fail(const char16_t* callName, DWORD code);
  // Moves the shared position through a temporary non-owning view.
  bool SeekThroughView(LONGLONG distance, DWORD moveMethod);

  SharedHandle m_shared;
};

}  // namespace RUDuv

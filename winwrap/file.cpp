// File and SharedHandle.
#include "winwrap/file.h"

#include "VoRarEzu/text/text_convert.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "zizer/dll_loader.h"
#include "zizer/os_version.h"

namespace RUDuv {

namespace {

// The CreateFileW signature, needed to call the entry point after a runtime lookup.
typedef HANDLE(WINAPI* CreateFileWProc)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);

}  // namespace

void SharedHandle::Release() {
  // Only the last release closes the handle, and only when it is owned and valid; it then frees
  // the shared counter.
  if (InterlockedDecrement(count) != 0) return;
  if (owns && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  delete count;
  count = nullptr;
}

File::File() { m_shared.count = new LONG(1); }

// With owns false the handle is never closed, which makes this a view that borrows another file's
// handle.
File::File(HANDLE handle, bool owns) {
  m_shared.handle = handle;
  m_shared.owns = owns;
  m_shared.count = new LONG(1);
}

// A copy shares the handle and the counter, but its error state starts fresh instead of copying
// the other file's.
File::File(const File& other) : Win32ErrorInfo(0), m_shared(other.m_shared) { m_shared.AddRef(); }

File::~File() { m_shared.Release(); }

void File::Fail(const char16_t* callName, DWORD code) {
  SetState(Utf16Text(callName), code);
  // Throws only when the recorded call and code leave the state failed, so a code that does not
  // count as failure just records it.
  if (Failed()) throw FileException(*this);
}

void File::Open(const CodePageText& path, DWORD desiredAccess, DWORD creationDisposition, DWORD flagsAndAttributes,
                DWORD shareMode, LPSECURITY_ATTRIBUTES securityAttributes) {
  // Failure is sticky: once failed, every operation returns without touching the handle.
  if (Failed()) return;
  HANDLE handle = CreateFileA(path.Data(), desiredAccess, shareMode, securityAttributes, creationDisposition,
                              flagsAndAttributes, nullptr);
  m_shared.handle = handle;
  if (handle == INVALID_HANDLE_VALUE) Fail(u"CreateFileA()", GetLastError());
}

void File::Open(const Utf16Text& path, DWORD desiredAccess, DWORD creationDisposition, DWORD flagsAndAttributes,
                DWORD shareMode, LPSECURITY_ATTRIBUTES securityAttributes) {
  if (Failed()) return;
  // Outside NT the path is converted to the ANSI code page and opened through the narrow overload.
  if (!OsVersionCache::Instance()->IsNt()) {
    CodePageText ansi(GetACP());
    Utf16ToCodePage(path, ansi);
    Open(ansi, desiredAccess, creationDisposition, flagsAndAttributes, shareMode, securityAttributes);
    return;
  }
  auto createFileW = reinterpret_cast<CreateFileWProc>(Kernel32Library().GetProc("CreateFileW", false));
  HANDLE handle = createFileW(path.Data(), desiredAccess, shareMode, securityAttributes, creationDisposition,
                              flagsAndAttributes, nullptr);
  m_shared.handle = handle;
  if (handle == INVALID_HANDLE_VALUE) Fail(u"CreateFileA()", GetLastError());
}

bool File::SeekThroughView(LONGLONG distance, DWORD moveMethod) {
  // Seeks through a non-owning view so that its error state can be copied into this file; the
  // view's destructor does not close the handle.
  File view(m_shared.handle, false);
  view.Seek(distance, moveMethod);
  WinErrorInfo::operator=(view);
  return Succeeded();
}

bool File::Read(void* buffer, DWORD& count, LONGLONG& offset, DWORD moveMethod, bool advance) {
  if (Failed()) return true;
  // Skips the seek for a 0 offset from FILE_CURRENT. The result is true on failure.
  if ((moveMethod != FILE_CURRENT || offset != 0) && !SeekThroughView(offset, moveMethod)) return Failed();
  DWORD done = 0;
  if (!ReadFile(m_shared.handle, buffer, count, &done, nullptr)) Fail(u"ReadFile()", GetLastError());
  count = done;
  // Without advance, the pointer moves back by the bytes read, so the position ends where the read
  // began.
  if (!advance && done > 0) SeekThroughView(-static_cast<LONGLONG>(done), FILE_CURRENT);
  return Failed();
}

void File::Write(const void* buffer, DWORD count, LONGLONG& offset, DWORD moveMethod, bool advance) {
  if (Failed()) return;
  if ((moveMethod != FILE_CURRENT || offset != 0) && !SeekThroughView(offset, moveMethod)) return;
  DWORD done = 0;
  if (!WriteFile(m_shared.handle, buffer, count, &done, nullptr)) Fail(u"WriteFile()", GetLastError());
  // A short write without an error is recorded as disk full.
  if (done < count) Fail(u"WriteFile()", ERROR_DISK_FULL);
  if (!advance && done > 0) SeekThroughView(-static_cast<LONGLONG>(done), FILE_CURRENT);
}

void File::GetSize(ULONGLONG& size) {
  if (Failed()) return;
  DWORD high = 0;
  DWORD low = GetFileSize(m_shared.handle, &high);
  // INVALID_FILE_SIZE can also be a valid low word; it counts as a failure only when the recorded
  // error leaves the state failed.
  if (low == INVALID_FILE_SIZE) {
    Fail(u"GetFileSize()", GetLastError());
    if (Failed()) return;
  }
  // A high word of 1 with a low word of 5 gives 4294967301.
  size = (static_cast<ULONGLONG>(high) << 32) | low;
}

void File::Seek(LONGLONG distance, DWORD moveMethod) {
  if (Failed()) return;
  // The 64-bit distance is split into halves: -16 gives a high half of -1 and a low half of
  // 0xFFFFFFF0.
  LONG high = static_cast<LONG>(static_cast<ULONGLONG>(distance) >> 32);
  DWORD result = SetFilePointer(m_shared.handle, static_cast<LONG>(static_cast<DWORD>(distance)), &high, moveMethod);
  if (result == INVALID_SET_FILE_POINTER) Fail(u"SetFilePointer()", GetLastError());
}

}  // namespace RUDuv

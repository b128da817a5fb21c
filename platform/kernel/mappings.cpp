// Shared memory: a mapping is a memfd, which an inheriting child receives.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/handles.h"

namespace winplat {

namespace {

class MappingObject : public KernelObject {
 public:
  MappingObject(int fd, uint64_t size) : m_fd(fd), m_size(size) {}
  ~MappingObject() override { close(m_fd); }
  int Descriptor() const override { return m_fd; }
  const char* InheritKind() const override { return "mapping"; }
  uint64_t Size() const { return m_size; }

 private:
  int m_fd;
  uint64_t m_size;
};

// Views by address; kept across machines, as memory is.
struct Views {
  std::mutex lock;
  std::map<const void*, size_t> lengths;
};

Views& TheViews() {
  static Views* const views = new Views;
  return *views;
}

}  // namespace

std::shared_ptr<KernelObject> InheritedMapping(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return nullptr;
  return std::make_shared<MappingObject>(fd, static_cast<uint64_t>(st.st_size));
}

}  // namespace winplat

HANDLE WINAPI CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect, DWORD maximumSizeHigh,
                                 DWORD maximumSizeLow, LPCSTR name) {
  if (auto code = winplat::Faults().Check("CreateFileMappingA", name ? name : "")) {
    SetLastError(*code);
    return nullptr;
  }
  const uint64_t size = (static_cast<uint64_t>(maximumSizeHigh) << 32) | maximumSizeLow;
  if (file != INVALID_HANDLE_VALUE || name != nullptr || protect != PAGE_READWRITE || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int fd = memfd_create("winplat-mapping", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
    if (fd >= 0) close(fd);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return winplat::AddKernelHandle(std::make_shared<winplat::MappingObject>(fd, size),
                                  attributes && attributes->bInheritHandle);
}

LPVOID WINAPI MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes) {
  if (auto code = winplat::Faults().Check("MapViewOfFile")) {
    SetLastError(*code);
    return nullptr;
  }
  auto object = winplat::KernelHandleAs<winplat::MappingObject>(mapping);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (offsetHigh != 0 || offsetLow != 0 || bytes > object->Size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const size_t length = bytes ? bytes : static_cast<size_t>(object->Size());
  const int protection = (desiredAccess & FILE_MAP_WRITE) ? PROT_READ | PROT_WRITE : PROT_READ;
  void* view = mmap(nullptr, length, protection, MAP_SHARED, object->Descriptor(), 0);
  if (view == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  winplat::Views& views = winplat::TheViews();
  std::lock_guard<std::mutex> guard(views.lock);
  views.lengths[view] = length;
  return view;
}

BOOL WINAPI UnmapViewOfFile(LPCVOID address) {
  if (auto code = winplat::Faults().Check("UnmapViewOfFile")) {
    SetLastError(*code);
    return FALSE;
  }
  winplat::Views& views = winplat::TheViews();
  std::lock_guard<std::mutex> guard(views.lock);
  auto it = views.lengths.find(address);
  if (it == views.lengths.end()) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  munmap(const_cast<void*>(address), it->second);
  views.lengths.erase(it);
  return TRUE;
}

// FormatMessageA: system texts only, in a buffer the call allocates.
#include <cstring>

#include "local_memory.h"
#include "win/kernel.h"
#include "winplat/faults.h"
#include "winplat/messages.h"

DWORD WINAPI FormatMessageA(DWORD flags, LPCVOID /*source*/, DWORD messageId, DWORD /*languageId*/, LPSTR buffer,
                            DWORD /*size*/, va_list* /*arguments*/) {
  if (auto code = winplat::Faults().Check("FormatMessageA")) {
    SetLastError(*code);
    return 0;
  }
  const DWORD supported = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
  if (flags != supported || buffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::optional<std::string> text = winplat::SystemMessageText(messageId);
  if (!text) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  HLOCAL block = winplat::AllocateLocal(text->size() + 1, false);
  if (block == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  std::memcpy(block, text->c_str(), text->size() + 1);
  *reinterpret_cast<LPSTR*>(buffer) = static_cast<LPSTR>(static_cast<void*>(block));
  return static_cast<DWORD>(text->size());
}

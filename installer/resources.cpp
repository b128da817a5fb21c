/*
 * Finds, loads and locks a resource of this module by id and type, and throws FailedCall with the
 * last error at the first step that fails.
 */
#include "installer/resources.h"

#include "installer/failed_call.h"

const BYTE* LoadResourceData(int id, const char* type, DWORD& size) {
  HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(id), type);
  if (found == nullptr) throw FailedCall("FindResourceA()", GetLastError());
  HGLOBAL loaded = LoadResource(nullptr, found);
  if (loaded == nullptr) throw FailedCall("LoadResource()", GetLastError());
  const void* data = LockResource(loaded);
  if (data == nullptr) throw FailedCall("LockResource()", GetLastError());
  size = SizeofResource(nullptr, found);
  // A size of zero is treated as a failure, so callers always get at least one byte.
  if (size == 0) throw FailedCall("SizeofResource()", GetLastError());
  return static_cast<const BYTE*>(data);
}

std::string LoadResourceText(int id) {
  DWORD size = 0;
  const BYTE* data = LoadResourceData(id, "RTF", size);
  // The length comes from the resource size, so embedded zero bytes are kept.
  return std::string(reinterpret_cast<const char*>(data), size);
}

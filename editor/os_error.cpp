#include "editor/os_error.h"

#include <cryptopp/cryptlib.h>

void ThrowOsError(const char* message, const char* operation, DWORD code) {
  throw CryptoPP::OS_Error(CryptoPP::Exception::OTHER_ERROR, message, operation, static_cast<int>(code));
}

void ThrowLastOsError(const char* message, const char* operation) { ThrowOsError(message, operation, GetLastError()); }

/*
 * Turns a Windows error code into readable text. GetWindowsErrorText first asks the system,
 * through FormatMessageA looked up in kernel32.dll at run time. If the system has no text, it uses
 * the built-in English table, and failing that a generic sentence. FormatWindowsError and
 * FormatWindowsErrorW put a "Windows error N" head in front of that text, in the ANSI code page
 * and in UTF-16 respectively. The text comes back as a NoCrtString whose af_ field reports an
 * allocation failure. Both formatters return the head alone when af_ is set or the text is empty.
 */
#include "VoRarEzu/win_error_message.h"

#include <cstring>

#include "VoRarEzu/assertion.h"
#include "VoRarEzu/text/text_convert.h"
#include "win/kernel.h"
#include "win/user_text.h"

namespace {

// Source name passed to AssertionFailed when FormatMessageA cannot be found.
const char kSource[] = "VoRarEzu\\WinErrorMessage";

struct BuiltinText {
  DWORD code;
  const char* text;
};

// English texts of the codes the system meets most, for when the system has none.
const BuiltinText kBuiltinTexts[] = {
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {4, "The system cannot open the file."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough storage is available to process this command."},
    {14, "Not enough storage is available to complete this operation."},
    {86, "The specified network password is not correct."},
    {2221, "The user name could not be found."},
    {2226, "This operation is only allowed on the primary domain controller of the domain."},
    {2245,
     "The password does not meet the password policy requirements. Check the minimum password length, "
     "password complexity and password history requirements."},
    {2351, "This computer name is invalid."},
    {10004, "A blocking operation was interrupted by a call to WSACancelBlockingCall."},
    {10009, "The file handle supplied is not valid."},
    {10013, "An attempt was made to access a socket in a way forbidden by its access permissions."},
    {10014, "The system detected an invalid pointer address in attempting to use a pointer argument in a call."},
    {10022, "An invalid argument was supplied."},
    {10024, "A non-blocking socket operation could not be completed immediately."},
    {10035, "A non-blocking socket operation could not be completed immediately."},
    {10036, "A blocking operation is currently executing."},
    {10037, "An operation was attempted on a non-blocking socket that already had an operation in progress."},
    {10048, "Only one usage of each socket address (protocol/network address/port is normally permitted."},
    {10049, "The requested address is not valid in its context."},
    {10050, "A socket operation encountered a dead network."},
    {10052,
     "The connection has been broken due to keep-alive activity detecting a failure while the operation was in "
     "progress."},
    {10053, "An established connection was aborted by the software in your host machine."},
    {10054, "An existing connection was forcibly closed by the remote host."},
    {10057,
     "A request to send or receive data was disallowed because the socket is not connected and (when sending on a "
     "datagram socket using a sendto call no address was supplied."},
    {10058,
     "A request to send or receive data was disallowed because the socket had already been shut down in that "
     "direction with a previous shutdown call."},
    {10060,
     "A connection attempt failed because the connected party did not properly respond after a period of time, or "
     "established connection failed because connected host has failed to respond."},
    {10061, "No connection could be made because the target machine actively refused it."},
    {11001, "No such host is known."},
};

// The signature of FormatMessageA, so that the address from GetProcAddress can be called directly.
typedef DWORD(WINAPI* FormatMessageFunction)(DWORD, LPCVOID, DWORD, DWORD, LPSTR, DWORD, va_list*);

// "Windows error N" or "Windows error 0x%08lx".
std::string Head(DWORD code) {
  char head[64];
  // Codes up to 99999 print in decimal and larger ones in eight hex digits: 5 gives "Windows error
  // 5", 0x80070005 gives "Windows error 0x80070005". Either form fits in the 64 bytes.
  wsprintfA(head, code <= 99999 ? "Windows error %lu" : "Windows error 0x%08lx", code);
  return head;
}

}  // namespace

NoCrtString GetWindowsErrorText(DWORD code) {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  auto formatMessage =
      reinterpret_cast<FormatMessageFunction>(kernel ? GetProcAddress(kernel, "FormatMessageA") : nullptr);
  // A kernel32.dll that does not export FormatMessageA is reported as an assertion failure.
  if (formatMessage == nullptr) AssertionFailed("formatMessage", kSource, 154);

  LPSTR systemText = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text itself and stores its address in
  // systemText. That is why the address of the pointer is passed as the buffer with size 0, and
  // why the text is released with LocalFree. IGNORE_INSERTS leaves inserts such as %1 untouched,
  // since no arguments are supplied.
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
  if (formatMessage(flags, nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT),
                    reinterpret_cast<LPSTR>(&systemText), 0, nullptr) != 0 &&
      systemText != nullptr) {
    size_t length = std::strlen(systemText);
    while (length > 0 && (systemText[length - 1] == '\n' || systemText[length - 1] == '\r')) --length;
    NoCrtString text(systemText, static_cast<int>(length));
    // LocalFree may change the thread's last-error value, so it is saved first and restored after
    // the free.
    const DWORD lastError = GetLastError();
    LocalFree(reinterpret_cast<HLOCAL>(systemText));
    SetLastError(lastError);
    return text;
  }

  // Reached when FormatMessageA failed or gave no buffer.
  for (const BuiltinText& builtin : kBuiltinTexts)
    if (builtin.code == code) return NoCrtString(builtin.text);
  char fallback[64];
  // 64 bytes hold this sentence with any 32-bit code in decimal.
  wsprintfA(fallback, "Error errorCode %lu received.", code);
  return NoCrtString(fallback);
}

CodePageText FormatWindowsError(DWORD code) {
  std::string message = Head(code);
  NoCrtString text = GetWindowsErrorText(code);
  // The head stands alone when copying the system text failed (af_ nonzero) or the text is empty.
  if (text.af_ == 0 && text.size() > 0) message.append(": ").append(text.c_str(), text.size());
  return CodePageText(message, 0, kTextAll, GetACP());
}

Utf16Text FormatWindowsErrorW(DWORD code) {
  const std::string head = Head(code);
  Utf16Text message;
  // The head holds only ASCII, so each byte widens to exactly one UTF-16 unit.
  for (char c : head) message.AppendChars(1, static_cast<char16_t>(c));  // plain ASCII
  NoCrtString text = GetWindowsErrorText(code);
  if (text.af_ == 0 && text.size() > 0) {
    Utf16Text wide;
    // The error text is in the ANSI code page, so it is converted to UTF-16 before being appended
    // after ": ".
    CodePageToUtf16(CodePageText(text.c_str(), text.size(), GetACP()), wide);
    message.AppendChars(u": ", 2);
    message.AppendChars(wide.Data(), wide.Length());
  }
  return message;
}

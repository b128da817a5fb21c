// The system message texts: the standard codes the system's libraries report, in
// the wording of the base library's own table, and short texts of our own for the
// other codes the layer produces; each ends in CR LF. Tests may add texts for one
// machine.
#include "winplat/messages.h"

#include <map>
#include <mutex>

#include "winplat/machine.h"
#include "winplat/testing.h"

namespace winplat {

namespace {

struct MessageEntry {
  DWORD code;
  const char* text;
};

const MessageEntry kMessages[] = {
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
     "The password does not meet the password policy requirements. Check the minimum password length, password "
     "complexity and password history requirements."},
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
     "A request to send or receive data was disallowed because the socket had already been shut down in that direction "
     "with a previous shutdown call."},
    {10060,
     "A connection attempt failed because the connected party did not properly respond after a period of time, or "
     "established connection failed because connected host has failed to respond."},
    {10061, "No connection could be made because the target machine actively refused it."},
    {11001, "No such host is known."},
};

// Short texts of our own for the codes the layer itself produces, so that a user reads
// what went wrong rather than a bare number.
const MessageEntry kLayerMessages[] = {
    {13, "The data is not in a valid form."},
    {17, "The file cannot be moved to another drive or file system."},
    {18, "There are no more files."},
    {19, "The file system is read-only."},
    {24, "The length given does not fit the data."},
    {31, "The host system refused the operation."},
    {32, "The file is in use by another process."},
    {33, "Another process has locked the file, or a part of it."},
    {50, "The operation is not supported on this volume."},
    {80, "A file of that name exists already."},
    {87, "A parameter is not valid."},
    {111, "The name does not fit in the buffer."},
    {112, "The disk is full, or the user's disk quota is used up."},
    {120, "This function is not available on this system."},
    {122, "The buffer is too small for the data."},
    {123, "The name is not valid."},
    {126, "The module could not be found."},
    {127, "The procedure could not be found in the module."},
    {131, "The file position would lie before the start of the file."},
    {144, "The path is not the root of a drive."},
    {145, "The folder is not empty."},
    {158, "The memory block is not locked."},
    {183, "An object of that name exists already."},
    {193, "The file is not a program this system can run."},
    {206, "The file name or path is too long."},
    {223, "The file would grow beyond the size limit."},
    {232, "The pipe is being closed."},
    {234, "More data is available than the buffer holds."},
    {288, "The caller does not own the mutex."},
    {259, "There are no more entries."},
    {267, "The name is not that of a folder."},
    {317, "No text is known for this message number."},
    {487, "The address is not that of a mapped view."},
    {1113, "A character has no mapping in the code page."},
    {1015,
     "A file of the machine (machine.ini, a registry hive or the file-security store) is damaged; it is not used."},
    {1300, "Not every privilege asked for is held."},
    {1305, "The revision level is not known."},
    {1313, "The privilege name is not known."},
    {1332, "No account name matches the security ID."},
    {1336, "The access list is not valid."},
    {1337, "The security ID is not valid."},
    {1338, "The security descriptor is not valid."},
    {1400, "The window handle is not valid."},
    {1401, "The menu handle is not valid."},
    {1403, "The accelerator table handle is not valid."},
    {1404, "The hook handle is not valid."},
    {1405, "The handle of the deferred window positions is not valid."},
    {1406, "A child window needs a parent window."},
    {1407, "The window class is not known."},
    {1410, "A window class of that name exists already."},
    {1411, "The window class does not exist."},
    {1412, "Windows of the class still exist."},
    {1413, "The index is not valid for this window or class."},
    {1414, "The icon handle is not valid."},
    {1418, "The clipboard is not open."},
    {1420, "The window is not a dialog."},
    {1421, "No control has that id."},
    {1426, "That kind of hook or thread is not supported."},
    {1456, "The menu has no such item."},
    {1812, "The module holds no resources."},
    {1813, "The module holds no resource of that type."},
    {1814, "The module holds no resource of that name."},
    {10038, "The handle is not that of a socket."},
    {10040, "The message does not fit in the buffer."},
    {10042, "The socket option is not known or not supported."},
    {10043, "The protocol is not supported."},
    {10044, "The socket type is not supported."},
    {10045, "The operation is not supported on this socket."},
    {10047, "The address family is not supported."},
    {10051, "The network cannot be reached."},
    {10055, "No buffer space is available for the socket operation."},
    {10056, "The socket is already connected."},
    {10065, "The host cannot be reached."},
    {10092, "The Windows Sockets version asked for is not supported."},
    {10093, "Windows Sockets has not been started (WSAStartup)."},
    {11002, "The host name could not be looked up for now; try again later."},
    {11003, "The host-name lookup failed and cannot succeed."},
};

struct AddedTexts {
  std::mutex lock;
  std::map<DWORD, std::string> texts;
};

AddedTexts& Added() {
  static AddedTexts* const added = [] {
    auto* a = new AddedTexts;
    RegisterReset("messages", [a] {
      std::lock_guard<std::mutex> guard(a->lock);
      a->texts.clear();
    });
    return a;
  }();
  return *added;
}

}  // namespace

std::optional<std::string> SystemMessageText(DWORD code) {
  {
    AddedTexts& added = Added();
    std::lock_guard<std::mutex> guard(added.lock);
    auto it = added.texts.find(code);
    if (it != added.texts.end()) return it->second;
  }
  for (const MessageEntry& entry : kMessages)
    if (entry.code == code) return std::string(entry.text) + "\r\n";
  for (const MessageEntry& entry : kLayerMessages)
    if (entry.code == code) return std::string(entry.text) + "\r\n";
  return std::nullopt;
}

namespace testing {

std::string SystemText(DWORD code) { return SystemMessageText(code).value_or(""); }

void AddSystemText(DWORD code, const std::string& text) {
  AddedTexts& added = Added();
  std::lock_guard<std::mutex> guard(added.lock);
  added.texts[code] = text;
}

}  // namespace testing

}  // namespace winplat

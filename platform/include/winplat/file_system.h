// The machine's file system beyond single files: volumes, the security store of
// files and folders (meta/fs.db), short names and the work left for a restart.
// Layer-only: product code never includes this header.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "win/types.h"
#include "winplat/security.h"

namespace winplat {

// A volume of the machine, as the profile's [drives] describe it.
struct Volume {
  std::u16string root;     // "C:\", "\\server\share\"
  std::string fileSystem;  // "NTFS", "FAT32"
  DWORD flags = 0;         // FS_PERSISTENT_ACLS ...
  DWORD serial = 0;
  std::string label;
};
// The volume that holds a path (made full first); nullopt for a drive the machine
// lacks or a path that names no volume.
std::optional<Volume> VolumeOfPath(const std::u16string& path);

// The Windows folder ("C:\WINDOWS"), from the profile's environment.
std::u16string WindowsFolder();

// Security of files and folders, kept by their long full path (any spelling of the
// path finds it) in meta/fs.db. A path the store lacks has the profile's default
// descriptor. Each call returns 0, ERROR_REGISTRY_CORRUPT (1015) when the store is
// damaged (it is then never written over), or the host's code when it cannot be read
// or written (5, 112 ...). A change takes effect in this process at once; it is
// written with the changes pending before it either at once ("now": one write of the
// store, durable; a failure leaves the change unmade) or at the next flush. On a full
// disk (112) a change that grows the store fails when it is made; one that does not is
// written.
DWORD CheckFileSecurityStore();
// The check, for a path on a volume that keeps access lists; 0 for others.
DWORD CheckFileSecurityStoreFor(const std::u16string& path);
DWORD StoredFileSecurity(const std::u16string& path, std::optional<KeySecurity>& out);
DWORD FileSecurity(const std::u16string& path, KeySecurity& out);
// Now.
DWORD StoreFileSecurity(const std::u16string& path, const KeySecurity& security);
// The calls below that change entries for a deed on the disk take the path of the
// entry the caller mapped: WindowsPathOfHost of its host path, spelled as on the disk
// (the path is not looked up again, since the deed may have taken its entry away).
//
// After a deletion, now: the entry goes whatever the write does; when it cannot be
// written now (its code), at the next flush.
DWORD ForgetFileSecurity(const std::u16string& path);
// Before a rename: room for what MoveFileSecurity(from, to) makes the store grow by;
// 0, or 112 when the disk has none.
DWORD ClaimFileSecurityMove(const std::u16string& from, const std::u16string& to);
// After the rename: what `from` had goes to `to` (what `to` had goes), written now or
// at the next flush; as ForgetFileSecurity when it cannot be written now.
DWORD MoveFileSecurity(const std::u16string& from, const std::u16string& to, bool now);
// Records what a file or folder just created gets: the descriptor of `attributes`,
// else the inheritable entries of its parent when the store has the parent; nothing
// on a volume without access lists. 1338 for attributes that hold no descriptor. A
// folder's is written now (with what is pending, even when it gets nothing), a file's
// at the next flush, with room for it taken now (112 on a full disk).
DWORD RecordNewFileSecurity(const std::u16string& path, const SECURITY_ATTRIBUTES* attributes, bool folder);
// Writes the pending changes: FlushFileBuffers (before the file's data), CloseHandle
// of a file, process starts, the process's exit (FlushMachineFiles) call it.
DWORD FlushFileSecurity();
// For tests: the stored descriptor, nullopt when there is none or the store fails.
std::optional<KeySecurity> StoredFileSecurity(const std::u16string& path);

// One entry of the store: a long full Windows path and its security.
struct FileSecurityEntry {
  std::u16string path;
  KeySecurity security;
};
// The store's file: the sealed header "winplat-fsdb 1 <size> <CRC-32>" (sealed_text.h),
// then one "security<TAB>path" line per entry (UTF-8).
std::string FormatFileSecurityStore(const std::vector<FileSecurityEntry>& entries);
// Reads a store file strictly (a store without the header, as earlier versions wrote
// it, is read by its lines alone; an empty file is refused). False, with `entries`
// untouched and what is wrong in `problem`, on any fault.
bool ParseFileSecurityStore(const std::string& text, std::vector<FileSecurityEntry>& entries, std::string& problem);

// The 8.3 alias of a name of a host folder: the name itself when it is a valid 8.3
// name, else the first six valid characters upper-cased, "~", the rank among the
// folder's names that share them (case-insensitive order) and up to three characters
// of the extension.
std::u16string ShortNameIn(const std::string& hostFolder, const std::u16string& name);
// The host name in the folder whose alias is `shortName`.
std::optional<std::string> LongNameOfShort(const std::string& hostFolder, const std::u16string& shortName);

// MoveFileExA's rename form: 0, or the code it fails with.
DWORD RenameFile(const char* existingFileName, const char* newFileName, DWORD flags);

// Carries out what waits for a restart and clears it: the pending renames and
// deletions of "Session Manager" (NT), the [Rename] section of WININIT.INI (9x). 0, or
// the registry's code when the hive cannot be read or written (nothing NT keeps is
// done then).
DWORD CarryOutPendingRenames();

// Changes a section of an INI file in one step for every process of the machine, as
// the profile writes change a file: `change` gets the section's lines as
// GetPrivateProfileSectionA gives them (none when it is missing) and leaves those to
// keep; they are written as WritePrivateProfileSectionA writes them, and a section left
// without lines goes. False with the last error on failure.
BOOL ChangeProfileSection(const char* section, const char* fileName,
                          const std::function<void(std::vector<std::string>&)>& change);

}  // namespace winplat

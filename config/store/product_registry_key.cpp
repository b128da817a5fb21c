// OpenProductRegistryKey and its access list.
#include "config/store/product_registry_key.h"

#include "VoRarEzu/exceptions.h"
#include "VoRarEzu/path_utils.h"
#include "VoRarEzu/registry_names.h"
#include "VoRarEzu/scoped_handle.h"
#include "win/advapi.h"
#include "win/errors.h"
#include "win/kernel.h"

namespace {

// "RegCreateKeyEx() for <path>".
CodePageText CreateCallOf(const char* path, size_t length) {
  CodePageText call("RegCreateKeyEx() for ", kTextAll, GetACP());
  call.AppendChars(path, length);
  return call;
}

}  // namespace

ExplicitAccessList& ExplicitAccessList::Add(DWORD accessMode, DWORD permissions, DWORD inheritance,
                                            const TrusteeEntry& trustee) {
  const ExplicitAccess entry(accessMode, permissions, inheritance, trustee);
  if (m_entries.af_ || m_entries.PushBack(entry) != 0)
    throw WException(Utf16Text(u"ExplicitAccessList: no memory for an access entry"));
  return *this;
}

CodePageText ProductKeyPathOf(const CodePageText& instance) {
  return JoinPath(CodePageText(kMakerKey, kTextAll, GetACP()), instance, '\\');
}

HKEY OpenProductRegistryKey(const CodePageText& instance, int mode) {
  const CodePageText path = ProductKeyPathOf(instance);
  const REGSAM access = mode == 1 ? (KEY_QUERY_VALUE | KEY_SET_VALUE) : KEY_QUERY_VALUE;
  HKEY key = nullptr;
  LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.Data(), 0, access, &key);
  if (status == ERROR_SUCCESS) return key;
  if (mode == 0) {
    CodePageText call("RegOpenKeyEx for ", kTextAll, GetACP());
    call.AppendChars(path.Data(), path.Length());
    throw SystemError(call, static_cast<DWORD>(status));
  }

  // The access list is made first, so that a failure here leaves no key behind.
  AdministratorsSid administrators;
  LocalSystemSid localSystem;
  Acl acl;
  {
    ExplicitAccessList list;
    list.Add(SET_ACCESS, KEY_ALL_ACCESS, SUB_CONTAINERS_AND_OBJECTS_INHERIT,
             TrusteeEntry(TRUSTEE_IS_WELL_KNOWN_GROUP, localSystem.Ptr()))
        .Add(SET_ACCESS, KEY_ALL_ACCESS, SUB_CONTAINERS_AND_OBJECTS_INHERIT,
             TrusteeEntry(TRUSTEE_IS_WELL_KNOWN_GROUP, administrators.Ptr()));
    acl.SetEntries(list.Count(), list.Entries());
  }
  SecurityDescriptor descriptor;
  descriptor.Init();
  descriptor.SetDacl(TRUE, acl.Ptr(), FALSE);
  descriptor.SetControl(SE_DACL_PROTECTED, SE_DACL_PROTECTED);
  SecurityAttributes attributes(descriptor.Ptr(), FALSE);

  {
    HKEY maker = nullptr;
    status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kMakerKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                             nullptr, &maker, nullptr);
    if (status != ERROR_SUCCESS)
      throw SystemError(CreateCallOf(kMakerKey, sizeof kMakerKey - 1), static_cast<DWORD>(status));
    ScopedRegistryKey closeMaker(maker);
  }

  status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.Data(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                           &attributes, &key, nullptr);
  if (status != ERROR_SUCCESS) throw SystemError(CreateCallOf(path.Data(), path.Length()), static_cast<DWORD>(status));
  return key;
}

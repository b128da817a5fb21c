// advapi32: SIDs, access lists and security descriptors.
#pragma once

#include "win/advapi_registry.h"
#include "win/types.h"

typedef PVOID PSID;

typedef struct _SID_IDENTIFIER_AUTHORITY {
  BYTE Value[6];
} SID_IDENTIFIER_AUTHORITY, *PSID_IDENTIFIER_AUTHORITY;

// The Windows in-memory layout: revision, count, authority (most significant byte
// first), then `SubAuthorityCount` 32-bit sub-authorities.
typedef struct _SID {
  BYTE Revision;
  BYTE SubAuthorityCount;
  SID_IDENTIFIER_AUTHORITY IdentifierAuthority;
  DWORD SubAuthority[1];
} SID;

#define SID_REVISION 1
#define SID_MAX_SUB_AUTHORITIES 15
#define SECURITY_MAX_SID_SIZE 68
#define SECURITY_NULL_SID_AUTHORITY \
  {                                 \
    { 0, 0, 0, 0, 0, 0 }            \
  }
#define SECURITY_WORLD_SID_AUTHORITY \
  {                                  \
    { 0, 0, 0, 0, 0, 1 }             \
  }
#define SECURITY_NT_AUTHORITY \
  {                           \
    { 0, 0, 0, 0, 0, 5 }      \
  }
#define SECURITY_LOCAL_SYSTEM_RID 18
#define SECURITY_AUTHENTICATED_USER_RID 11
#define SECURITY_WORLD_RID 0
#define SECURITY_BUILTIN_DOMAIN_RID 32
#define DOMAIN_ALIAS_RID_ADMINS 544
#define DOMAIN_ALIAS_RID_USERS 545
#define DOMAIN_ALIAS_RID_POWER_USERS 547

// Access lists: a header followed by AceCount entries of AceSize bytes each.
typedef struct _ACL {
  BYTE AclRevision;
  BYTE Sbz1;
  WORD AclSize;
  WORD AceCount;
  WORD Sbz2;
} ACL, *PACL;

typedef struct _ACE_HEADER {
  BYTE AceType;
  BYTE AceFlags;
  WORD AceSize;
} ACE_HEADER, *PACE_HEADER;

// Allow and deny entries: the header, the mask, then the SID from SidStart on.
typedef struct _ACCESS_ALLOWED_ACE {
  ACE_HEADER Header;
  ACCESS_MASK Mask;
  DWORD SidStart;
} ACCESS_ALLOWED_ACE, *PACCESS_ALLOWED_ACE;

#define ACL_REVISION 2
#define ACCESS_ALLOWED_ACE_TYPE 0x0
#define ACCESS_DENIED_ACE_TYPE 0x1
#define OBJECT_INHERIT_ACE 0x1
#define CONTAINER_INHERIT_ACE 0x2
#define NO_PROPAGATE_INHERIT_ACE 0x4
#define INHERIT_ONLY_ACE 0x8
#define INHERITED_ACE 0x10

// Absolute security descriptor; SECURITY_DESCRIPTOR_MIN_LENGTH is its real size here.
typedef WORD SECURITY_DESCRIPTOR_CONTROL, *PSECURITY_DESCRIPTOR_CONTROL;
typedef struct _SECURITY_DESCRIPTOR {
  BYTE Revision;
  BYTE Sbz1;
  SECURITY_DESCRIPTOR_CONTROL Control;
  PSID Owner;
  PSID Group;
  PACL Sacl;
  PACL Dacl;
} SECURITY_DESCRIPTOR;
typedef PVOID PSECURITY_DESCRIPTOR;
#define SECURITY_DESCRIPTOR_MIN_LENGTH (sizeof(SECURITY_DESCRIPTOR))
#define SECURITY_DESCRIPTOR_REVISION 1

#define SE_OWNER_DEFAULTED 0x0001
#define SE_GROUP_DEFAULTED 0x0002
#define SE_DACL_PRESENT 0x0004
#define SE_DACL_DEFAULTED 0x0008
#define SE_SACL_PRESENT 0x0010
#define SE_SACL_DEFAULTED 0x0020
#define SE_DACL_AUTO_INHERIT_REQ 0x0100
#define SE_SACL_AUTO_INHERIT_REQ 0x0200
#define SE_DACL_AUTO_INHERITED 0x0400
#define SE_SACL_AUTO_INHERITED 0x0800
#define SE_DACL_PROTECTED 0x1000
#define SE_SACL_PROTECTED 0x2000
#define SE_SELF_RELATIVE 0x8000

// Trustees and explicit entries (SetEntriesInAclA).
typedef enum _MULTIPLE_TRUSTEE_OPERATION { NO_MULTIPLE_TRUSTEE, TRUSTEE_IS_IMPERSONATE } MULTIPLE_TRUSTEE_OPERATION;
typedef enum _TRUSTEE_FORM {
  TRUSTEE_IS_SID,
  TRUSTEE_IS_NAME,
  TRUSTEE_BAD_FORM,
  TRUSTEE_IS_OBJECTS_AND_SID,
  TRUSTEE_IS_OBJECTS_AND_NAME
} TRUSTEE_FORM;
typedef enum _TRUSTEE_TYPE {
  TRUSTEE_IS_UNKNOWN,
  TRUSTEE_IS_USER,
  TRUSTEE_IS_GROUP,
  TRUSTEE_IS_DOMAIN,
  TRUSTEE_IS_ALIAS,
  TRUSTEE_IS_WELL_KNOWN_GROUP,
  TRUSTEE_IS_DELETED,
  TRUSTEE_IS_INVALID,
  TRUSTEE_IS_COMPUTER
} TRUSTEE_TYPE;
typedef struct _TRUSTEE_A {
  struct _TRUSTEE_A* pMultipleTrustee;
  MULTIPLE_TRUSTEE_OPERATION MultipleTrusteeOperation;
  TRUSTEE_FORM TrusteeForm;
  TRUSTEE_TYPE TrusteeType;
  LPSTR ptstrName;
} TRUSTEE_A, *PTRUSTEE_A;
typedef enum _ACCESS_MODE {
  NOT_USED_ACCESS,
  GRANT_ACCESS,
  SET_ACCESS,
  DENY_ACCESS,
  REVOKE_ACCESS,
  SET_AUDIT_SUCCESS,
  SET_AUDIT_FAILURE
} ACCESS_MODE;
typedef struct _EXPLICIT_ACCESS_A {
  DWORD grfAccessPermissions;
  ACCESS_MODE grfAccessMode;
  DWORD grfInheritance;
  TRUSTEE_A Trustee;
} EXPLICIT_ACCESS_A, *PEXPLICIT_ACCESS_A;
#define NO_INHERITANCE 0x0
#define SUB_OBJECTS_ONLY_INHERIT 0x1
#define SUB_CONTAINERS_ONLY_INHERIT 0x2
#define SUB_CONTAINERS_AND_OBJECTS_INHERIT 0x3
#define INHERIT_NO_PROPAGATE 0x4
#define INHERIT_ONLY 0x8

// SIDs. Functions returning BOOL set the last error on failure.
DWORD WINAPI GetSidLengthRequired(UCHAR subAuthorityCount);
// 87 for a count above SID_MAX_SUB_AUTHORITIES.
BOOL WINAPI InitializeSid(PSID sid, PSID_IDENTIFIER_AUTHORITY authority, BYTE subAuthorityCount);
PDWORD WINAPI GetSidSubAuthority(PSID sid, DWORD index);
UCHAR* WINAPI GetSidSubAuthorityCount(PSID sid);
PSID_IDENTIFIER_AUTHORITY WINAPI GetSidIdentifierAuthority(PSID sid);
// A new SID of the authority and the first `subAuthorityCount` (at most 8) of the
// sub-authorities; free it with FreeSid. 87 for a larger count, 8 when memory runs out.
BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE subAuthorityCount, DWORD sub0,
                                     DWORD sub1, DWORD sub2, DWORD sub3, DWORD sub4, DWORD sub5, DWORD sub6, DWORD sub7,
                                     PSID* sid);
// Frees a SID of AllocateAndInitializeSid: NULL, or the SID when it is none (6).
PVOID WINAPI FreeSid(PSID sid);
// Revision 1 and at most SID_MAX_SUB_AUTHORITIES sub-authorities.
BOOL WINAPI IsValidSid(PSID sid);
DWORD WINAPI GetLengthSid(PSID sid);
// 122 when `length` is short, 1337 (invalid SID) for an invalid source.
BOOL WINAPI CopySid(DWORD length, PSID destination, PSID source);
BOOL WINAPI EqualSid(PSID a, PSID b);

// A new ACL (free with LocalFree) of one allow entry per GRANT_ACCESS or SET_ACCESS
// entry and one deny entry per DENY_ACCESS entry, in the given order. Returns the
// code: 87 for an old ACL or another mode, 1332 for an unknown trustee name.
DWORD WINAPI SetEntriesInAclA(ULONG count, PEXPLICIT_ACCESS_A entries, PACL oldAcl, PACL* newAcl);

// 1305 for another revision; the others fail with 1338 on a descriptor not initialised.
BOOL WINAPI InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision);
BOOL WINAPI SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL dacl, BOOL defaulted);
BOOL WINAPI GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, LPBOOL present, PACL* dacl, LPBOOL defaulted);
BOOL WINAPI SetSecurityDescriptorSacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL sacl, BOOL defaulted);
BOOL WINAPI GetSecurityDescriptorSacl(PSECURITY_DESCRIPTOR descriptor, LPBOOL present, PACL* sacl, LPBOOL defaulted);
// Set/GetSecurityDescriptorControl are reached only through GetProcAddress on
// "Advapi32.dll", with these signatures.
typedef BOOL(WINAPI* SetSecurityDescriptorControlProc)(PSECURITY_DESCRIPTOR descriptor,
                                                       SECURITY_DESCRIPTOR_CONTROL bitsOfInterest,
                                                       SECURITY_DESCRIPTOR_CONTROL bitsToSet);
typedef BOOL(WINAPI* GetSecurityDescriptorControlProc)(PSECURITY_DESCRIPTOR descriptor,
                                                       PSECURITY_DESCRIPTOR_CONTROL control, LPDWORD revision);

// Registry key security, reached only through GetProcAddress on "Advapi32.dll", with
// these signatures. Only DACL_SECURITY_INFORMATION is taken (87 for anything else).
// RegGetKeySecurity needs READ_CONTROL on the handle (5) and gives a self-relative
// descriptor; a short buffer gives 122 with the size needed in `size`.
// RegSetKeySecurity needs WRITE_DAC (5) and takes an absolute or self-relative
// descriptor (1338 for one that is not a descriptor). Codes are return values.
typedef DWORD SECURITY_INFORMATION;
#define DACL_SECURITY_INFORMATION 0x00000004L
typedef LONG(WINAPI* RegGetKeySecurityProc)(HKEY key, SECURITY_INFORMATION information, PSECURITY_DESCRIPTOR descriptor,
                                            LPDWORD size);
typedef LONG(WINAPI* RegSetKeySecurityProc)(HKEY key, SECURITY_INFORMATION information,
                                            PSECURITY_DESCRIPTOR descriptor);

// File security by path (the machine's stored descriptors; not enforced). Only
// SE_FILE_OBJECT and the DACL are taken (87 otherwise); codes are return values.
typedef enum _SE_OBJECT_TYPE { SE_UNKNOWN_OBJECT_TYPE, SE_FILE_OBJECT } SE_OBJECT_TYPE;
#define PROTECTED_DACL_SECURITY_INFORMATION 0x80000000L
#define UNPROTECTED_DACL_SECURITY_INFORMATION 0x20000000L
// A self-relative descriptor of the DACL in one LocalAlloc block (free it with
// LocalFree); `dacl` points into it (null for a null DACL, which a volume without
// access lists gives). Owner, group and SACL come back null. 2 or 3 for a path that
// does not exist.
DWORD WINAPI GetNamedSecurityInfoA(LPCSTR objectName, SE_OBJECT_TYPE objectType, SECURITY_INFORMATION information,
                                   PSID* owner, PSID* group, PACL* dacl, PACL* sacl,
                                   PSECURITY_DESCRIPTOR* securityDescriptor);
// Replaces the DACL (null: everyone allowed). PROTECTED_DACL_SECURITY_INFORMATION keeps
// the parent's entries out; UNPROTECTED_ lets them in; neither keeps the object's
// state. Unprotected, the object holds the given entries and then those it inherits
// from its parent. Objects below keep what they hold. 50 on a volume without access
// lists, 1336 for a bad ACL, 2 or 3 for a path that does not exist.
DWORD WINAPI SetNamedSecurityInfoA(LPSTR objectName, SE_OBJECT_TYPE objectType, SECURITY_INFORMATION information,
                                   PSID owner, PSID group, PACL dacl, PACL sacl);
// The entries of an ACL that are not marked inherited, as GRANT_ACCESS (allow) and
// DENY_ACCESS (deny) entries with their inheritance flags and a trustee by SID, in one
// LocalAlloc block (free it with LocalFree; the SIDs lie inside it). A null ACL has
// none. 1336 for a bad ACL.
DWORD WINAPI GetExplicitEntriesFromAclA(PACL acl, PULONG count, PEXPLICIT_ACCESS_A* entries);

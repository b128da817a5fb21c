// Owning classes over the Windows security calls: SIDs and their text form,
// trustees and explicit-access records, ACLs from SetEntriesInAcl, security
// descriptors and security attributes. Failures throw WException naming the call.
#pragma once

#include "VoRarEzu/containers/datavect.h"
#include "win/advapi.h"
#include "win/types.h"

// One SID in its Windows in-memory form; empty when it holds none.
class Sid {
 public:
  Sid() = default;

  // A SID with `count` (1 to 8) sub-authorities from the first `count` values;
  // another count throws "Sid::Set() - invalid subauthority count (N)".
  void Set(SID_IDENTIFIER_AUTHORITY authority, DWORD count, DWORD sub0 = 0, DWORD sub1 = 0, DWORD sub2 = 0,
           DWORD sub3 = 0, DWORD sub4 = 0, DWORD sub5 = 0, DWORD sub6 = 0, DWORD sub7 = 0);
  // A copy of `sid` (empty for null); a failed CopySid throws "CopySid() failed: ...".
  void Copy(PSID sid);
  // The SID bytes, null when empty.
  PSID Ptr() const { return m_bytes.Size() ? static_cast<PSID>(m_bytes.Begin()) : nullptr; }
  bool Empty() const { return m_bytes.Size() == 0; }

 private:
  datavect<unsigned char> m_bytes;
};

// S-1-5-18.
class LocalSystemSid : public Sid {
 public:
  LocalSystemSid();
};

// S-1-5-32-544.
class AdministratorsSid : public Sid {
 public:
  AdministratorsSid();
};

// The user of the process token. Throws WException "OpenProcessToken() failed: ..." or
// "GetTokenInformation() failed: ...".
class CurrentUserSid : public Sid {
 public:
  CurrentUserSid();
};

// "S-1-5-18"; an authority with either of its first two bytes set in hexadecimal
// ("S-1-0x000100000000-7"); "<invalid>" for a SID that is not valid.
WString SidToText(PSID sid);
// Three-way order: null first, then invalid SIDs, then by authority bytes, by
// sub-authorities (unsigned) and by count.
int CompareSids(PSID a, PSID b);
// Replaces the last sub-authority; throws for a null SID or one without sub-authorities.
void SetLastRid(PSID sid, DWORD rid);
// "user", "group", "domain", "alias", "well-known group", "deleted account",
// "invalid", "unknown", "computer"; "unrecognized" for other values.
WString SidTypeName(SID_NAME_USE type);

// A TRUSTEE_A, zeroed, naming one SID or one account name (not owned).
struct TrusteeEntry : TRUSTEE_A {
  TrusteeEntry(DWORD trusteeType, PSID sid);
  TrusteeEntry(DWORD trusteeType, const char* name);
};

// An EXPLICIT_ACCESS_A; the mode comes first here although the record keeps the
// permissions first.
struct ExplicitAccess : EXPLICIT_ACCESS_A {
  ExplicitAccess(DWORD accessMode, DWORD accessPermissions, DWORD inheritance, const TrusteeEntry& trustee);
};

// An ACL from SetEntriesInAclA, freed with LocalFree; null when empty.
class Acl {
 public:
  Acl() = default;
  ~Acl() { Free(); }
  Acl(const Acl&) = delete;
  Acl& operator=(const Acl&) = delete;

  // Frees the ACL held, then builds one of the entries; a non-zero result throws
  // "SetEntriesInAcl() failed: " and the text of that code.
  void SetEntries(ULONG count, PEXPLICIT_ACCESS_A entries);
  PACL Ptr() const { return m_acl; }
  void Free();

 private:
  PACL m_acl = nullptr;
};

// An absolute security descriptor in LocalAlloc memory. It does not own the ACLs it
// points to: keep them alive while the descriptor is used.
class SecurityDescriptor {
 public:
  SecurityDescriptor() = default;
  ~SecurityDescriptor();
  SecurityDescriptor(const SecurityDescriptor&) = delete;
  SecurityDescriptor& operator=(const SecurityDescriptor&) = delete;

  // Allocates and initialises the descriptor (revision 1); throws
  // "SecurityDescriptor: LocalAlloc() failed: ..." or "InitializeSecurityDescriptor() failed: ...".
  void Init();
  // Each throws "<call>() failed: ..." on failure.
  void SetDacl(BOOL present, PACL acl, BOOL defaulted);
  void SetSacl(BOOL present, PACL acl, BOOL defaulted);
  void GetDacl(BOOL* present, PACL* acl, BOOL* defaulted) const;
  void GetSacl(BOOL* present, PACL* acl, BOOL* defaulted) const;
  // Before NT 5.0 these do nothing and return 0 (nothing is looked up); from 5.0 on
  // they call the Advapi32.dll entry point by name (DllLoader::Err when it is
  // missing) and throw "<call>() failed: ..." when it fails; TRUE otherwise.
  BOOL SetControl(WORD bitsOfInterest, WORD bitsToSet);
  BOOL GetControl(WORD* control, DWORD* revision) const;
  // The control word; 0 before NT 5.0.
  WORD GetControl() const;

  PSECURITY_DESCRIPTOR Ptr() const { return m_descriptor; }

 private:
  PSECURITY_DESCRIPTOR m_descriptor = nullptr;
};

// A SECURITY_ATTRIBUTES for create calls.
struct SecurityAttributes : SECURITY_ATTRIBUTES {
  SecurityAttributes(PSECURITY_DESCRIPTOR descriptor, BOOL inheritHandle);
};

// The NT platform at version 5.0 or later.
bool IsNt5OrLater();

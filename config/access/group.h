// Group: the login, permission and session settings of the members of one group. A
// Windows entry (list `access.winGroups`) names a Windows group by type, domain and name
// and orders itself by priority; a virtual entry (`access.virtGroups`, class VirtGroup)
// names a group of the settings and the Windows account its virtual accounts borrow.
// The virtual flag is fixed at construction and decides the identity members.
#pragma once

#include <cstdint>

#include "VoRarEzu/containers/nocrt_sorted_list.h"
#include "config/access/client_keys.h"
#include "config/access/share.h"
#include "config/access/virtual_entry.h"
#include "config/rules/connect_rule_section.h"
#include "config/rules/listen_rules.h"
#include "config/rules/srv_side_fwding.h"
#include "config/sections/auto_exec_command.h"
#include "evaluators/singleton.h"
#include "evaluators/sorted_list_evaluator.h"

class Group : public VirtualEntry {
 public:
  // Windows entry: priority 100, everyone, interactive logon. Virtual entry: "Virtual
  // Users", network logon. Both: the common settings at their defaults.
  explicit Group(bool isVirtual = false);
  // Every member, the virtual flag included.
  Group(const Group& other);
  // Throws the VirtualFlag WException, changing nothing, when the flags differ; then
  // every member in declaration order.
  Group& operator=(const Group& other);
  ~Group() override;

  void RegisterMembers(MemberMap& map) override;

  // Windows entries by priority (unsigned), virtual ones by name with A-Z folded. Throws
  // CryptoPP::InvalidArgument "Group::CompareSortOrder(): one of the supplied groups is
  // virtual while the other is not" for one of each.
  static int CompareSortOrder(const Group& a, const Group& b);
  // The content rule of both lists (this entry against `candidate`): false only for two
  // Windows entries of the same type that name the same group (names and, for domain
  // groups, domains compared with A-Z folded; any two "everyone" entries).
  bool IsDistinctFrom(const Group& candidate) const;
  // Virtual: the name. Windows: "(Everyone)", the name, "<domain or ...>\<name>", or
  // "(Unrecognized group type)".
  WString DisplayName() const;

  uint32_t priority = 0;
  BYTE groupType = 0;
  WString winDomain;
  WString winAccount;
  WString group;
  BYTE loginAllowed = 0;
  BYTE logonType = 0;
  BYTE limitSessions = 0;
  uint32_t maxSessions = 0;
  BYTE passwordAuth = 0;
  BYTE publicKeyAuth = 0;
  ClientKeys keys;
  BYTE permitRemoteAdmin = 0;
  BYTE mapRemoteHomeDir = 0;
  BYTE mapRememberedShares = 0;
  ShareList shares;
  AutoExecCommand onLogonCmd{false};
  AutoExecCommand onLogoffCmd{false};
  BYTE allowSessionJobBreakaway = 0;
  BYTE permitTerminalShell = 0;
  WString terminalShell;
  WString initDir;
  BYTE permitExecRequests = 0;
  WString execReqPrefix;
  BYTE permitScp = 0;
  BYTE permitSftp = 0;
  WString sftpRootDir;
  BYTE permitC2SForwarding = 0;
  BYTE permitS2CForwarding = 0;
  GroupConnectRules connectRules;
  GroupListenRules listenRules;
  SrvSideFwding srvSideFwding;

 private:
  void RegisterCommonMembers(MemberMap& map);
};

// The entries of `access.virtGroups`.
class VirtGroup : public Group {
 public:
  VirtGroup() : Group(true) {}
  VirtGroup(const VirtGroup& other) = default;
  VirtGroup& operator=(const VirtGroup& other) {
    Group::operator=(other);
    return *this;
  }
};

// A Windows group entry that permits nothing; one instance at a time (a second throws
// Singleton's AlreadyExists).
class NoPermGroup : public virtual Singleton<NoPermGroup>, public Group {
 public:
  NoPermGroup();
};

// The program's NoPermGroup, built on first use and destroyed at exit.
const NoPermGroup& TheNoPermGroup();

template <>
struct NoCrtSortOrder<Group> {
  static int Compare(const Group& a, const Group& b) { return Group::CompareSortOrder(a, b); }
};
template <>
struct NoCrtSortOrder<VirtGroup> {
  static int Compare(const VirtGroup& a, const VirtGroup& b) { return Group::CompareSortOrder(a, b); }
};

// `access.winGroups`: starts with its default entry, the Everyone group (id 1).
class WinGroupsList : public SortedListEvaluator<Group> {
 public:
  WinGroupsList();
  WinGroupsList(const WinGroupsList& other);
  WinGroupsList& operator=(const WinGroupsList& other) {
    SortedListEvaluator<Group>::operator=(other);
    return *this;
  }
  // The group checks that saving runs, against the tree the list is in (none for a
  // list outside a settings tree).
  bool CheckEntryForSaving(Evaluator& entry, WString& error) override;
};

// `access.virtGroups`: starts with its default entry, "Virtual Users" (id 1).
class VirtAccountsList;

class VirtGroupsList : public SortedListEvaluator<VirtGroup> {
 public:
  VirtGroupsList();
  // Neither copy takes the other's accounts.
  VirtGroupsList(const VirtGroupsList& other);
  VirtGroupsList& operator=(const VirtGroupsList& other) {
    SortedListEvaluator<VirtGroup>::operator=(other);
    return *this;
  }
  // The group checks that saving runs, against the tree the list is in (none for a
  // list outside a settings tree).
  bool CheckEntryForSaving(Evaluator& entry, WString& error) override;
  // The virtual accounts whose group names follow a renamed group (none: no list).
  void SetMemberAccounts(VirtAccountsList* accounts) { m_accounts = accounts; }

 protected:
  // A renamed group takes its accounts along: those naming the old name, compared as
  // FindVirtGroup compares, name the new one.
  void EntryEdited(const VirtGroup& before, VirtGroup& after) override;

 private:
  VirtAccountsList* m_accounts = nullptr;
};

// Index of the first entry of type everyone, or -1.
int32_t FindEveryoneGroup(const WinGroupsList& list);
// Index of the first local entry with this name (A-Z folded), or -1.
int32_t FindLocalGroup(const WinGroupsList& list, const WString& name);
// Index of the first entry with this name (A-Z folded), or -1.
int32_t FindVirtGroup(const VirtGroupsList& list, const WString& name);

// Account: the settings of one user. A Windows entry (list `access.winAccounts`) names a
// Windows account by domain and name; a virtual entry (`access.virtAccounts`, class
// VirtAccount) defines a user of the settings only, with its own password, its virtual
// group and optionally its own borrowed Windows account. Most settings are three-valued
// or have a use-default switch: the default hands the decision to the group entry.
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
#include "evaluators/password_evaluator.h"
#include "evaluators/sorted_list_evaluator.h"

class Account : public VirtualEntry {
 public:
  // Every three-valued setting at "default", no rules, no keys, no shares.
  explicit Account(bool isVirtual = false);
  // Every member, the virtual flag included.
  Account(const Account& other);
  // Throws the VirtualFlag WException, changing nothing, when the flags differ; then
  // every member in declaration order (the password's code-page WException may stop it
  // after the name).
  Account& operator=(const Account& other);
  ~Account() override;

  void RegisterMembers(MemberMap& map) override;

  // Virtual entries by `virtAccount`, Windows ones by `winDomain` then `winAccount`, all
  // with A-Z folded. Throws CryptoPP::InvalidArgument "Account::CompareSortOrder(): one of
  // the supplied accounts is virtual while the other is not" for one of each.
  static int CompareSortOrder(const Account& a, const Account& b);

  WString virtAccount;
  VirtAccountPasswordEvaluator virtPassword;
  BYTE useDefaultWinAccount = 0;
  WString winDomain;
  WString winAccount;
  BYTE specifyGroup = 0;
  BYTE groupType = 0;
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
  AutoExecCommand onLogonCmd{true};
  AutoExecCommand onLogoffCmd{true};
  BYTE allowSessionJobBreakaway = 0;
  BYTE permitTerminalShell = 0;
  BYTE useDefaultTerminalShell = 0;
  WString terminalShell;
  BYTE useDefaultInitDir = 0;
  WString initDir;
  BYTE permitExecRequests = 0;
  BYTE useDefaultExecReqPrefix = 0;
  WString execReqPrefix;
  BYTE permitScp = 0;
  BYTE permitSftp = 0;
  BYTE useDefaultSftpRootDir = 0;
  WString sftpRootDir;
  BYTE permitC2SForwarding = 0;
  BYTE permitS2CForwarding = 0;
  AccountConnectRules connectRules;
  AccountListenRules listenRules;
  SrvSideFwding srvSideFwding;

 private:
  void RegisterCommonMembers(MemberMap& map);
};

// The entries of `access.virtAccounts`.
class VirtAccount : public Account {
 public:
  VirtAccount() : Account(true) {}
  VirtAccount(const VirtAccount& other) = default;
  VirtAccount& operator=(const VirtAccount& other) {
    Account::operator=(other);
    return *this;
  }
};

template <>
struct NoCrtSortOrder<Account> {
  static int Compare(const Account& a, const Account& b) { return Account::CompareSortOrder(a, b); }
};
template <>
struct NoCrtSortOrder<VirtAccount> {
  static int Compare(const VirtAccount& a, const VirtAccount& b) { return Account::CompareSortOrder(a, b); }
};

// Both lists start empty and have no default entry. CheckEntryForSaving: the account
// checks that saving runs, against the tree the list is in (none for a list outside a
// settings tree).
class WinAccountsList : public SortedListEvaluator<Account> {
 public:
  bool CheckEntryForSaving(Evaluator& entry, WString& error) override;
};
class VirtAccountsList : public SortedListEvaluator<VirtAccount> {
 public:
  bool CheckEntryForSaving(Evaluator& entry, WString& error) override;
};

// AccessSettings: the `access` section of the settings root: the Windows and virtual
// group lists (each with its default entry), the Windows and virtual account lists
// (empty) and the hosts from which connections are accepted.
#pragma once

#include "config/access/account.h"
#include "config/access/group.h"
#include "config/rules/accept_rule_section.h"
#include "evaluators/member_map.h"

class AccessSettings : public MemberMapEvaluator {
 public:
  // The five members, then SetDefaults.
  AccessSettings();
  AccessSettings(const AccessSettings& other);
  // The five members in order.
  AccessSettings& operator=(const AccessSettings& other);
  ~AccessSettings() override;

  void RegisterMembers(MemberMap& map) override;

  WinGroupsList winGroups;
  WinAccountsList winAccounts;
  VirtGroupsList virtGroups;
  VirtAccountsList virtAccounts;
  DefaultAcceptRules hosts;
};

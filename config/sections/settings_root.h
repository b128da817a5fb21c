// The root of the server's settings tree.
#pragma once

#include "config/access/access_settings.h"
#include "config/access/domain_order.h"
#include "config/rules/proxy_profile_list.h"
#include "config/sections/algorithm_settings.h"
#include "config/sections/server_settings.h"
#include "config/sections/session_settings.h"
#include "evaluators/member_map.h"

class SettingsRoot : public MemberMapEvaluator {
 public:
  SettingsRoot();
  SettingsRoot(const SettingsRoot& other);
  // Each child from the source's, in declaration order.
  SettingsRoot& operator=(const SettingsRoot& other);
  ~SettingsRoot() override = default;

  void RegisterMembers(MemberMap& map) override;
  // Everything saving runs (HalvernCfg::EncodeForSaving), into a buffer that is then
  // dropped: the checks, the stream with its size limit, and the stream loaded again.
  bool CheckForSaving(WString& error) override;

  // The tree a list of the settings belongs to: the root node of the model root its
  // editor context names, when that is a SettingsRoot; else null.
  static SettingsRoot* TreeOf(const Evaluator& list);

  ServerSettings server;
  AlgorithmSettings algs;
  SessionSettings session;
  DomainOrderList domainOrder;
  ProxyProfileList proxyProfiles;
  AccessSettings access;
};

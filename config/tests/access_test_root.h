// A settings root of the parts the access lists reach from the root: `access`,
// `domainOrder` and `proxyProfiles` (values queries resolve from there).
#pragma once

#include "config/access/access_settings.h"
#include "config/access/domain_order.h"
#include "config/rules/proxy_profile_list.h"
#include "evaluators/member_map.h"

class AccessTestRoot : public MemberMapEvaluator {
 public:
  AccessTestRoot() { SetDefaults(false); }
  void RegisterMembers(MemberMap& map) override {
    AddMember(map, MemberInfo::MakeConstructed(u"domainOrder", &domainOrder).SetCaption(u"Domain order"));
    AddMember(map, MemberInfo::MakeConstructed(u"proxyProfiles", &proxyProfiles).SetCaption(u"Proxy profiles"));
    AddMember(map, MemberInfo::MakeConstructed(u"access", &access).SetCaption(u"Access control"));
  }

  DomainOrderList domainOrder;
  ProxyProfileList proxyProfiles;
  AccessSettings access;
};

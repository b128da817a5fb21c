// The columns of the group, account, share, domain-order and forwarding lists, by the
// list's caption: (path, header) of each, in member order.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "VoRarEzu/text/text.h"

namespace access_lists {

using Columns = std::vector<std::pair<WString, WString>>;

// The members every group and account shares, in order. Accounts also have the four
// "Use default ..." switches before the member they govern; `ifAccount` marks them.
struct CommonColumn {
  const char16_t* path;
  const char16_t* header;
  bool ifAccount;
};
inline const CommonColumn kCommon[] = {
    {u"loginAllowed", u"Login allowed", false},
    {u"logonType", u"Logon type", false},
    {u"limitSessions", u"Limit concurrent sessions", false},
    {u"maxSessions", u"Maximal concurrent sessions", false},
    {u"passwordAuth", u"Password authentication", false},
    {u"publicKeyAuth", u"Public key authentication", false},
    {u"keys", u"Public keys imported", false},
    {u"permitRemoteAdmin", u"Permit remote administration", false},
    {u"mapRemoteHomeDir", u"Map remote home directory", false},
    {u"mapRememberedShares", u"Map remembered shares", false},
    {u"shares", u"Shares to map entries", false},
    {u"allowSessionJobBreakaway", u"Allow session job breakaway", false},
    {u"permitTerminalShell", u"Permit terminal shell", false},
    {u"useDefaultTerminalShell", u"Use default terminal shell", true},
    {u"terminalShell", u"Terminal shell", false},
    {u"useDefaultInitDir", u"Use default initial directory", true},
    {u"initDir", u"Initial directory", false},
    {u"permitExecRequests", u"Permit exec requests", false},
    {u"useDefaultExecReqPrefix", u"Use default exec request prefix", true},
    {u"execReqPrefix", u"Exec request prefix", false},
    {u"permitScp", u"Permit SCP", false},
    {u"permitSftp", u"Permit SFTP", false},
    {u"useDefaultSftpRootDir", u"Use default SFTP root directory", true},
    {u"sftpRootDir", u"SFTP root directory", false},
    {u"permitC2SForwarding", u"Permit C2S port forwarding", false},
    {u"permitS2CForwarding", u"Permit S2C port forwarding", false},
    {u"connectRules.ipRules", u"IP rules entries", false},
    {u"connectRules.dnsNameRules", u"DNS name rules entries", false},
    {u"listenRules", u"Listening rules entries", false},
    {u"srvSideFwding.c2s", u"Client-2-server entries", false},
    {u"srvSideFwding.s2c", u"Server-2-client entries", false},
};

inline Columns WithCommon(Columns identity, bool account) {
  for (const CommonColumn& c : kCommon)
    if (account || !c.ifAccount) identity.emplace_back(c.path, c.header);
  return identity;
}

// The columns of the list shown as `caption`; empty for any other caption.
inline Columns ColumnsOf(const std::string& caption) {
  if (caption == "Windows groups")
    return WithCommon(
        {{u"priority", u"Priority"}, {u"groupType", u"Group type"}, {u"winDomain", u"Domain"}, {u"group", u"Group"}},
        false);
  if (caption == "Virtual groups")
    return WithCommon(
        {{u"group", u"Group"}, {u"winDomain", u"Windows account domain"}, {u"winAccount", u"Windows account name"}},
        false);
  if (caption == "Windows accounts")
    return WithCommon({{u"winDomain", u"Windows account domain"},
                       {u"winAccount", u"Windows account name"},
                       {u"specifyGroup", u"Specify group"},
                       {u"groupType", u"Group type"},
                       {u"group", u"Group name"}},
                      true);
  if (caption == "Virtual accounts")
    return WithCommon({{u"virtAccount", u"Virtual account name"},
                       {u"virtPassword", u"Virtual account password state"},
                       {u"group", u"Virtual group"},
                       {u"useDefaultWinAccount", u"Use default Windows account"},
                       {u"winDomain", u"Windows account domain"},
                       {u"winAccount", u"Windows account name"}},
                      true);
  if (caption == "Shares to map")
    return {{u"localDrive", u"Local drive"},     {u"mustUseThisDrive", u"Must use this drive"},
            {u"remoteDir", u"Remote directory"}, {u"specifyCredentials", u"Specify credentials"},
            {u"username", u"Username"},          {u"password", u"Password state"}};
  if (caption == "Domain order") return {{u"priority", u"Priority"}, {u"domain", u"Domain"}};
  if (caption == "Client-2-server")
    return {{u"listenIntf", u"Listening interface"}, {u"listenPort", u"Listening port"},
            {u"targetHost", u"Target host"},         {u"targetPort", u"Target port"},
            {u"proxyProfile", u"Proxy profile"},     {u"desc", u"Description"}};
  if (caption == "Server-2-client")
    return {{u"listenIntf", u"Listening interface"},
            {u"listenPort", u"Listening port"},
            {u"targetHost", u"Target host"},
            {u"targetPort", u"Target port"},
            {u"desc", u"Description"}};
  return {};
}

// The headers alone, as the list view holds them (these are ASCII).
inline std::vector<std::string> HeadersOf(const std::string& caption) {
  std::vector<std::string> headers;
  for (const auto& column : ColumnsOf(caption)) headers.emplace_back(column.second.begin(), column.second.end());
  return headers;
}

}  // namespace access_lists

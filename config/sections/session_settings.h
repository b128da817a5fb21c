// SessionSettings: the section "session" of the server settings: the pre-authentication
// banner, login limits, IP blocking, the password cache, the Kerberos 5 and NTLM
// methods, the total session limit, re-exchange, keep-alive and idle timeouts and two
// channel-window compatibility switches.
#pragma once

#include <cstdint>

#include "evaluators/member_map.h"
#include "win/types.h"

// The explanation of the session limit 'Sessions with processes', shared by the
// session limits of the settings (a static text, built on first use).
const WString& SessionsWithProcessesHelp();
// The help of limitTotalSessions: its sentence, two line feeds, then the explanation
// above.
const WString& LimitTotalSessionsHelp();

class SessionSettings : public MemberMapEvaluator {
 public:
  SessionSettings();
  ~SessionSettings() override;
  void RegisterMembers(MemberMap& map) override;

  WString bannerFile;
  uint32_t loginTimeout = 0;
  uint32_t maxLoginAttempts = 0;
  uint32_t loginAttemptDelay = 0;
  uint32_t ipBlockWindowSecs = 0;
  uint32_t ipBlockThreshold = 0;
  uint32_t ipBlockLockoutSecs = 0;
  BYTE pwCacheAutoSave = 0;
  BYTE clearPwFromCacheOnFailure = 0;
  BYTE kerberos5Auth = 0;
  BYTE ntlmAuth = 0;
  BYTE limitTotalSessions = 0;
  uint32_t maxTotalSessions = 0;
  BYTE startReexchange = 0;
  uint32_t keepAliveTimeout = 0;
  uint32_t sessionTimeout = 0;
  BYTE tolerateFirstWindowFault = 0;
  uint32_t maxSubsequentFaultBytes = 0;
};

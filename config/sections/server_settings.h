// The server-wide section `server`: listening addresses, accept delay, version
// string, and the logging, qzterm and extensibility sections.
#pragma once

#include <cstdint>

#include "config/sections/binding.h"
#include "config/sections/logging_settings.h"
#include "config/sections/qzterm_ext_settings.h"
#include "evaluators/member_map.h"
#include "win/types.h"

class ServerSettings : public MemberMapEvaluator {
 public:
  ServerSettings();
  ServerSettings(const ServerSettings& other);
  // Every member in declaration order.
  ServerSettings& operator=(const ServerSettings& other);
  ~ServerSettings() override = default;

  void RegisterMembers(MemberMap& map) override;

  BindingsList bindings;
  uint32_t acceptDelayMs = 0;
  BYTE omitVersion = 0;
  LoggingSettings logging;
  QztermSettings qzterm;
  ExtensibilitySettings ext;
};

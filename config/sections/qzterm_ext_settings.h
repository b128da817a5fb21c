// Two small sections of the server settings: QztermSettings ("server.qzterm"), the
// limits of the terminal buffer a qzterm client may ask for, and ExtensibilitySettings
// ("server.ext"), the SFTP plug-in libraries.
#pragma once

#include <cstdint>

#include "evaluators/member_map.h"
#include "win/types.h"

class QztermSettings : public MemberMapEvaluator {
 public:
  QztermSettings();
  ~QztermSettings() override;
  void RegisterMembers(MemberMap& map) override;

  uint32_t maxBufWidth = 0;
  uint32_t maxBufHeight = 0;
  uint32_t refreshDelay = 0;
};

class ExtensibilitySettings : public MemberMapEvaluator {
 public:
  ExtensibilitySettings();
  ~ExtensibilitySettings() override;
  void RegisterMembers(MemberMap& map) override;

  WString sftpPlugins;
};

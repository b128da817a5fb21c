// Group and account records of the settings stream, with their shares, commands, client
// keys and rule-list blobs.
#pragma once

#include <cryptopp/cryptlib.h>

#include <cstdint>
#include <vector>

#include "config/access/account.h"
#include "config/access/group.h"
#include "config/rules/srv_side_fwding.h"
#include "config/stream/settings_version.h"

// One record of a group list: `windows` tells which list holds it. Throws
// CfgEncDec::CEncodeDecodeException with the blob's prefix when a rule list fails.
void EncodeGroup(CryptoPP::BufferedTransformation& stream, Group& group, bool windows);
void EncodeAccount(CryptoPP::BufferedTransformation& stream, Account& account, bool windows);

// One group record of a stream of `version`. A Windows group record needs the priority
// counter (old streams take their priorities from it); without one it throws
// CryptoPP::InvalidArgument "DecodeGroup(): nextGroupPriority is null".
// Shares refused by their list are reported in `messages` under "<path>.New.shares".
void DecodeGroup(CryptoPP::BufferedTransformation& stream, Group& group, bool windows, uint32_t* nextGroupPriority,
                 const SettingsVersion& version, const WString& path, std::vector<WString>& messages);
void DecodeAccount(CryptoPP::BufferedTransformation& stream, Account& account, bool windows,
                   const SettingsVersion& version, const WString& path, std::vector<WString>& messages);
// The C2S, then the S2C blob.
void DecodeSrvSideFwding(CryptoPP::BufferedTransformation& stream, SrvSideFwding& fwding,
                         const SettingsVersion& version);

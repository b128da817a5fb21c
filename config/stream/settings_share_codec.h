// Share and domain-order records of the settings stream.
#pragma once

#include <cryptopp/cryptlib.h>

#include "config/access/domain_order.h"
#include "config/access/share.h"
#include "config/stream/settings_version.h"

// `localDrive` wstring, `mustUseThisDrive` bool, `remoteDir` wstring, `specifyCredentials`
// bool, `username` wstring, `password` string (the stored envelope).
void EncodeShare(CryptoPP::BufferedTransformation& stream, Share& share);
// The six fields in order. Throws the primitives' texts, and CfgEncDec::CEncodeDecodeException
// "Error decoding share password: invalid stored password data" when the stored bytes do
// not open under the machine's keys (they would otherwise be dropped on the next save).
void DecodeShare(CryptoPP::BufferedTransformation& stream, Share& share, const SettingsVersion& version);

// Count, then `priority` word32 and `domain` wstring per entry.
void EncodeDomainOrder(CryptoPP::BufferedTransformation& stream, DomainOrderList& list);

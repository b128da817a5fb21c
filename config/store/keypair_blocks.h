// The host keypair as the configuration store keeps it: the SSH public-key blob, then
// the server's private-key record. Both blocks are wiped when freed.
#pragma once

#include <cryptopp/secblock.h>

struct KeypairBlocks {
  CryptoPP::SecByteBlock publicBlob;
  CryptoPP::SecByteBlock privateRecord;
};

// KeypairGenerator: makes two 1024-bit DSA keypairs, A and B, prints their
// fingerprints and writes each keypair in four files in the working directory.
// Exit code 0 when all eight files were made, 1 after the usage text or a failure.
// The files are put in place together once all eight are written, so a failed run
// leaves the files of an earlier run as they were.
#include <cryptopp/dsa.h>
#include <cryptopp/filters.h>
#include <cryptopp/secblock.h>

#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "SSH2/quassh/ssh_wire.h"
#include "VoRarEzu/bad_alloc.h"
#include "VoRarEzu/codec/codec_log.h"
#include "VoRarEzu/crypto/nocrt_random.h"
#include "VoRarEzu/structured_exception.h"
#include "VoRarEzu/text/text.h"
#include "config/store/config_store.h"
#include "config/store/keypair_blocks.h"
#include "keys/client_public_key.h"
#include "keys/keypair_blobs.h"
#include "keys/ssh_keypair.h"
#include "win/crt.h"
#include "win/kernel.h"
#include "win/types.h"
#include "winwrap/whole_file.h"

namespace {

const char* const kUsage[] = {
    "Quarvel keypair generator built for Dorsel",
    "",
    "Description:",
    "Generates two 1024-bit DSA keypairs. Each keypair is exported in Halvern",
    "and Trevalane format. The public key of each keypair is also exported in",
    "plain-hex and SSH2 encoding.",
    "",
    "Output files:",
    "A_HalvernKeypair, A_TrevalaneKeypair, A_HcfgHexPublicKey, A_SSH2PublicKey,",
    "B_HalvernKeypair, B_TrevalaneKeypair, B_HcfgHexPublicKey, B_SSH2PublicKey.",
    "Existing files are overwritten.",
    "",
    "Return codes: ",
    "  1 - failure",
    "  0 - success",
};

const std::uint32_t kKeyBits = 1024;
const size_t kRecordBufferSize = 8192;

// One line on a stream, flushed at once.
void PrintLine(std::FILE* stream, const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

// The file name of a keypair: the literal with its first character replaced by the letter.
CodePageText FileName(char letter, const char* literal) {
  std::string name(literal);
  name[0] = letter;
  return CodePageText(name.data(), name.size(), GetACP());
}

// The server private-key record: uint32 0, string "ssh-dss", then the PKCS #8 DER of the
// private key loaded from the keypair's opened private encoding.
CryptoPP::SecByteBlock ServerPrivateRecord(const SshKeypair& keypair) {
  CryptoPP::DSA::Signer signer;
  {
    CryptoPP::SecByteBlock der = keypair.GetPrivateBlob(true);
    LoadDsaPrivateKey(der, signer);
    der.CleanNew(0);
  }
  CryptoPP::SecByteBlock record(kRecordBufferSize);
  CryptoPP::ArraySink sink(record.data(), record.size());
  SSH::PutUInt32(sink, 0);
  SSH::PutCString(sink, "ssh-dss");
  signer.AccessKey().Save(sink);
  // The sink drops what does not fit; a full buffer may hold a cut record.
  if (sink.AvailableSize() == 0)
    throw std::length_error("ServerPrivateRecord(): the key record does not fit its buffer");
  record.resize(static_cast<size_t>(sink.TotalPutLength()));
  return record;
}

// Makes keypair `letter` and writes its four files into the batch, printing each line
// before its step. The settings store is made for the first keypair and serves both.
void MakeKeypair(char letter, std::optional<ConfigStore>& store, WholeFileBatch& batch) {
  if (letter != 'A') PrintLine(stdout, "");
  PrintLine(stdout, std::string("Generating keypair ") + letter + ": algorithm=ssh-dss, size=1024");

  SshKeypair keypair(AsciiText("ssh-dss"), kKeyBits);
  KeypairBlocks blocks;
  blocks.publicBlob = keypair.GetBlob();
  blocks.privateRecord = ServerPrivateRecord(keypair);

  PrintLine(stdout, "MD5: " + keypair.GetMd5Fingerprint().Str());
  PrintLine(stdout, "BB:  " + keypair.GetBubbleBabble().Str());

  const CodePageText halvern = FileName(letter, "A_HalvernKeypair");
  PrintLine(stdout, "Saving Halvern encoded keypair to:     " + halvern.Str());
  if (!store) store.emplace(true);
  store->SetKeypair(blocks);
  store->SaveKeypairToFile(u"", 0, halvern, &batch);

  const CodePageText trevalane = FileName(letter, "A_TrevalaneKeypair");
  PrintLine(stdout, "Saving Trevalane encoded keypair to:   " + trevalane.Str());
  WholeFileOptions privateFile;
  privateFile.trustees = kSystemAndAdministrators;
  {
    const CryptoPP::SecByteBlock bytes = keypair.EncodeClientFormat();
    batch.Add(trevalane, bytes.data(), bytes.size(), privateFile);
  }

  const CodePageText hex = FileName(letter, "A_HcfgHexPublicKey");
  PrintLine(stdout, "Saving hcfg hex encoded public key to: " + hex.Str());
  {
    const ClientPublicKey clientKey(blocks.publicBlob);
    const std::string text = clientKey.GetEncodedHex();
    batch.Add(hex, reinterpret_cast<const BYTE*>(text.data()), text.size(), WholeFileOptions());
  }

  const CodePageText ssh2 = FileName(letter, "A_SSH2PublicKey");
  PrintLine(stdout, "Saving SSH2 encoded public key to:     " + ssh2.Str());
  {
    const CryptoPP::SecByteBlock bytes = keypair.EncodeSsh2File();
    batch.Add(ssh2, bytes.data(), bytes.size(), WholeFileOptions());
  }
}

}  // namespace

int KeypairGeneratorMain(int argc, char** /*argv*/) {
  _set_se_translator(TranslateStructuredException);
  std::set_new_handler(ThrowBadAlloc);

  if (argc != 1) {
    for (const char* line : kUsage) PrintLine(stdout, line);
    return 1;
  }

  try {
    NoCrtRandomScope random;
    if (!random.Error().empty()) {
      PrintLine(stderr, "ERROR: " + random.Error());
      return 1;
    }
    WholeFileBatch batch;
    std::optional<ConfigStore> store;
    MakeKeypair('A', store, batch);
    MakeKeypair('B', store, batch);
    batch.Commit();
  } catch (const std::exception& e) {
    PrintLine(stderr, std::string("ERROR: ") + e.what());
    return 1;
  } catch (...) {
    PrintLine(stderr, "ERROR: unrecognized exception caught");
    return 1;
  }
  return 0;
}

int main(int argc, char** argv) { return KeypairGeneratorMain(argc, argv); }

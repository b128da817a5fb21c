// ConfigStore: the configuration object with the server's persistent store: the
// server's registry key (values "Settings", "Keypair", "SignalingChanges"), the host
// keypair record, the server keypair file and the configuration-change signal.
// Every operation returns true on success; a failure keeps its text as the status and
// throws HalvernCfgException instead when the throw flag is set. A failure never
// changes the settings tree or the keypair record.
#pragma once

#include <cryptopp/cryptlib.h>
#include <cryptopp/secblock.h>

#include <string>

#include "VoRarEzu/scoped_handle.h"
#include "VoRarEzu/text/text.h"
#include "config/store/halvern_cfg.h"
#include "config/store/keypair_blocks.h"
#include "win/types.h"

class WholeFileBatch;

class ConfigStore : public HalvernCfg {
 public:
  // The largest "Keypair" value, and the keypair file's read limit.
  static constexpr size_t kKeypairBufferSize = 20480;
  static constexpr size_t kKeypairFileLimit = 40960;

  // The default tree, no key open, no keypair.
  explicit ConfigStore(bool throwOnError);
  // Closes the key when open; the keypair is wiped.
  ~ConfigStore() override;

  // Takes a copy of the record; the keypair is then defined. No failure.
  void SetKeypair(const KeypairBlocks& keypair);
  const KeypairBlocks& Keypair() const { return m_keypair; }
  bool KeypairUndefined() const { return m_keypairUndefined; }

  // The record: public blob, then private record, each with a big-endian 32-bit length;
  // "cannot encode undefined keypair data" while no keypair is defined.
  bool EncodeKeypair(CryptoPP::BufferedTransformation& out);
  // Reads a record that uses up the input ("unexpected end of packet", "input
  // configuration data is partially corrupted"); on failure the old record stays.
  bool DecodeKeypair(CryptoPP::BufferedTransformation& in);

  // The record sealed under the UTF-8 passphrase, as Base64 in lines of 72 characters,
  // each ending in a line feed.
  bool KeypairToText(const WCHAR* passphrase, size_t passphraseLength, std::string& text);
  // The reverse; characters outside the Base64 alphabet are skipped. A wrong passphrase
  // or damaged text gives "Error decrypting keypair - invalid ciphertext or passphrase".
  bool TextToKeypair(const WCHAR* passphrase, size_t passphraseLength, const BYTE* text, size_t length);

  // Writes KeypairToText's text as the whole file, which is replaced when present; the
  // file gives access to the current user only (mode 0600) and is never written through
  // a link at its name. With a batch, the file is put in place when the batch is
  // committed.
  bool SaveKeypairToFile(const WCHAR* passphrase, size_t passphraseLength, const CodePageText& fileName,
                         WholeFileBatch* batch = nullptr);
  // Reads the file (up to 40,960 bytes) and hands it to TextToKeypair.
  bool LoadKeypairFromFile(const WCHAR* passphrase, size_t passphraseLength, const CodePageText& fileName);

  // Validate, then the stream as "Settings" (REG_BINARY); LoadSettingsFromRegistry reads
  // up to 512,000 bytes of it (a longer value fails with code 234) and runs Decode.
  bool SaveSettingsToRegistry();
  bool LoadSettingsFromRegistry();

  // The plain record as "Keypair"; a record over 20,480 bytes is refused with
  // "Encoded keypair length exceeds buffer size".
  bool SaveKeypairToRegistry();
  bool LoadKeypairFromRegistry();

  // "SignalingChanges" = 0xFF, then the change event is set when it exists; the event
  // is tried even when the key cannot be opened.
  bool SignalChanges();
  // "SignalingChanges" = 0x00.
  bool ResetChangeSignal();
  // pending = the stored byte is not 0; a missing value is a failure.
  bool QueryChangeSignal(bool& pending);

 protected:
  // Opens the server's key once (created when missing). A failure sets the status to
  // "Error creating Halvern registry key: " and the exception's text and, with the
  // throw flag, throws.
  bool OpenRegistryKey();
  // The failure convention for a Windows failure: `prefix` and the error text of `code`.
  bool FailWindows(const char16_t* prefix, DWORD code);

  ScopedRegistryKey m_key;
  KeypairBlocks m_keypair;
  bool m_keypairUndefined = true;

 private:
  // The encoded record into `record`: kRecordEncoded, kRecordFailed (EncodeKeypair
  // applied the convention) or kRecordTooLong (over 20,480 bytes; nothing reported yet).
  static constexpr int kRecordEncoded = 0;
  static constexpr int kRecordFailed = 1;
  static constexpr int kRecordTooLong = 2;
  int EncodeKeypairRecord(CryptoPP::SecByteBlock& record);
  // OpenRegistryKey without the convention: false with the status set.
  bool TryOpenRegistryKey();
  // One byte to "SignalingChanges"; the Windows status.
  LONG WriteSignalByte(BYTE value);
};

// The Windows error text of a code in UTF-16 ("Access is denied.", or "Error errorCode N
// received." for a code without a text).
WString WindowsErrorTextW(DWORD code);

// Password members: nodes whose value is kept only in stored form, either a CryptBlock
// envelope under the keys of a setting (reversible) or a 36-byte salted digest record
// (irreversible). The language sets them from plain text ("Set") or from the stored
// form in hexadecimal ("Crypt"); queries only ever give the stored form, which is as
// sensitive as the password itself. Plain text lives only in wiped buffers.
#pragma once

#include <cstdint>

#include "VoRarEzu/codec/codec_log.h"
#include "VoRarEzu/exceptions.h"
#include "evaluators/evaluator.h"
#include "evaluators/password_keys.h"

// "<class name>: <log messages joined by ', '>", or the log text alone without a name;
// narrow text in the ANSI code page.
class CryptBlockError : public TException {
 public:
  CryptBlockError(const char* className, CodecLog& log);
};

class IrreversiblePasswordError : public TException {
 public:
  IrreversiblePasswordError(const char* className, CodecLog& log);
};

class PasswordEvaluator : public Evaluator {
 public:
  explicit PasswordEvaluator(uint32_t codePage);
  // A fresh Evaluator base, the source's code page; the stored bytes are copied by the
  // derived class.
  PasswordEvaluator(const PasswordEvaluator& other) : Evaluator(), m_codePage(other.m_codePage) {}
  // Checks the code pages only; the derived class copies the stored bytes. The
  // Evaluator base is not assigned.
  PasswordEvaluator& operator=(const PasswordEvaluator& other);

  // Throws WException "PasswordEvaluator: unable to copy from object with different
  // code page" when the code pages differ.
  void CheckCodePageForCopy(const PasswordEvaluator& other) const;

  // "not set" when nothing is stored, else "set"; true.
  bool GetSummary(WString& out) override;
  // "SetDefaults", "Set <plaintext>" and "Crypt <ciphertext>"; throws EvaluationErr
  // (prefix "PasswordEvaluator: Input '<line>': ", the value of a "Set" line shown
  // as "********"). A failed line leaves the stored value as it was.
  void Process(const WString& instruction, RootEvaluator& root) override;
  // "?", "*", "%" and "Crypt"; throws EvaluationErr "Could not be interpreted".
  void Query(const WString& query, RootEvaluator& root, const WString& path, const WString& indent,
             ExpressionResult& result) override;

  // Stores a password given as plain bytes in the code page; throws the class's error
  // (CryptBlockError, IrreversiblePasswordError) and keeps the old value on failure.
  virtual void SetPlaintext(const uint8_t* bytes, uint32_t length) = 0;
  // Stores a value given in stored form; false, with the old value kept, when the
  // bytes are not a valid stored form.
  virtual bool SetCiphertext(const uint8_t* bytes, uint32_t length) = 0;
  virtual const uint8_t* CiphertextData() = 0;
  virtual uint32_t CiphertextSize() = 0;

  uint32_t CodePage() const { return m_codePage; }

 private:
  WString StoredHex();

  uint32_t m_codePage;
};

// The stored form is a CryptBlock envelope; whoever holds the keys can open it.
class ReversiblePasswordEvaluator : public PasswordEvaluator {
 public:
  explicit ReversiblePasswordEvaluator(uint32_t codePage) : PasswordEvaluator(codePage) {}
  ReversiblePasswordEvaluator(const ReversiblePasswordEvaluator& other);
  // Throws the code-page WException; otherwise copies the envelope.
  ReversiblePasswordEvaluator& operator=(const ReversiblePasswordEvaluator& other);

  WString& GetTypeName(WString& out) override;
  void SetDefaults(bool recursive) override;
  bool IsDefault() override;

  // Throws CryptBlockError "ReversiblePasswordEvaluator: ..." when a key setting is
  // unusable (the message names its value) or the envelope cannot be made.
  void SetPlaintext(const uint8_t* bytes, uint32_t length) override;
  // Empty bytes empty the node; others must open under the keys.
  bool SetCiphertext(const uint8_t* bytes, uint32_t length) override;
  const uint8_t* CiphertextData() override;
  uint32_t CiphertextSize() override;

  // Takes stored bytes as they are, neither checked nor opened (a settings record read
  // back); 0, or the failed size with the node left empty.
  uint32_t LoadStoredBytes(const uint8_t* bytes, uint32_t length) {
    m_block.ClearCrypt();
    const uint32_t failure = length != 0 ? m_block.Crypt().Assign(bytes, length) : 0;
    if (failure != 0) m_block.ClearCrypt();
    return failure;
  }
  // 0, or the failure value of the stored bytes (after a copy, for instance).
  uint32_t StoredFailure() const { return m_block.Crypt().af_; }

  // The settings of the two keys, in the order the envelope asks for them.
  virtual PasswordKeyId CipherKeySetting() const = 0;
  virtual PasswordKeyId MacKeySetting() const = 0;

 private:
  SettingKeyedCryptBlock m_block;
};

// The stored form is 36 bytes: a 16-byte salt and HMAC-SHA1(key, HMAC-SHA1(salt,
// password)); the password cannot be derived back from it.
class IrreversiblePasswordEvaluator : public PasswordEvaluator {
 public:
  explicit IrreversiblePasswordEvaluator(uint32_t codePage) : PasswordEvaluator(codePage) {}
  IrreversiblePasswordEvaluator(const IrreversiblePasswordEvaluator& other);
  IrreversiblePasswordEvaluator& operator=(const IrreversiblePasswordEvaluator& other);

  WString& GetTypeName(WString& out) override;
  void SetDefaults(bool recursive) override;
  bool IsDefault() override;

  // Throws IrreversiblePasswordError "IrreversiblePasswordEvaluator: ..." when the key
  // setting is unusable, memory or the random source fails.
  void SetPlaintext(const uint8_t* bytes, uint32_t length) override;
  // Takes 0 or 36 bytes as they are; false for any other length.
  bool SetCiphertext(const uint8_t* bytes, uint32_t length) override;
  const uint8_t* CiphertextData() override;
  uint32_t CiphertextSize() override;

  // The setting of the outer digest's key.
  virtual PasswordKeyId MacKeySetting() const = 0;

 private:
  SettingKeyedPasswordHash m_hash;
};

// The proxy password of a proxy profile (UTF-8).
class ProxyPasswordEvaluator : public ReversiblePasswordEvaluator {
 public:
  ProxyPasswordEvaluator() : ReversiblePasswordEvaluator(kCodePageUtf8) {}
  PasswordKeyId CipherKeySetting() const override { return PasswordKeyId::kProxyCipher; }
  PasswordKeyId MacKeySetting() const override { return PasswordKeyId::kProxyMac; }
};

// The password of a mapped share (UTF-8).
class SharePasswordEvaluator : public ReversiblePasswordEvaluator {
 public:
  SharePasswordEvaluator() : ReversiblePasswordEvaluator(kCodePageUtf8) {}
  PasswordKeyId CipherKeySetting() const override { return PasswordKeyId::kShareCipher; }
  PasswordKeyId MacKeySetting() const override { return PasswordKeyId::kShareMac; }
};

// The password of a virtual account (UTF-8).
class VirtAccountPasswordEvaluator : public IrreversiblePasswordEvaluator {
 public:
  VirtAccountPasswordEvaluator() : IrreversiblePasswordEvaluator(kCodePageUtf8) {}
  PasswordKeyId MacKeySetting() const override { return PasswordKeyId::kVirtAccountMac; }
};

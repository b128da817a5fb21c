// ClientKeys: the client public keys of one group or account entry, in the order they
// were added (never sorted; a key's number is its position). Two keys are the same key
// when their public-key blobs are equal; Add and Import never let a second copy in.
// Instructions "Add <hex>", "Import <file>", "Erase [<nr|search>]", "Clear",
// "SetDefaults"; queries "?", "*", "%", "Info [<nr|search>]". Every error is
// EvaluationErr "ClientKeys: Input '<line>': <message>".
#pragma once

#include <cstdint>
#include <vector>

#include <cryptopp/secblock.h>

#include "evaluators/client_key_list.h"
#include "keys/client_public_key.h"

class ParseContext;

class ClientKeys : public ClientKeyList {
 public:
  ClientKeys();
  // Only the key records are copied; the copy's editor starts reset.
  ClientKeys(const ClientKeys& other);
  // The key records; this object's editor is reset, never taken from the source.
  ClientKeys& operator=(const ClientKeys& other);
  ~ClientKeys() override;

  // "client public keys".
  WString& GetTypeName(WString& out) override;
  // "1 key", else the count and " keys"; true.
  bool GetSummary(WString& out) override;
  // Removes every key.
  void SetDefaults(bool recursive) override;
  // No keys.
  bool IsDefault() override;
  void Process(const WString& instruction, RootEvaluator& root) override;
  // `indent` is the line prefix of the "*" and "%" answers; "%" begins with
  // "SetDefaults" only under an empty prefix.
  void Query(const WString& query, RootEvaluator& root, const WString& path, const WString& indent,
             ExpressionResult& result) override;

  // One column "Public keys imported" under a non-empty path.
  void DescribeColumns(std::vector<WString>& paths, std::vector<WString>& headers, const WString& prefix,
                       const WString& caption) override;
  // The summary.
  void GetColumnText(WString& result, const WString& path) override;

  // Position of the first key with this blob, or -1.
  int32_t FindKey(const CryptoPP::SecByteBlock& blob) const;

  uint32_t Count() const { return static_cast<uint32_t>(m_keys.size()); }
  const ClientPublicKey& KeyAt(uint32_t index) const { return m_keys.at(index); }
  // Appends a copy (no identity test).
  void Append(const ClientPublicKey& key) { m_keys.push_back(key); }

  // The editor's view of the list.
  uint32_t KeyCount() const override { return Count(); }
  KeyFacts DescribeKey(uint32_t index) const override;
  void RemoveKeyAt(uint32_t index) override;
  void SetKeyComment(uint32_t index, const Utf8Text& comment) override;
  ImportResult ImportFirstKey(const CodePageText& fileName) override;

 private:
  void Add(ParseContext& context);
  void Import(ParseContext& context);
  void Erase(ParseContext& context);
  WString Info(ParseContext& context) const;
  // The "Add" line of every key, each after `indent`.
  WString AddLines(const WString& indent) const;

  std::vector<ClientPublicKey> m_keys;
};

// Same length and bytes.
bool ClientKeyBlobEquals(const CryptoPP::SecByteBlock& a, const CryptoPP::SecByteBlock& b);

// The key matches when the lowered search text contains its lowered non-empty comment,
// its lowered algorithm name or its MD5 fingerprint (CharLowerBuffW). An empty search
// text matches nothing; an empty comment never matches by itself.
bool ClientKeyMatches(const WString& search, const ClientPublicKey& key);

// Replaces the comment of the key's record (the old comment's bytes are zeroed first).
inline void SetClientKeyComment(ClientPublicKey& key, const Utf8Text& comment) { key.SetComment(comment); }

// HalvernCfg: the server's configuration object. It owns one complete settings tree,
// serves the instruction and query language on it, and keeps the text of its last
// failure. Every operation reports success as a boolean; built with the throw flag,
// a failure also throws HalvernCfgException carrying the status text.
#pragma once

#include <cryptopp/cryptlib.h>

#include <string>

#include "VoRarEzu/exceptions.h"
#include "VoRarEzu/text/text.h"
#include "config/sections/list_editor_pane.h"
#include "config/sections/settings_root.h"
#include "evaluators/root_evaluator.h"
#include "win/types.h"

// The configuration object's failure: its message is the status text; what() is the
// same text in the ANSI code page.
class HalvernCfgException : public CUnicodeException {
 public:
  explicit HalvernCfgException(const WString& message) : CUnicodeException(message) {}
};

// Builds the settings tree before the language object that keeps a reference to it.
struct SettingsRootHolder {
  SettingsRoot m_root;
};

class Group;
class Account;
class Binding;
class ProxyProfile;

class HalvernCfg : private SettingsRootHolder, public RootEvaluator {
 public:
  // The default tree; status "The operation completed successfully".
  explicit HalvernCfg(bool throwOnError);
  HalvernCfg(const HalvernCfg&) = delete;
  HalvernCfg& operator=(const HalvernCfg&) = delete;
  virtual ~HalvernCfg() = default;

  SettingsRoot& Root() { return m_root; }
  const SettingsRoot& Root() const { return m_root; }
  const WString& Status() const { return m_status; }
  bool ThrowsOnError() const { return m_throwOnError; }
  ListEditorPane& Pane() { return m_pane; }

  // The settings stream of the current version, then the end of the message; "Error
  // encoding ..." texts, and nothing else checked. Failed output is to be discarded.
  bool Encode(CryptoPP::BufferedTransformation& out);
  // Reads a stream of any version up to the current one into a fresh tree, checks it with
  // Validate and only then takes it; on failure the tree stays as it was. Entries that
  // their lists refuse are dropped with a line in the pane's messages.
  bool Decode(CryptoPP::BufferedTransformation& in);
  // EncodeForSaving, then the stream as the whole file (mode 0600, current user only, no
  // link followed); a short write fails with the WriteFile text of code 112. A refused
  // tree leaves the file as it was.
  bool SaveToFile(const CodePageText& fileName);
  // Up to 512,000 bytes of the file, then Decode.
  bool LoadFromFile(const CodePageText& fileName);

  // Everything saving runs, into `bytes`: ValidateForSaving, the stream (the encoder's
  // texts), "Encoded settings length exceeds buffer size" above 512,000 bytes, then the
  // stream decoded again into a fresh tree that must load as it is (no entry dropped)
  // and pass ValidateForSaving. False with the failure's text in `failure`; nothing
  // else is changed.
  static bool EncodeForSaving(SettingsRoot& root, std::string& bytes, WString& failure);

  // The checks of a whole tree, of one group entry and of one account entry; the first
  // failed check throws HalvernCfgException with its text. A rule naming a proxy
  // profile the tree lacks is refused with the check's text, then ": profile "<name>"
  // in <list> "<entry>", <rule list>".
  static void Validate(SettingsRoot& root);
  // With `forSaving` also what only saving refuses, as loading still takes older
  // settings: a share without a remote directory, a virtual account whose virtual
  // group does not exist.
  static void ValidateGroup(Group& group, SettingsRoot& root, bool forSaving = false);
  static void ValidateAccount(Account& account, SettingsRoot& root, bool forSaving = false);
  // Validate with every check saving adds: no key exchange method, no Windows group
  // entry (the encoder's text), and the group and account checks for saving.
  static void ValidateForSaving(SettingsRoot& root);
  // The checks Validate runs on every binding, and on every proxy profile: its name
  // (all names are checked before the first profile's validity), then its IsValid.
  static void ValidateBinding(const Binding& binding);
  static void ValidateProxyProfileName(const ProxyProfile& profile);
  static void ValidateProxyProfile(ProxyProfile& profile);

  // The largest settings stream that is read or written.
  static constexpr size_t kSettingsBufferSize = 512000;

 protected:
  static void ValidateTree(SettingsRoot& root, bool forSaving);
  // A virtual group of that name (A-Z folded, as the list sorts them).
  static bool HasVirtualGroup(const SettingsRoot& root, const WString& name);
  // The failure convention: the status becomes `text`; then HalvernCfgException with it
  // when the throw flag is set, else false.
  bool Fail(const WString& text);
  // The text of what a codec or crypto body threw: a CUnicodeException's message, a
  // TException's UTF-16 text, another standard exception's what() read as UTF-8, else
  // `fixedText`. Call only inside a catch block.
  static WString CaughtText(const char16_t* fixedText);

  ListEditorPane m_pane;
  bool m_throwOnError;
  WString m_status;
};

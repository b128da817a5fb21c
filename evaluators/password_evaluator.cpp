/*
 * Implements password members that store only ciphertext. Process accepts "Set" with a plaintext
 * string, converted to bytes in the evaluator's code page and passed to SetPlaintext, or "Crypt"
 * with hex text passed to SetCiphertext. Query returns help, the stored bytes as hex, or a "Crypt"
 * script line. The reversible variant keeps a block encrypted with cipher and MAC keys, and the
 * irreversible one keeps a keyed hash record. Keys are loaded for a single operation and forgotten
 * after it, and SetPlaintext in both variants restores the previous stored bytes when it fails.
 */
#include "evaluators/password_evaluator.h"

#include <string>

#include "VoRarEzu/crypto/wipe.h"
#include "VoRarEzu/text/hex_text.h"
#include "VoRarEzu/text/text_convert.h"
#include "evaluators/evaluation_err.h"
#include "evaluators/expression_result.h"
#include "evaluators/hex_input.h"
#include "evaluators/parse_context.h"
#include "evaluators/root_evaluator.h"
#include "win/kernel.h"

namespace {

const WCHAR kName[] = u"PasswordEvaluator";

const WCHAR kHelp[] =
    u"Instructions:\r\n"
    u"  Set <plaintext>, plaintext = the password to set\r\n"
    u"  Crypt <ciphertext>, ciphertext = the ciphertext to set\r\n"
    u"Queries:\r\n"
    u"  Crypt - retrieves the password in ciphertext\r\n";

// The class name and ": " come first, followed by the log's messages joined by ", ", in the active
// ANSI code page.
CodePageText ErrorText(const char* className, CodecLog& log) {
  NoCrtString messages = log.FormatAll(", ");
  std::string text;
  if (className != nullptr && *className != 0) text = std::string(className) + ": ";
  if (!messages.af_) text.append(messages.c_str(), messages.size());
  return CodePageText(text.data(), text.size(), GetACP());
}

// A byte buffer released through the wiping hook.
struct WipedBytes {
  // The hook is set at construction, so every release of the buffer goes through WipeWithRandom.
  WipedBytes() { bytes.SetFreeHook(WipeWithRandom); }
  const uint8_t* Data() const { return bytes.af_ ? nullptr : bytes.data(); }
  uint32_t Size() const { return bytes.af_ ? 0 : bytes.Size(); }
  datavect<uint8_t> bytes;
};

// The value of a "Set" or "Crypt" line, which must be a string.
void RequireString(const ParseContext& context) {
  if (context.Result().m_type != ExpressionResult::kString) context.RaiseError(u"Invalid argument type");
}

}  // namespace

CryptBlockError::CryptBlockError(const char* className, CodecLog& log) : TException(ErrorText(className, log)) {}

IrreversiblePasswordError::IrreversiblePasswordError(const char* className, CodecLog& log)
    : TException(ErrorText(className, log)) {}

// ---- PasswordEvaluator ----

PasswordEvaluator::PasswordEvaluator(uint32_t codePage) : m_codePage(codePage) {}

PasswordEvaluator& PasswordEvaluator::operator=(const PasswordEvaluator& other) {
  // Only the code pages are compared; each derived operator= copies its own stored bytes after
  // this check passes.
  CheckCodePageForCopy(other);
  return *this;
}

void PasswordEvaluator::CheckCodePageForCopy(const PasswordEvaluator& other) const {
  if (other.m_codePage != m_codePage)
    throw WException(Utf16Text(u"PasswordEvaluator: unable to copy from object with different code page"));
}

bool PasswordEvaluator::GetSummary(WString& out) {
  out = IsDefault() ? u"not set" : u"set";
  return true;
}

WString PasswordEvaluator::StoredHex() {
  const uint32_t size = CiphertextSize();
  // An empty store answers "", so the script line becomes Crypt "".
  return size ? HexEncodeBytes(CiphertextData(), size) : WString();
}

void PasswordEvaluator::Process(const WString& instruction, RootEvaluator& root) {
  // Until its verb is known, any part of the line may be the password.
  ParseContext context(instruction, root, kName, 0);
  // Only blank and tab split the verb, so the whole value stays in the rest.
  context.SplitVerb(u" \t");
  const WString& verb = context.Verb();
  if (verb == u"SetDefaults") {
    SetDefaults(true);
    return;
  }
  if (verb != u"Set" && verb != u"Crypt") context.RaiseError(u"Could not be interpreted");
  // For "Set x" the mask starts at unit 4, past "Set" and its blank. A bare verb with no separator
  // masks from its end.
  context.MaskFrom(verb.size() + (context.Separator() ? 1 : 0));
  if (verb == u"Set") {
    context.EvaluateArgument();
    RequireString(context);
    // The plain text is wiped from the result once it has been converted.
    WString& text = const_cast<WString&>(context.Result().m_text);
    WipedBytes plain;
    // A nonzero result of the conversion is reported as "Out of memory".
    const uint32_t failed = WideToBytes(text, plain.bytes, m_codePage);
    // The wipe comes before the failure check, so the plain text is erased on both paths.
    WipeWideString(text);
    if (failed) context.RaiseError(u"Out of memory");
    try {
      SetPlaintext(plain.Data(), plain.Size());
    } catch (const TException& error) {
      // The TException from SetPlaintext (CryptBlockError or IrreversiblePasswordError here) is
      // raised again as EvaluationErr with the masked line.
      context.RaiseError(error.WideText().Str());
    }
    return;
  }
  context.EvaluateArgument();
  RequireString(context);
  std::string ascii;
  // The hex digits are taken as ASCII bytes before decoding.
  WideToBytes(context.Result().m_text, ascii, kCodePageAscii);
  WipedBytes stored;
  if (HexDecodeInto(ascii, stored.bytes)) context.RaiseError(u"Out of memory");
  // SetCiphertext refuses bytes its variant cannot accept, and the stored bytes are not changed by
  // the refusal.
  if (!SetCiphertext(stored.Data(), stored.Size())) context.RaiseError(u"Ciphertext validation failed");
}

void PasswordEvaluator::Query(const WString& query, RootEvaluator& root, const WString&, const WString& indent,
                              ExpressionResult& result) {
  // None of the queries takes a value: a line that is none of them may hold the password.
  ParseContext context(query, root, kName, 0);
  result.Clear();
  result.m_type = ExpressionResult::kString;
  if (query == u"?") {
    result.m_text = kHelp;
  } else if (query == u"%" && IsDefault()) {
    result.m_text = indent.empty() ? u"SetDefaults\r\n" : u"";
  } else if (query == u"*" || query == u"%") {
    result.m_text = indent + u"Crypt \"" + StoredHex() + u"\"\r\n";
  } else if (query == u"Crypt") {
    result.m_text = StoredHex();
  } else {
    context.RaiseError(u"Could not be interpreted");
  }
}

// ---- ReversiblePasswordEvaluator ----

ReversiblePasswordEvaluator::ReversiblePasswordEvaluator(const ReversiblePasswordEvaluator& other)
    : PasswordEvaluator(other) {
  m_block.Assign(other.m_block);
}

ReversiblePasswordEvaluator& ReversiblePasswordEvaluator::operator=(const ReversiblePasswordEvaluator& other) {
  PasswordEvaluator::operator=(other);
  // The base assignment runs first, so a code page mismatch throws before the block is touched.
  if (this != &other) m_block.Assign(other.m_block);
  return *this;
}

WString& ReversiblePasswordEvaluator::GetTypeName(WString& out) { return out = u"password (reversible)"; }

void ReversiblePasswordEvaluator::SetDefaults(bool) {
  m_block.ClearCrypt();
  m_block.ClearPlain();
}

bool ReversiblePasswordEvaluator::IsDefault() { return m_block.IsEmpty(); }

void ReversiblePasswordEvaluator::SetPlaintext(const uint8_t* bytes, uint32_t length) {
  CodecLog log;
  // A copy of the current ciphertext is kept so that a failure can put it back.
  datavect<uint8_t> previous = m_block.Crypt();
  m_block.ClearPlain();
  bool ok = m_block.LoadKeys(CipherKeySetting(), MacKeySetting(), log);
  if (ok) {
    // An allocation failure is recorded in m_failure and in the log, and it stops the encryption.
    const uint32_t failed = m_block.Plain().Assign(bytes, length);
    if (failed) {
      m_block.m_failure = failed;
      log.AddError("Allocation failed");
      ok = false;
    }
  }
  if (ok) ok = m_block.SetCryptFromPlain(log);
  // The plain bytes and the keys are dropped on success and on failure alike.
  m_block.ClearPlain();
  m_block.ForgetKeys();
  if (!ok) {
    m_block.ClearCrypt();
    m_block.Crypt() = previous;
    throw CryptBlockError("ReversiblePasswordEvaluator", log);
  }
}

bool ReversiblePasswordEvaluator::SetCiphertext(const uint8_t* bytes, uint32_t length) {
  // An empty ciphertext clears the store without loading keys, which is what "Crypt \"\"" does.
  if (length == 0) {
    m_block.ClearCrypt();
    return true;
  }
  CodecLog log;
  // Verify needs the keys. A failed load returns false before the stored block is touched.
  if (!m_block.LoadKeys(CipherKeySetting(), MacKeySetting(), log)) return false;
  datavect<uint8_t> previous = m_block.Crypt();
  // Either a failed Assign or a failed Verify restores the previous ciphertext.
  bool ok = m_block.Crypt().Assign(bytes, length) == 0 && m_block.Verify();
  m_block.ForgetKeys();
  if (!ok) {
    m_block.ClearCrypt();
    m_block.Crypt() = previous;
  }
  return ok;
}

const uint8_t* ReversiblePasswordEvaluator::CiphertextData() { return m_block.Crypt().data(); }

uint32_t ReversiblePasswordEvaluator::CiphertextSize() { return m_block.Crypt().af_ ? 0 : m_block.Crypt().Size(); }

// ---- IrreversiblePasswordEvaluator ----

IrreversiblePasswordEvaluator::IrreversiblePasswordEvaluator(const IrreversiblePasswordEvaluator& other)
    : PasswordEvaluator(other) {
  m_hash.Value() = other.m_hash.Value();
}

IrreversiblePasswordEvaluator& IrreversiblePasswordEvaluator::operator=(const IrreversiblePasswordEvaluator& other) {
  PasswordEvaluator::operator=(other);
  if (this != &other) m_hash.Value() = other.m_hash.Value();
  return *this;
}

WString& IrreversiblePasswordEvaluator::GetTypeName(WString& out) { return out = u"password (irreversible)"; }

void IrreversiblePasswordEvaluator::SetDefaults(bool) { m_hash.Value().Resize(0); }

// The default is an empty hash record.
bool IrreversiblePasswordEvaluator::IsDefault() { return CiphertextSize() == 0; }

void IrreversiblePasswordEvaluator::SetPlaintext(const uint8_t* bytes, uint32_t length) {
  CodecLog log;
  datavect<uint8_t> previous = m_hash.Value();
  // Compute runs only after LoadKey succeeds, and the key is forgotten in either case.
  bool ok = m_hash.LoadKey(MacKeySetting(), log) && m_hash.Compute(bytes, length, log);
  m_hash.ForgetKey();
  if (!ok) {
    m_hash.Value().Resize(0);
    // The previous hash is restored before the error carrying the log's messages is thrown.
    m_hash.Value() = previous;
    throw IrreversiblePasswordError("IrreversiblePasswordEvaluator", log);
  }
}

bool IrreversiblePasswordEvaluator::SetCiphertext(const uint8_t* bytes, uint32_t length) {
  // Only an empty value or exactly one hash record is accepted; any other length is refused before
  // the stored hash changes.
  if (length != 0 && length != PasswordHash::kRecordLength) return false;
  // Resize(0) runs first, so an empty value clears the hash. A failed Assign leaves the hash empty
  // and returns false.
  if (m_hash.Value().Resize(0) || (length && m_hash.Value().Assign(bytes, length))) return false;
  return true;
}

const uint8_t* IrreversiblePasswordEvaluator::CiphertextData() { return m_hash.Value().data(); }

uint32_t IrreversiblePasswordEvaluator::CiphertextSize() { return m_hash.Value().af_ ? 0 : m_hash.Value().Size(); }

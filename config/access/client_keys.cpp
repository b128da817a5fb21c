/*
 * Keeps one entry's client public keys in an ordered vector and works them through text
 * instructions and queries, and through the ClientKeyList interface used by the key editor.
 * Process splits off the verb and sends it to Add, Import, Erase or a clear. Query returns help,
 * the replayable "*" and "%" listings built by AddLines, or the Info report. Add, Import and
 * ImportFirstKey all test FindKey first, so no blob is stored twice. KeySelection picks keys for
 * Erase and Info: all of them, one by position, or those matching a search text.
 */
#include "config/access/client_keys.h"

#include <cryptopp/filters.h>
#include <cryptopp/hex.h>

#include <exception>
#include <string>

#include "VoRarEzu/date_time.h"
#include "VoRarEzu/exceptions.h"
#include "VoRarEzu/text/number_text.h"
#include "VoRarEzu/text/text.h"
#include "VoRarEzu/text/text_convert.h"
#include "evaluators/expression_result.h"
#include "evaluators/parse_context.h"
#include "keys/key_import.h"
#include "win/kernel.h"
#include "win/types.h"
#include "win/user_text.h"

namespace {

const WCHAR kName[] = u"ClientKeys";

const WCHAR kHelp[] =
    u"Instructions:\r\n"
    u"  Add <hex>, hex = complete hex-encoded client key info\r\n"
    u"  Import <filename> - import public key from file\r\n"
    u"  Erase <nr|searchString> - removes matching keys\r\n"
    u"  Clear - removes all keys\r\n"
    u"Queries:\r\n"
    u"  Info [<nr|searchString>] - lists info for all or matching keys\r\n";

WString FromAnsi(const char* text) {
  WString wide;
  // Reads the text in the process ANSI code page (GetACP), as std::exception::what() gives it.
  CodePageToWide(CodePageText(text, static_cast<size_t>(-1), GetACP()), wide);
  return wide;
}

// Each byte becomes one unit, which suits the ASCII hex, fingerprints and algorithm names passed
// here.
WString FromAscii(const std::string& text) { return WString(text.begin(), text.end()); }

WString Lowered(WString text) {
  // CharLowerBuffW lowers in place; an empty text is returned as is.
  if (!text.empty()) CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// The text in the language's units as 7-bit bytes.
std::string SevenBit(const WString& text) {
  std::string bytes;
  bytes.reserve(text.size());
  // Only the low 7 bits are kept, e.g. u'é' (0xE9) becomes 0x69 'i'; hex digits pass unchanged.
  for (WCHAR unit : text) bytes.push_back(static_cast<char>(unit & 0x7F));
  return bytes;
}

// The error message of an exception escaping a key operation.
WString ExceptionText(const std::exception& error) {
  // The library's own exceptions already carry wide text; any other exception's what() is read as
  // ANSI.
  if (const auto* own = dynamic_cast<const TException*>(&error)) return own->WideText().Str();
  return FromAnsi(error.what());
}

// Selects keys for Erase and Info from an evaluated argument.
class KeySelection {
 public:
  KeySelection(const ExpressionResult& argument, bool all) : m_argument(argument), m_all(all) {}
  bool Selects(uint32_t index, const ClientPublicKey& key) const {
    if (m_all) return true;
    // A number selects by position, e.g. 2 picks only the third key; a result that is neither
    // number nor string selects nothing.
    if (m_argument.m_type == ExpressionResult::kNumber) return m_argument.m_value == index;
    if (m_argument.m_type == ExpressionResult::kString) return ClientKeyMatches(m_argument.m_text, key);
    return false;
  }

 private:
  const ExpressionResult& m_argument;
  bool m_all;
};

// One import, every form allowed, no news wanted.
class AllFormsObserver : public KeyImportObserver {};

}  // namespace

bool ClientKeyBlobEquals(const CryptoPP::SecByteBlock& a, const CryptoPP::SecByteBlock& b) {
  // The size test comes first, so std::equal only reads b within its length; two empty blobs are
  // equal.
  return a.size() == b.size() && (a.size() == 0 || std::equal(a.begin(), a.end(), b.begin()));
}

bool ClientKeyMatches(const WString& search, const ClientPublicKey& key) {
  // The search text must contain the key's text, not the reverse: "ssh-rsa laptop" matches a key
  // commented "laptop" or one whose algorithm is "ssh-rsa".
  if (search.empty()) return false;
  const WString text = Lowered(search);
  WString comment;
  Utf8ToWide(key.GetComment(), comment);
  if (!comment.empty() && text.find(Lowered(comment)) != WString::npos) return true;
  if (text.find(Lowered(FromAscii(key.GetAlgorithmName().Str()))) != WString::npos) return true;
  return text.find(Lowered(FromAscii(key.GetMd5Fingerprint().Str()))) != WString::npos;
}

// The qualified call runs this class's ResetEditor without virtual dispatch.
ClientKeys::ClientKeys() { ClientKeys::ResetEditor(); }

// The base is default-constructed rather than copied, so no editor state comes from the source.
ClientKeys::ClientKeys(const ClientKeys& other) : ClientKeyList(), m_keys(other.m_keys) { ClientKeys::ResetEditor(); }

ClientKeys& ClientKeys::operator=(const ClientKeys& other) {
  // Self-assignment returns early, leaving the editor state as it was.
  if (this == &other) return *this;
  m_keys = other.m_keys;
  ResetEditor();
  return *this;
}

ClientKeys::~ClientKeys() = default;

WString& ClientKeys::GetTypeName(WString& out) { return out = u"client public keys"; }

bool ClientKeys::GetSummary(WString& out) {
  // Only exactly one key gets the singular, so an empty list reads "0 keys".
  out = m_keys.size() == 1 ? WString(u"1 key") : UIntToWideString(Count()) + u" keys";
  return true;
}

void ClientKeys::SetDefaults(bool) { m_keys.clear(); }

bool ClientKeys::IsDefault() { return m_keys.empty(); }

// A linear scan over the keys in insertion order, so the first equal blob wins.
int32_t ClientKeys::FindKey(const CryptoPP::SecByteBlock& blob) const {
  for (size_t i = 0; i < m_keys.size(); ++i)
    if (ClientKeyBlobEquals(m_keys[i].GetBlob(), blob)) return static_cast<int32_t>(i);
  return -1;
}

void ClientKeys::Process(const WString& instruction, RootEvaluator& root) {
  ParseContext context(instruction, root, kName);
  // The verb ends at the first space or tab; the remainder is the argument.
  context.SplitVerb(u" \t");
  const WString& verb = context.Verb();
  if (verb == u"Add") {
    Add(context);
  } else if (verb == u"Import") {
    Import(context);
  } else if (verb == u"Erase") {
    Erase(context);
  } else if (verb == u"Clear" || verb == u"SetDefaults") {
    // "SetDefaults" is accepted here so that the "%" listing can be replayed through Process.
    m_keys.clear();
  } else {
    context.RaiseError(u"Could not be interpreted");
  }
}

void ClientKeys::Add(ParseContext& context) {
  context.EvaluateArgument();
  const std::string hex = SevenBit(context.Result().m_text);
  ClientPublicKey key;
  try {
    std::string bytes;
    CryptoPP::StringSource source(hex, true, new CryptoPP::HexDecoder(new CryptoPP::StringSink(bytes)));
    // A decode or SetEncoded failure is caught below and reported with the exception's text.
    key.SetEncoded(CryptoPP::SecByteBlock(reinterpret_cast<const CryptoPP::byte*>(bytes.data()), bytes.size()));
  } catch (const std::exception& error) {
    context.RaiseError(ExceptionText(error));
  }
  // The duplicate test runs on the decoded blob, so two hex texts that decode to the same key
  // still count as equal.
  if (FindKey(key.GetBlob()) >= 0) context.RaiseError(u"An identical key is already in the list");
  m_keys.push_back(key);
}

void ClientKeys::Import(ParseContext& context) {
  context.EvaluateArgument();
  KeypairList imported;
  try {
    AllFormsObserver observer;
    // The evaluated file name is converted to the ANSI code page for the import.
    imported.ImportFile(CodePageText(context.Result().m_text, GetACP()), observer);
  } catch (const std::exception& error) {
    context.RaiseError(ExceptionText(error));
  }
  if (imported.Count() == 0) context.RaiseError(u"No keys imported");
  // Each key is checked against the list including keys appended earlier in this loop, so a file
  // holding the same key twice also trips the test.
  for (size_t i = 0; i < imported.Count(); ++i) {
    const ClientPublicKey& key = imported[i];
    if (FindKey(key.GetBlob()) >= 0)
      context.RaiseError(u"Key is already in the list - MD5: " + FromAscii(key.GetMd5Fingerprint().Str()));
    m_keys.push_back(key);
  }
}

ClientKeyList::KeyFacts ClientKeys::DescribeKey(uint32_t index) const {
  // at() throws std::out_of_range for a bad index.
  const ClientPublicKey& key = m_keys.at(index);
  KeyFacts facts;
  facts.algorithm = key.GetAlgorithmName().Str();
  facts.bits = key.GetKeySize();
  facts.md5 = key.GetMd5Fingerprint().Str();
  facts.bubbleBabble = key.GetBubbleBabble().Str();
  DateTimeToText(key.GetInsertTime(), facts.insertTime, 0);
  facts.comment = key.GetComment();
  return facts;
}

void ClientKeys::RemoveKeyAt(uint32_t index) {
  // An out-of-range index is ignored.
  if (index < m_keys.size()) m_keys.erase(m_keys.begin() + index);
}

void ClientKeys::SetKeyComment(uint32_t index, const Utf8Text& comment) {
  SetClientKeyComment(m_keys.at(index), comment);
}

// Only the first imported key is used; an empty import returns a default-constructed result, and
// the MD5 is filled in even when the key is already listed.
ClientKeyList::ImportResult ClientKeys::ImportFirstKey(const CodePageText& fileName) {
  KeypairList imported;
  AllFormsObserver observer;
  imported.ImportFile(fileName, observer);
  ImportResult result;
  if (imported.Count() == 0) return result;
  const ClientPublicKey& key = imported[0];
  result.md5 = key.GetMd5Fingerprint().Str();
  if (FindKey(key.GetBlob()) >= 0) {
    result.outcome = ImportOutcome::kAlreadyListed;
    return result;
  }
  m_keys.push_back(key);
  result.outcome = ImportOutcome::kAdded;
  return result;
}

void ClientKeys::Erase(ParseContext& context) {
  // Without an argument, every key is erased.
  const bool all = context.Rest().empty();
  if (!all) context.EvaluateArgument();
  const KeySelection selection(context.Result(), all);
  // A numeric argument removes at most one key, by position; an index past the end removes
  // nothing.
  if (!all && context.Result().m_type == ExpressionResult::kNumber) {
    if (context.Result().m_value < m_keys.size()) m_keys.erase(m_keys.begin() + context.Result().m_value);
    return;
  }
  // i advances only when nothing is erased, because erase shifts the next key into slot i; a
  // search can remove several keys.
  for (size_t i = 0; i < m_keys.size();) {
    if (selection.Selects(static_cast<uint32_t>(i), m_keys[i]))
      m_keys.erase(m_keys.begin() + static_cast<ptrdiff_t>(i));
    else
      ++i;
  }
}

WString ClientKeys::AddLines(const WString& indent) const {
  WString lines;
  // Each line re-adds its key as hex, so feeding the text back through Process rebuilds the list.
  for (const ClientPublicKey& key : m_keys) lines += indent + u"Add \"" + FromAscii(key.GetEncodedHex()) + u"\"\r\n";
  return lines;
}

WString ClientKeys::Info(ParseContext& context) const {
  // The empty case answers before any argument is evaluated.
  if (m_keys.empty()) return u"No keys";
  const bool all = context.Rest().empty();
  if (!all) context.EvaluateArgument();
  const KeySelection selection(context.Result(), all);
  WString text;
  // Numbers start at 0, the same positions Erase and KeySelection use.
  for (uint32_t i = 0; i < Count(); ++i) {
    const ClientPublicKey& key = m_keys[i];
    if (!selection.Selects(i, key)) continue;
    std::string when;
    DateTimeToText(key.GetInsertTime(), when, 0);
    WString comment;
    Utf8ToWide(key.GetComment(), comment);
    text += u"Key " + UIntToWideString(i) + u", Algorithm: " + FromAscii(key.GetAlgorithmName().Str()) + u", Size: " +
            UIntToWideString(key.GetKeySize()) + u"\r\n  MD5: " + FromAscii(key.GetMd5Fingerprint().Str()) +
            u"\r\n  B-B: " + FromAscii(key.GetBubbleBabble().Str()) + u"\r\n  Insert time: " + FromAscii(when) +
            u"\r\n  Comment: " + comment + u"\r\n";
  }
  return text;
}

void ClientKeys::Query(const WString& query, RootEvaluator& root, const WString&, const WString& indent,
                       ExpressionResult& result) {
  ParseContext context(query, root, kName);
  result.Clear();
  result.m_type = ExpressionResult::kString;
  if (query == u"?") {
    result.m_text = kHelp;
  } else if (query == u"%") {
    // "%" begins with SetDefaults only under an empty indent; "*" always begins with Clear, so
    // replaying it replaces the list.
    result.m_text = (indent.empty() ? WString(u"SetDefaults\r\n") : WString()) + AddLines(indent);
  } else if (query == u"*") {
    result.m_text = indent + u"Clear\r\n" + AddLines(indent);
  } else {
    context.SplitVerb(u" \t");
    // Any query other than "?", "%" or "*" must have "Info" as its verb.
    if (context.Verb() != u"Info") context.RaiseError(u"Could not be interpreted");
    result.m_text = Info(context);
  }
}

void ClientKeys::DescribeColumns(std::vector<WString>& paths, std::vector<WString>& headers, const WString& prefix,
                                 const WString&) {
  // An empty prefix adds no column.
  if (prefix.empty()) return;
  paths.push_back(prefix);
  headers.push_back(u"Public keys imported");
}

// The column shows the same text as GetSummary.
void ClientKeys::GetColumnText(WString& result, const WString&) { GetSummary(result); }

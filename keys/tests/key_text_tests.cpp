// SSH2 public-key files and the public-key text readers, judged by ssh-keygen.
#include "key_fixtures.h"
#include "keys/public_key_text.h"
#include "keys/ssh_public_key.h"
#include "testing/judges.h"

#include "SSH2/quassh/ssh_wire.h"

#include <cryptopp/queue.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <vector>

namespace key_text_tests {

using namespace keytest;

namespace {

// The suite makes DSA 1024, RSA 2048 and Ed25519 pairs once. The Ed25519 pair is used only where
// an unsupported algorithm must be refused.
class KeyText : public KeygenSuite {
 protected:
  static void SetUpTestSuite() {
    s_dsa = &MakeKey("dsa", "dsa", 1024, "dsa comment");
    s_rsa = &MakeKey("rsa", "rsa", 2048, "rsa-comment");
    s_ed = &MakeKey("ed", "ed25519", 0, "ed");
  }
  static inline const GeneratedKey* s_dsa;
  static inline const GeneratedKey* s_rsa;
  static inline const GeneratedKey* s_ed;
};

// Splits the text on LF only, so a CR stays at the end of its line. A final LF adds no empty line:
// "a\nb\n" gives {"a","b"}, while "a\n\nb" gives {"a","","b"}.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t lf = text.find('\n', pos);
    lines.push_back(text.substr(pos, lf - pos));
    // Once no LF is left, find returns npos, substr takes the rest of the text, and pos jumps to
    // the end.
    pos = lf == std::string::npos ? text.size() : lf + 1;
  }
  return lines;
}

// The blob ssh-keygen finds in an RFC 4716 file.
std::string KeygenImport(const TempDir& dir, const std::string& file) {
  // Every call overwrites import.txt in the same folder.
  WriteFile(dir.File("import.txt"), file);
  // ssh-keygen prints the one-line form; cut keeps its Base64 field and base64 -d yields the raw
  // blob. A file that ssh-keygen rejects gives empty output, which then fails the comparison.
  return Shell("ssh-keygen -i -m RFC4716 -f " + qtest::Quote(dir.File("import.txt")) + " | cut -d' ' -f2 | base64 -d");
}

// A syntactically valid "ssh-dss" blob of exactly `size` bytes (p only).
CryptoPP::SecByteBlock DssBlobOfSize(std::size_t size) {
  // The size is reduced by the 4-byte length and the 7 bytes of "ssh-dss", then by the 4-byte
  // length of p. For example, 108 gives a p of 93 bytes. The size must be at least 15.
  std::string p(size - 4 - 7 - 4, '\x5A');
  CryptoPP::ByteQueue q;
  SSH::PutCString(q, "ssh-dss");
  SSH::PutStdString(q, p);
  CryptoPP::SecByteBlock b(static_cast<std::size_t>(q.MaxRetrievable()));
  q.Get(b.data(), b.size());
  return b;
}

std::string Repeat(std::size_t n) {
  std::string s;
  // The alphabet repeats in a cycle, so Repeat(28) is "a" to "z" followed by "ab". It contains no
  // blank, quote or backslash that could affect folding.
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

}  // namespace

TEST_F(KeyText, WrittenFilesAreWhatSshKeygenReads) {
  for (const GeneratedKey* key : {s_dsa, s_rsa}) {
    std::string file = Str(WriteSsh2PublicKeyFile(key->blob, Utf8Text(key->comment.c_str())));
    EXPECT_EQ(file.find('\r'), std::string::npos);
    // The written file must contain LF line ends only, and ssh-keygen must read back the same
    // blob.
    EXPECT_EQ(KeygenImport(*s_dir, file), Str(key->blob)) << key->comment;

    std::vector<std::string> lines = Lines(file);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front(), "---- BEGIN SSH2 PUBLIC KEY ----");
    EXPECT_EQ(lines[1], "Comment: \"" + key->comment + "\"");
    EXPECT_EQ(lines.back(), "---- END SSH2 PUBLIC KEY ----");
    std::string body;
    // These comments are short, so there is one header line and the body runs from the third line
    // up to the end marker.
    for (std::size_t i = 2; i + 1 < lines.size(); ++i) body += lines[i] + "\n";
    // base64 -w 72 wraps at 72 columns and ends with a newline, which matches the body rebuilt
    // with "\n" after each line.
    EXPECT_EQ(body, Shell("cut -d' ' -f2 " + qtest::Quote(key->pubPath) + " | base64 -d | base64 -w 72"));

    // The key's own form is the same file.
    SshPublicKey own(key->blob, Utf8Text(key->comment.c_str()));
    // The key object's own encoder must give a file identical byte for byte.
    EXPECT_EQ(Str(own.EncodeSsh2File()), file);
  }
}

// A header line holds at most 72 characters. Longer ones are cut after 71 and given a trailing
// backslash. The comment is limited to 1022 characters, and control and non-ASCII characters are
// dropped. For 1500 characters, the kept 1022 plus 11 quote and label characters make 1033, which
// is 14 lines of 71 plus a last line of 39. An empty or all-control comment writes no header.
TEST_F(KeyText, CommentHeaderFolding) {
  struct Case {
    std::string comment;
    std::vector<std::size_t> headerLines;
    std::string kept;
  } cases[] = {
      {Repeat(61), {72}, Repeat(61)},     // "Comment: \"" + 61 + "\"" is 72: not folded
      {Repeat(62), {72, 2}, Repeat(62)},  // 73: 71 + backslash, then 2
      {Repeat(1500), {72, 72, 72, 72, 72, 72, 72, 72, 72, 72, 72, 72, 72, 72, 39}, Repeat(1022)},
      {"a\tb\nc\xC3\xA9"
       "d",
       {15},
       "abcd"},
      {"", {}, ""},
      {"\x01\x02\x1F", {}, ""},
  };
  for (const Case& c : cases) {
    std::string file = Str(WriteSsh2PublicKeyFile(s_rsa->blob, Utf8Text(c.comment.data(), c.comment.size())));
    std::vector<std::string> lines = Lines(file);
    for (std::size_t i = 0; i < c.headerLines.size(); ++i) {
      ASSERT_LT(i + 1, lines.size());
      EXPECT_EQ(lines[i + 1].size(), c.headerLines[i]) << c.comment.size() << " line " << i;
      bool last = i + 1 == c.headerLines.size();
      // Every header line except the last ends in a backslash.
      EXPECT_EQ(lines[i + 1].back() == '\\', !last) << c.comment.size() << " line " << i;
    }
    // The line after the header must be body text, since Base64 never contains a colon.
    std::string afterHeader = lines[c.headerLines.size() + 1];
    EXPECT_EQ(afterHeader.find(':'), std::string::npos) << "no further header line";
    EXPECT_EQ(KeygenImport(*s_dir, file), Str(s_rsa->blob)) << c.comment.size();

    PublicKeyWithComment back = ReadSsh2PublicKeyFile(Block(file));
    // The reader returns the comment as written, with its quotes; when no header was written the
    // comment is empty.
    EXPECT_EQ(back.m_comment.Str(), c.kept.empty() ? "" : "\"" + c.kept + "\"") << c.comment.size();
    EXPECT_EQ(Str(back.m_blob), Str(s_rsa->blob));
  }
}

// Base64 lines are 72 characters. A 108-byte blob gives 144 characters, exactly two lines with no
// empty line after them. A 109-byte blob gives 37 groups, or 148 characters, which makes 72, 72
// and 4.
TEST_F(KeyText, BodyLinesOf72) {
  struct Case {
    std::size_t blobSize;
    std::vector<std::size_t> lines;
  } cases[] = {
      {108, {72, 72}},  // 144 Base64 characters: no empty line
      {109, {72, 72, 4}},
      {54, {72}},
  };
  for (const Case& c : cases) {
    CryptoPP::SecByteBlock blob = DssBlobOfSize(c.blobSize);
    // An empty comment writes no header, so the only lines besides the body are the two markers.
    std::vector<std::string> lines = Lines(Str(WriteSsh2PublicKeyFile(blob, Utf8Text())));
    ASSERT_EQ(lines.size(), c.lines.size() + 2) << c.blobSize;
    for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(lines[i + 1].size(), c.lines[i]) << c.blobSize;
  }
  try {
    // A blob that does not parse as a key is refused while writing, with InvalidArgument.
    WriteSsh2PublicKeyFile(Block("not a key"), Utf8Text());
    ADD_FAILURE() << "no exception";
  } catch (const CryptoPP::InvalidArgument& e) {
    EXPECT_STREQ(e.what(), "invalid public key");
  }
}

TEST_F(KeyText, ReadsSshKeygenExportsAndVariants) {
  for (const GeneratedKey* key : {s_dsa, s_rsa}) {
    std::string exported = Shell("ssh-keygen -e -m RFC4716 -f " + qtest::Quote(key->pubPath));
    std::vector<std::string> lines = Lines(exported);
    ASSERT_GE(lines.size(), 3u);
    // ssh-keygen wraps at 70 characters; the reader accepts that width as well.
    EXPECT_EQ(lines[2].size(), 70u);  // its own line width
    PublicKeyWithComment read = ReadSsh2PublicKeyFile(Block(exported));
    EXPECT_EQ(Str(read.m_blob), Str(key->blob));
    std::string comment = lines[1].substr(std::string("Comment: ").size());
    EXPECT_EQ(read.m_comment.Str(), comment);
    EXPECT_EQ(comment.front(), '"');

    // CR LF line ends read the same.
    std::string crlf;
    // Rebuilds every line with CR LF; the blob and comment read back must match.
    for (const std::string& line : lines) crlf += line + "\r\n";
    PublicKeyWithComment fromCrlf = ReadSsh2PublicKeyFile(Block(crlf));
    EXPECT_EQ(Str(fromCrlf.m_blob), Str(key->blob));
    EXPECT_EQ(fromCrlf.m_comment.Str(), comment);
  }
}

TEST_F(KeyText, Ssh2HeadersAndFailures) {
  std::string body = Shell("cut -d' ' -f2 " + qtest::Quote(s_dsa->pubPath) + " | base64 -d | base64 -w 72");
  const std::string begin = "---- BEGIN SSH2 PUBLIC KEY ----";
  const std::string end = "---- END SSH2 PUBLIC KEY ----";
  {
    // Junk before the begin marker, text after it and unknown headers are skipped. Backslash
    // continuations are joined, even across a colon. Repeated Comment headers are concatenated,
    // and a colon with no blank after it still starts a header.
    std::string file = "junk before\n" + begin + " trailing\n" + "Subject: me\n" + "Comment: one\\\ntwo:\\\nthree\n" +
                       "Comment:four\n" + body + end + "\n";
    PublicKeyWithComment read = ReadSsh2PublicKeyFile(Block(file));
    EXPECT_EQ(read.m_comment.Str(), "onetwo:threefour");
    EXPECT_EQ(Str(read.m_blob), Str(s_dsa->blob));
  }
  struct Case {
    const char* name;
    std::string file;
    const char* error;
  } cases[] = {
      {"empty", "", "premature end of data"},
      {"no begin marker", body + end + "\n", "premature end of data"},
      {"no end marker", begin + "\n" + body, "premature end of data"},
      {"continuation at the end", begin + "\nComment: x\\\n", "premature end of data"},
      {"no body", begin + "\n" + end + "\n", "insufficient data for key blob"},
      {"not a key", begin + "\nAAAAB3NzaC1lZDI1NTE5AAAAIA==\n" + end + "\n", "unsupported public key algorithm"},
  };
  // A missing marker or a continuation with nothing after it ends as premature data. An empty body
  // is too short for a blob, and a body that decodes but is not a supported key is refused by
  // algorithm.
  for (const Case& c : cases) ExpectDataFormat([&] { ReadSsh2PublicKeyFile(Block(c.file)); }, c.error, c.name);
}

TEST_F(KeyText, OneLineKeys) {
  for (const GeneratedKey* key : {s_dsa, s_rsa}) {
    PublicKeyWithComment read = ReadOneLinePublicKey(Block(ReadFile(key->pubPath)));
    EXPECT_EQ(Str(read.m_blob), Str(key->blob));
    EXPECT_EQ(read.m_comment.Str(), key->comment);  // blanks inside stay
  }
  std::string line = ReadFile(s_rsa->pubPath);
  // The Base64 field starts after the 8 characters of "ssh-rsa " and ends at the next blank.
  std::string base64 = line.substr(8, line.find(' ', 8) - 8);
  struct Case {
    std::string text;
    const char* comment;
  } good[] = {
      {"ssh-rsa " + base64 + " word", "word"},
      {"ssh-rsa " + base64 + "  word", " word"},
      {"ssh-rsa\t" + base64 + "\tw x\r\nnext line", "w x"},
      {"ssh-rsa" + base64, ""},
      {"ssh-rsa " + base64 + " ", ""},
      {"ssh-dss " + base64 + " algorithm from the blob", "algorithm from the blob"},
  };
  // One blank or tab after the key is consumed, and a second blank stays in the comment. Reading
  // stops at CR or LF, and a missing separator still reads. The algorithm word only has to be
  // supported, because the blob itself decides the key type.
  for (const Case& c : good) {
    PublicKeyWithComment read = ReadOneLinePublicKey(Block(c.text));
    EXPECT_EQ(Str(read.m_blob), Str(s_rsa->blob)) << c.text.substr(0, 12);
    EXPECT_EQ(read.m_comment.Str(), c.comment);
  }
  struct Bad {
    std::string text;
    const char* error;
  } bad[] = {
      {ReadFile(s_ed->pubPath), "unsupported algorithm"}, {"ssh-rs", "premature end of data"},
      {"ssh-rsa\nAAAA", "premature end of data"},         {"ssh-rsa \t ", "invalid key blob encoding"},
      {"SSH-RSA " + base64, "unsupported algorithm"},     {"ssh-rsa AAAA", "insufficient data for key blob"},
  };
  // Ed25519 and "SSH-RSA" are unsupported, so the name is compared case-sensitively. A cut-off
  // name or a line break before the key runs out of data. Blanks alone are not valid Base64, and
  // "AAAA" decodes to too few bytes for a blob.
  for (const Bad& b : bad)
    ExpectDataFormat([&] { ReadOneLinePublicKey(Block(b.text)); }, b.error, b.text.substr(0, 12));
}

TEST_F(KeyText, HexKeys) {
  // The blob is written as uppercase hex in lines of 50 digits.
  std::string hex = Shell("cut -d' ' -f2 " + qtest::Quote(s_dsa->pubPath) + " | base64 -d | basenc --base16 -w 50");
  EXPECT_EQ(Str(ReadHexPublicKey(Block(hex))), Str(s_dsa->blob));
  std::string lower;
  // Lowercases the digits and turns each LF into CR, and then a final LF is added; the same blob
  // must still come back.
  for (char c : hex) lower += static_cast<char>(c == '\n' ? '\r' : std::tolower(static_cast<unsigned char>(c)));
  lower += "\n";
  EXPECT_EQ(Str(ReadHexPublicKey(Block(lower))), Str(s_dsa->blob));
  ExpectDataFormat([&] { ReadHexPublicKey(Block("")); }, "premature end of data", "empty");
  // Input with no hex digits reads as an empty blob and fails for lack of data.
  ExpectDataFormat([&] { ReadHexPublicKey(Block("zz\n")); }, "insufficient data for key blob", "no digits");
}

}  // namespace key_text_tests

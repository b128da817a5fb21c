// SSH-2 wire writers and readers.
#include "SSH2/quassh/ssh_wire.h"
#include "testing/hex.h"
#include "testing/judges.h"

#include "winplat/testing.h"

#include <cryptopp/queue.h>

#include <gtest/gtest.h>

#include <functional>

namespace wire_tests {

using qtest::Hex;
using qtest::Unhex;

namespace {

// Moves every byte out of the queue into a string sized by MaxRetrievable, so a test compares
// exactly what was written. The queue is empty afterwards.
std::string Drain(CryptoPP::ByteQueue& q) {
  std::string out(static_cast<std::size_t>(q.MaxRetrievable()), '\0');
  q.Get(reinterpret_cast<CryptoPP::byte*>(&out[0]), out.size());
  return out;
}

// Builds a new queue holding the given bytes, which serves as input for the readers under test.
CryptoPP::ByteQueue Queue(const std::string& bytes) {
  CryptoPP::ByteQueue q;
  q.Put(reinterpret_cast<const CryptoPP::byte*>(bytes.data()), bytes.size());
  return q;
}

// Encodes the value into a scratch queue and drains it, so cases compare the whole wire form,
// including its 4-byte length.
std::string MpintBytes(const CryptoPP::Integer& n) {
  CryptoPP::ByteQueue q;
  SSH::PutMpint(q, n);
  return Drain(q);
}

// Passes only if read throws CauseToDisconnect with reason 2, "unexpected end of packet" and
// language "en". A read that returns normally is recorded as a failure, and an exception of any
// other type escapes the test.
void ExpectShortRead(const std::function<void()>& read, const std::string& what) {
  try {
    read();
    ADD_FAILURE() << what << ": no exception";
  } catch (const SSH::CauseToDisconnect& e) {
    EXPECT_EQ(e.ReasonCode(), 2u) << what;
    EXPECT_EQ(e.Description(), "unexpected end of packet") << what;
    EXPECT_EQ(e.Language(), "en") << what;
    EXPECT_STREQ(e.what(), "SSH: cause to disconnect: unexpected end of packet") << what;
  }
}

}  // namespace

// Each case is checked in both directions: the encoding must equal the wire bytes, and decoding
// those bytes must give the value back and consume all of them. For example, 0x80 has its top bit
// set, so a 00 byte keeps it positive and the length is 2. 0x7f needs no such byte and has length
// 1, and zero is an empty string.
TEST(SshWire, MpintVectorsBothWays) {
  struct Case {
    const char* value;
    const char* wire;
  } cases[] = {
      {"0", "00000000"},
      {"0x80", "00000002 0080"},
      {"-1", "00000001 ff"},
      {"-1234", "00000002 fb2e"},
      {"0x9a378f9b2e332a7", "00000008 09a378f9b2e332a7"},
      {"-0xdeadbeef", "00000005 ff21524111"},
      {"0x7f", "00000001 7f"},
  };
  for (const Case& c : cases) {
    CryptoPP::Integer n(c.value);
    EXPECT_EQ(Hex(MpintBytes(n)), Hex(Unhex(c.wire))) << c.value;
    CryptoPP::ByteQueue q = Queue(Unhex(c.wire));
    // Starting at 99 shows that decoding zero really overwrites the target.
    CryptoPP::Integer back(99);
    SSH::GetMpint(q, back);
    EXPECT_EQ(back, n) << c.value;
    EXPECT_EQ(q.MaxRetrievable(), 0u) << c.value;
  }
}

// One python3 run prints a hex line per value, in order. The loop walks those lines with pos and
// eol, checking our encoding against paramiko's and reading paramiko's bytes back through
// GetMpint.
TEST(SshWire, MpintAgreesWithParamiko) {
  // Zero is left out: paramiko writes it as a one-byte string.
  const char* values[] = {
      "128", "-1", "-1234", "255", "-128", "-129", "65535", "123456789012345678901234567890", "-98765432109876543210"};
  std::string script = "import paramiko\nfor v in [";
  for (const char* v : values) script += std::string(v) + ",";
  script += "]:\n m = paramiko.Message(); m.add_mpint(v); print(m.asbytes().hex())\n";
  // The script goes inside single quotes on the shell line, so it must contain none itself.
  std::string out = qtest::Shell("/usr/bin/python3 -c '" + script + "'");
  std::size_t pos = 0;
  for (const char* v : values) {
    // A missing line means the script printed fewer lines than there are values, for instance
    // because it failed.
    std::size_t eol = out.find('\n', pos);
    ASSERT_NE(eol, std::string::npos) << v;
    std::string expected = out.substr(pos, eol - pos);
    pos = eol + 1;
    EXPECT_EQ(Hex(MpintBytes(CryptoPP::Integer(v))), expected) << v;
    CryptoPP::ByteQueue q = Queue(Unhex(expected));
    CryptoPP::Integer back;
    SSH::GetMpint(q, back);
    EXPECT_EQ(back, CryptoPP::Integer(v)) << v;
  }
}

// Reads are big-endian, so 00000001 00000002 as one 64-bit value is 1 * 2^32 + 2 = 4294967298.
// After that, 00 reads as false, ff as a byte and the last four bytes as one 32-bit value, which
// empties the queue.
TEST(SshWire, FixedSizeReads) {
  CryptoPP::ByteQueue q = Queue(Unhex("00000001 00000002 02 00 ff 01020304"));
  std::uint64_t u64 = 0;
  SSH::GetUInt64(q, u64);
  EXPECT_EQ(u64, 4294967298ull);
  bool b = false;
  SSH::GetBoolean(q, b);
  EXPECT_TRUE(b);  // 0x02 is true
  SSH::GetBoolean(q, b);
  EXPECT_FALSE(b);
  CryptoPP::byte byte = 0;
  SSH::GetByte(q, byte);
  EXPECT_EQ(byte, 0xff);
  std::uint32_t u32 = 0;
  SSH::GetUInt32(q, u32);
  EXPECT_EQ(u32, 0x01020304u);
  EXPECT_EQ(q.MaxRetrievable(), 0u);
}

// Booleans become 01 or 00 and integers are written big-endian. PutRaw adds no length, while each
// string form adds a 4-byte one. The embedded NUL in "a\0b" is kept with length 3, the empty
// string is just 00000000, and the secure string is 00000002 dead.
TEST(SshWire, WritersProduceRfcLayout) {
  CryptoPP::ByteQueue q;
  SSH::PutByte(q, 7);
  SSH::PutBoolean(q, true);
  SSH::PutBoolean(q, false);
  SSH::PutUInt32(q, 0x01020304);
  SSH::PutUInt64(q, 0x0102030405060708ull);
  SSH::PutRaw(q, "ab", 2);
  SSH::PutCString(q, "ssh-rsa");
  SSH::PutStdString(q, std::string("a\0b", 3));
  SSH::PutByteString(q, "");
  const CryptoPP::byte block[] = {0xde, 0xad};
  SSH::PutSecureString(q, CryptoPP::ConstByteArrayParameter(block, sizeof(block)));
  EXPECT_EQ(Hex(Drain(q)), Hex(Unhex("07 01 00 01020304 0102030405060708 6162"
                                     "00000007 7373682d727361 00000003 610062 00000000"
                                     "00000002 dead")));
}

// A part writes at most the count asked for: 2 gives "he", while 100 is cut to the 5 bytes
// available. Reading takes the length word and 3 bytes, leaving the trailing 7a.
TEST(SshWire, StreamStrings) {
  CryptoPP::ByteQueue source = Queue("hello");
  CryptoPP::ByteQueue out;
  SSH::PutStreamString(out, source);
  SSH::PutStreamStringPart(out, source, 2);
  SSH::PutStreamStringPart(out, source, 100);
  EXPECT_EQ(source.MaxRetrievable(), 5u);  // copied, not consumed
  EXPECT_EQ(Hex(Drain(out)), Hex(Unhex("00000005 68656c6c6f 00000002 6865 00000005 68656c6c6f")));

  CryptoPP::ByteQueue in = Queue(Unhex("00000003 616263 7a"));
  CryptoPP::ByteQueue target;
  SSH::GetStreamString(in, target);
  EXPECT_EQ(Drain(target), "abc");
  EXPECT_EQ(in.MaxRetrievable(), 1u);
}

// Each reader takes its length word and exactly that many bytes, so the next read starts on the
// next field. GetBytes reads raw, so its length is fetched separately with GetUInt32.
TEST(SshWire, StringReadersTakeExactlyTheString) {
  CryptoPP::ByteQueue q = Queue(Unhex("00000002 6869 00000000 00000001 41 00000002 0102"));
  std::string s;
  SSH::GetStdString(q, s);
  EXPECT_EQ(s, "hi");
  SSH::GetByteString(q, s);
  EXPECT_EQ(s, "");
  CryptoPP::SecByteBlock block;
  SSH::GetByteString(q, block);
  EXPECT_EQ(std::string(block.begin(), block.end()), "A");
  char raw[2] = {};
  SSH::GetBytes(q, raw, 0);  // nothing asked, nothing taken
  std::uint32_t length = 0;
  SSH::GetUInt32(q, length);
  SSH::GetBytes(q, raw, length);
  EXPECT_EQ(Hex(std::string(raw, 2)), "0102");
  EXPECT_EQ(q.MaxRetrievable(), 0u);
}

// Every case gives the reader fewer bytes than it needs: fixed-size fields cut short, a length
// word of only 3 bytes, strings shorter than their length, and a length of ffffffff followed by
// one byte.
TEST(SshWire, ShortInputThrowsCauseToDisconnect) {
  {
    // The length word says 5, 3 bytes follow: the 3 bytes stay.
    CryptoPP::ByteQueue q = Queue(Unhex("00000005 616263"));
    // The preset value shows that a failed read does not assign to the target.
    std::string s = "untouched";
    ExpectShortRead([&] { SSH::GetStdString(q, s); }, "GetStdString");
    EXPECT_EQ(q.MaxRetrievable(), 3u);
    EXPECT_EQ(s, "untouched");
  }
  struct Case {
    const char* name;
    const char* input;
    std::function<void(CryptoPP::ByteQueue&)> read;
  };
  const Case cases[] = {
      {"GetByte", "",
       [](CryptoPP::ByteQueue& q) {
         CryptoPP::byte b;
         SSH::GetByte(q, b);
       }},
      {"GetBoolean", "",
       [](CryptoPP::ByteQueue& q) {
         bool b;
         SSH::GetBoolean(q, b);
       }},
      {"GetUInt32", "010203",
       [](CryptoPP::ByteQueue& q) {
         std::uint32_t v;
         SSH::GetUInt32(q, v);
       }},
      {"GetUInt64", "01020304050607",
       [](CryptoPP::ByteQueue& q) {
         std::uint64_t v;
         SSH::GetUInt64(q, v);
       }},
      {"GetBytes", "0102",
       [](CryptoPP::ByteQueue& q) {
         char b[3];
         SSH::GetBytes(q, b, 3);
       }},
      {"GetByteString length", "000000",
       [](CryptoPP::ByteQueue& q) {
         std::string s;
         SSH::GetByteString(q, s);
       }},
      {"GetByteString block", "00000002 01",
       [](CryptoPP::ByteQueue& q) {
         CryptoPP::SecByteBlock s;
         SSH::GetByteString(q, s);
       }},
      {"GetMpint", "00000004 010203",
       [](CryptoPP::ByteQueue& q) {
         CryptoPP::Integer n;
         SSH::GetMpint(q, n);
       }},
      {"GetOid", "00000009 06",
       [](CryptoPP::ByteQueue& q) {
         CryptoPP::OID o;
         SSH::GetOid(q, o);
       }},
      {"GetStreamString", "ffffffff 00",
       [](CryptoPP::ByteQueue& q) {
         CryptoPP::ByteQueue t;
         SSH::GetStreamString(q, t);
       }},
      {"ExpectMessage", "", [](CryptoPP::ByteQueue& q) { SSH::ExpectMessage(q, 1); }},
  };
  // Each case gets a new queue, so what one read consumed cannot affect the next.
  for (const Case& c : cases) {
    CryptoPP::ByteQueue q = Queue(Unhex(c.input));
    ExpectShortRead([&] { c.read(q); }, c.name);
  }
}

// 0x14 is 20 and matches. The next byte, 0x15, is 21 rather than 94, so the read throws reason 2
// with both numbers in the text.
TEST(SshWire, ExpectMessage) {
  CryptoPP::ByteQueue q = Queue(Unhex("14 15 7a"));
  SSH::ExpectMessage(q, 20);
  try {
    SSH::ExpectMessage(q, 94);
    FAIL() << "no exception";
  } catch (const SSH::CauseToDisconnect& e) {
    EXPECT_EQ(e.ReasonCode(), 2u);
    EXPECT_EQ(e.Language(), "en");
    EXPECT_EQ(e.Description(), "unexpected message number 21, should be 94");
    EXPECT_STREQ(e.what(), "SSH: cause to disconnect: unexpected message number 21, should be 94");
  }
  EXPECT_EQ(q.MaxRetrievable(), 1u);  // the wrong byte was consumed
}

TEST(SshWire, ObjectIdentifiers) {
  // 1.2.840.113554.1.2.2, the Kerberos V5 mechanism of GSS-API (RFC 4462).
  CryptoPP::OID oid = CryptoPP::OID(1) + 2 + 840 + 113554 + 1 + 2 + 2;
  CryptoPP::ByteQueue q;
  SSH::PutOid(q, oid);
  std::string wire = Drain(q);
  // The DER form, tag 06, length 09 and 9 content bytes, is wrapped as an SSH string of length
  // 0x0b = 11.
  EXPECT_EQ(Hex(wire), Hex(Unhex("0000000b 06092a864886f712010202")));
  CryptoPP::ByteQueue in = Queue(wire);
  CryptoPP::OID back;
  SSH::GetOid(in, back);
  EXPECT_EQ(back, oid);

  // Bad DER throws BERDecodeErr rather than CauseToDisconnect. The cases are a wrong tag 05, a DER
  // length of 3 with no content, an empty string, and a tag with no length byte.
  const char* malformed[] = {"00000002 0500", "00000002 0603", "00000000", "00000001 06"};
  for (const char* m : malformed) {
    CryptoPP::ByteQueue bad = Queue(Unhex(m));
    CryptoPP::OID out;
    EXPECT_THROW(SSH::GetOid(bad, out), CryptoPP::BERDecodeErr) << m;
  }
}

// The UTF-16 list is written as UTF-8, with é as C3 A9 and € as E2 82 AC. That gives 11 + 5 + 1 +
// 3 = 20 = 0x14 bytes.
TEST(SshWire, BaseLibraryVectorsAndTexts) {
  winplat::testing::FreshMachine machine;
  CryptoPP::ByteQueue q;
  SSH::PutNameList(q, u"aes128-cbc,caf\u00e9,\u20ac");
  datavect<CryptoPP::byte> bytes;
  const CryptoPP::byte raw[] = {1, 2, 3};
  bytes.Assign(raw, sizeof(raw));
  SSH::PutDatavect(q, bytes);
  SSH::PutDatavect(q, datavect<CryptoPP::byte>());
  std::string wire = Drain(q);
  EXPECT_EQ(Hex(wire),
            Hex(Unhex("00000014") + "aes128-cbc,caf\xC3\xA9,\xE2\x82\xAC" + Unhex("00000003 010203 00000000")));

  CryptoPP::ByteQueue in = Queue(wire);
  WString names;
  SSH::GetUtf8String(in, names);
  EXPECT_TRUE(names == u"aes128-cbc,caf\u00e9,\u20ac");
  // Starting at size 7 shows the reads resize the target, down to 0 for the empty string.
  datavect<CryptoPP::byte> back(7);
  SSH::GetSecureString(in, back);
  ASSERT_EQ(back.Size(), 3u);
  EXPECT_EQ(back[2], 3);
  SSH::GetSecureString(in, back);
  EXPECT_EQ(back.Size(), 0u);

  // A claimed length of 4 with only 2 bytes present throws, and the 2 bytes stay in the queue.
  CryptoPP::ByteQueue shortInput = Queue(Unhex("00000004 0102"));
  ExpectShortRead([&] { SSH::GetSecureString(shortInput, back); }, "GetSecureString");
  EXPECT_EQ(shortInput.MaxRetrievable(), 2u);
  CryptoPP::ByteQueue shortText = Queue(Unhex("00000004 61"));
  ExpectShortRead([&] { SSH::GetUtf8String(shortText, names); }, "GetUtf8String");
}

}  // namespace wire_tests

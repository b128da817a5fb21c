// The cipher, MAC and compression stages, judged by python3-cryptography,
// Perl's Crypt::Twofish, RFC 2202 and Python's zlib.
#include "SSH2/quassh/transport/cipher_stage.h"
#include "SSH2/quassh/transport/compressor_stage.h"
#include "SSH2/quassh/transport/key_derivation.h"
#include "SSH2/quassh/transport/mac_stage.h"
#include "SSH2/quassh/transport/transport_state.h"
#include "engine_support.h"

#include <cryptopp/osrng.h>
#include <cryptopp/queue.h>
#include <cryptopp/sha.h>
#include <cryptopp/zlib.h>
#include <gtest/gtest.h>

namespace stage_tests {

using enginetest::Drain;
using enginetest::Put;
using enginetest::Thrown;
using qtest::Hex;
using qtest::Unhex;

namespace {

// Checks the transport's cipher, MAC and compression stages against outside references: a Python
// helper script, a Perl Twofish script, fixed HMAC vectors and Python's zlib. Exchange makes one
// random shared secret K, exchange hash H and session id and derives keys from them with
// SSH::DeriveKey. A stage configured from the exchange can therefore be compared with a reference
// given the derived key directly. Each stage is a Crypto++ filter whose output is redirected into
// a ByteQueue that the test drains after each Put. The reference tools run once per test with all
// cases, and their output lines are matched back in argument order.
std::string StageTool() { return qtest::PythonCommand("stage_tool.py") + " "; }
// The Perl script takes one key:iv:plaintext field per run and prints one hex line per run, which
// the known-answer test reads in order.
std::string Twofish() { return qtest::PerlCommand("twofish_cbc.pl") + " "; }

// Copies the block byte for byte, embedded zeros included, so it can be cut and hexed like any
// other string.
std::string Str(const CryptoPP::SecByteBlock& b) {
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// K, H and a session id of one key exchange, and the keys they give.
struct Exchange {
  CryptoPP::AutoSeededRandomPool rng;
  CryptoPP::SHA1 sha1;
  // A random 1020-bit integer drawn from rng; this only works because rng is declared, and so
  // constructed, before k.
  CryptoPP::Integer k{rng, 1020};
  CryptoPP::SecByteBlock h{20};
  CryptoPP::SecByteBlock sessionId{20};
  Exchange() {
    rng.GenerateBlock(h, h.size());
    rng.GenerateBlock(sessionId, sessionId.size());
  }
  std::string Key(char letter, std::size_t length) {
    // The derived block is trimmed to exactly length bytes; letter selects the key kind and
    // direction, as CipherKeyLetter, IvLetter and MacKeyLetter supply it.
    return Str(SSH::DeriveKey(sha1, k, h, sessionId, letter, length)).substr(0, length);
  }
  std::string Random(std::size_t length) {
    std::string bytes(length, '\0');
    rng.GenerateBlock(reinterpret_cast<CryptoPP::byte*>(bytes.data()), length);
    return bytes;
  }
};

// keyBytes and ivBytes are the key and IV lengths handed to the references, blockSize is what
// BlockSize must report, and twofish sends the run to the Perl script instead of the Python one.
struct CipherCase {
  const char* name;
  std::size_t keyBytes;
  std::size_t ivBytes;
  std::size_t blockSize;
  bool twofish;
};

// arcfour is a stream cipher with no IV and block size 1; the tests raise its packet block size to
// 8.
const CipherCase kCiphers[] = {
    {"aes256-cbc", 32, 16, 16, false},    {"aes128-cbc", 16, 16, 16, false}, {"blowfish-cbc", 16, 8, 8, false},
    {"3des-cbc", 24, 8, 8, false},        {"twofish-cbc", 32, 16, 16, true}, {"twofish256-cbc", 32, 16, 16, true},
    {"twofish128-cbc", 16, 16, 16, true}, {"arcfour", 16, 0, 1, false},      {"cast128-cbc", 16, 8, 8, false},
};

}  // namespace

TEST(CipherStage, SizesAndPassThroughWhenNone) {
  Exchange x;
  for (const CipherCase& c : kCiphers) {
    SSH::Cipher stage;
    stage.Configure(c.name, x.sha1, x.k, x.h, x.sessionId, SSH::kClientToServer, false);
    EXPECT_EQ(stage.BlockSize(), c.blockSize) << c.name;
    // PacketBlockSize is the larger of 8 and the cipher block, so the 8-byte and 1-byte ciphers
    // give 8 and the 16-byte ones give 16.
    EXPECT_EQ(stage.PacketBlockSize(), std::max<std::size_t>(8, c.blockSize)) << c.name;
  }
  CryptoPP::ByteQueue out;
  // A stage that is never configured passes bytes through untouched, like the "none" cipher.
  SSH::Cipher stage(new CryptoPP::Redirector(out));
  EXPECT_EQ(stage.BlockSize(), 1u);
  EXPECT_EQ(stage.PacketBlockSize(), 8u);
  Put(stage, "plain bytes", true);
  EXPECT_EQ(Drain(out), "plain bytes");
  // Back to "none" after a cipher.
  stage.Configure("aes128-cbc", x.sha1, x.k, x.h, x.sessionId, SSH::kClientToServer, false);
  stage.Configure("none", x.sha1, x.k, x.h, x.sessionId, SSH::kClientToServer, false);
  Put(stage, "again");
  EXPECT_EQ(Drain(out), "again");
  EXPECT_EQ(stage.PacketBlockSize(), 8u);
}

// Two puts in a row through an encrypting stage give the reference's one run
// over both; the decrypting stage of the same direction reverses them.
TEST(CipherStage, KnownAnswersOverTwoPuts) {
  Exchange x;
  std::string pythonArgs, twofishArgs;
  struct Run {
    const CipherCase* c;
    std::string first, second, ciphertext;
    std::uint32_t direction;
  };
  std::vector<Run> runs;
  for (const CipherCase& c : kCiphers) {
    for (std::uint32_t direction : {SSH::kClientToServer, SSH::kServerToClient}) {
      // Runs of two and three packet blocks keep each put a whole number of blocks, so the first
      // put alone yields exactly as many bytes as it took; for arcfour that is 16 and then 24
      // bytes.
      const std::size_t block = std::max<std::size_t>(c.blockSize, 8);
      Run run{&c, x.Random(2 * block), x.Random(3 * block), "", direction};
      CryptoPP::ByteQueue out;
      SSH::Cipher stage(new CryptoPP::Redirector(out));
      stage.Configure(c.name, x.sha1, x.k, x.h, x.sessionId, direction, false);
      Put(stage, run.first, true);
      run.ciphertext = Drain(out);
      EXPECT_EQ(run.ciphertext.size(), run.first.size()) << c.name;
      Put(stage, run.second, true);
      run.ciphertext += Drain(out);
      // The reference gets the key and IV derived from the same exchange with this direction's
      // letters; arcfour has no IV and sends an empty field.
      const std::string key = x.Key(SSH::CipherKeyLetter(direction), c.keyBytes);
      const std::string iv = c.ivBytes ? x.Key(SSH::IvLetter(direction), c.ivBytes) : "";
      // Fields are hex key, hex IV and hex of both puts joined, separated by colons; Python rows
      // also carry the cipher name in front.
      const std::string fields = Hex(key) + ":" + Hex(iv) + ":" + Hex(run.first + run.second);
      if (c.twofish) {
        twofishArgs += " " + fields;
      } else {
        pythonArgs += std::string(" ") + c.name + ":" + fields;
      }
      runs.push_back(run);
    }
  }
  // Each tool runs once over all its runs; the loop below keeps one read position per tool and
  // advances it one line per run.
  const std::string python = qtest::Shell(StageTool() + "encrypt" + pythonArgs);
  const std::string perl = qtest::Shell(Twofish() + twofishArgs);
  std::size_t atPython = 0, atPerl = 0;
  for (const Run& run : runs) {
    const std::string& lines = run.c->twofish ? perl : python;
    std::size_t& at = run.c->twofish ? atPerl : atPython;
    const std::size_t end = lines.find('\n', at);
    // Matching the reference's single pass over both puts shows that the stage carries CBC
    // chaining or the stream state from one put to the next.
    EXPECT_EQ(Hex(run.ciphertext), lines.substr(at, end - at)) << run.c->name << " direction " << run.direction;
    at = end + 1;

    CryptoPP::ByteQueue out;
    SSH::Cipher stage(new CryptoPP::Redirector(out));
    // A new stage for the same direction with decryption on receives the ciphertext split at the
    // same point and must return each put's plaintext separately.
    stage.Configure(run.c->name, x.sha1, x.k, x.h, x.sessionId, run.direction, true);
    Put(stage, run.ciphertext.substr(0, run.first.size()), true);
    EXPECT_EQ(Hex(Drain(out)), Hex(run.first)) << run.c->name;
    Put(stage, run.ciphertext.substr(run.first.size()), true);
    EXPECT_EQ(Hex(Drain(out)), Hex(run.second)) << run.c->name;
  }
}

TEST(MacStage, Rfc2202Vectors) {
  const std::string longKey(80, '\xaa');
  const std::string key25 = Unhex("0102030405060708090a0b0c0d0e0f10111213141516171819");
  struct Case {
    const char* name;
    std::string key;
    std::string data;
    const char* mac;
  } cases[] = {
      {"hmac-sha1", std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
      {"hmac-sha1", "Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {"hmac-sha1", std::string(20, '\xaa'), std::string(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {"hmac-sha1", key25, std::string(50, '\xcd'), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
      {"hmac-sha1", std::string(20, '\x0c'), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
      {"hmac-sha1-96", std::string(20, '\x0c'), "Test With Truncation", "4c1a03424b55e07fe7f27be1"},
      {"hmac-sha1", longKey, "Test Using Larger Than Block-Size Key - Hash Key First",
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {"hmac-sha1", longKey, "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
       "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
      {"hmac-md5", std::string(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
      {"hmac-md5", "Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
      {"hmac-md5", std::string(16, '\xaa'), std::string(50, '\xdd'), "56be34521d144c88dbb8c733f0e8b3f6"},
      {"hmac-md5", key25, std::string(50, '\xcd'), "697eaf0aca3a3aea3a75164746ffaa79"},
      {"hmac-md5", std::string(16, '\x0c'), "Test With Truncation", "56461ef2342edc00f9bab995690efd4c"},
      {"hmac-md5-96", std::string(16, '\x0c'), "Test With Truncation", "56461ef2342edc00f9bab995"},
      {"hmac-md5", longKey, "Test Using Larger Than Block-Size Key - Hash Key First",
       "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
      {"hmac-md5", longKey, "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
       "6f630fad67cda0ee1fb1f562db3aa53e"},
      {"none", "", "anything", ""},
  };
  for (const Case& c : cases) {
    const auto* key = reinterpret_cast<const CryptoPP::byte*>(c.key.data());
    CryptoPP::ByteQueue out;
    SSH::Mac outgoing(new CryptoPP::Redirector(out));
    outgoing.Install(c.name, key, c.key.size(), true);
    // DigestSize is half the hex length of the expected MAC: 20 for hmac-sha1, 16 for hmac-md5, 12
    // for the -96 forms and 0 for none.
    EXPECT_EQ(outgoing.DigestSize(), std::string(c.mac).size() / 2) << c.name;
    // In two puts, twice: each message end gives the MAC of that message.
    for (int round = 0; round < 2; ++round) {
      // Splitting at byte 5 checks that the MAC covers data spread over puts; the second round
      // checks that nothing carries over from the first message.
      Put(outgoing, c.data.substr(0, 5));
      Put(outgoing, c.data.substr(5), true);
      EXPECT_EQ(Hex(Drain(out)), c.mac) << c.name << " " << c.data;
    }

    // The incoming stage takes the MAC first, then the data, and checks exactly DigestSize bytes.
    SSH::Mac incoming;
    incoming.Install(c.name, key, c.key.size(), false);
    Put(incoming, Unhex(c.mac) + c.data, true);
    EXPECT_TRUE(incoming.Verified()) << c.name;
    // The incoming stage keeps nothing for retrieval; it only records whether the last message
    // verified.
    EXPECT_EQ(incoming.MaxRetrievable(), 0u);
    // With "none" the digest is empty, so there is no MAC byte to corrupt.
    if (incoming.DigestSize() != 0) {
      std::string bad = Unhex(c.mac) + c.data;
      // Flipping the low bit of the MAC's last byte must fail, and so must one extra trailing data
      // byte, since the MAC covers exactly the message.
      bad[incoming.DigestSize() - 1] ^= 1;
      Put(incoming, bad, true);
      EXPECT_FALSE(incoming.Verified()) << c.name;
      Put(incoming, Unhex(c.mac) + c.data + "x", true);
      EXPECT_FALSE(incoming.Verified()) << c.name;
    }
  }
}

TEST(MacStage, KeysFromTheExchange) {
  Exchange x;
  struct Case {
    const char* name;
    const char* software;
    const char* comments;
    // keyBytes is the MAC key length the stage must derive for that peer: 16 for the hmac-md5 rows
    // and for the hmac-sha1 rows with 2.2.0 and 2.1 peers, 20 for the other hmac-sha1 rows.
    std::size_t keyBytes;
  } cases[] = {
      {"hmac-sha1", "OpenSSH_9.2p1", "Debian-2", 20},    {"hmac-sha1", "2.2.0", "SSH Secure Shell", 16},
      {"hmac-sha1-96", "2.2.0", "SSH Secure Shell", 16}, {"hmac-sha1", "2.3.1", "SSH Secure Shell", 20},
      {"hmac-sha1", "2.1", "F-SECURE SSH", 16},          {"hmac-md5", "2.2.0", "SSH Secure Shell", 16},
      {"hmac-md5-96", "OpenSSH_9.2p1", "", 16},
  };
  for (const Case& c : cases) {
    const SSH::VersionInfo peer("2.0", c.software, c.comments, "");
    for (std::uint32_t direction : {SSH::kClientToServer, SSH::kServerToClient}) {
      CryptoPP::ByteQueue configured, installed;
      SSH::Mac a(new CryptoPP::Redirector(configured)), b(new CryptoPP::Redirector(installed));
      // Configure derives the key from the exchange and the peer version, while Install receives
      // the expected key directly; both must then give the same MAC of "packet".
      a.Configure(c.name, x.sha1, x.k, x.h, x.sessionId, direction, true, peer);
      const std::string key = x.Key(SSH::MacKeyLetter(direction), c.keyBytes);
      b.Install(c.name, reinterpret_cast<const CryptoPP::byte*>(key.data()), key.size(), true);
      Put(a, "packet", true);
      Put(b, "packet", true);
      EXPECT_EQ(Hex(Drain(configured)), Hex(Drain(installed))) << c.name << " " << c.software << " " << c.comments;
    }
  }

  // A new stage swallows everything and verifies every message.
  CryptoPP::ByteQueue out;
  SSH::Mac fresh(new CryptoPP::Redirector(out));
  EXPECT_EQ(fresh.DigestSize(), 0u);
  Put(fresh, "data", true);
  EXPECT_EQ(out.MaxRetrievable(), 0u);
  EXPECT_TRUE(fresh.Verified());
}

TEST(CompressorStage, LevelsAndPythonZlib) {
  std::string text;
  // 400 varied lines make input large enough that levels 4 and 9 compress it differently, which is
  // checked after the loop.
  for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i * i % 97) + " of a packet payload\n";
  // The stage ignores the message end; a plain compressor would end its stream there.
  auto compressed = [&](CryptoPP::BufferedTransformation& stage, CryptoPP::BufferedTransformation& out,
                        bool messageEnd) {
    Put(stage, text, messageEnd);
    stage.Flush(true);
    return Drain(out);
  };
  auto reference = [&](unsigned int level) {
    CryptoPP::ByteQueue out;
    // The reference gets no message end, so, like the stage, it emits only what the hard Flush in
    // compressed forces out.
    CryptoPP::ZlibCompressor z(new CryptoPP::Redirector(out), level, 14, true);
    return compressed(z, out, false);
  };
  struct Case {
    int level;
    unsigned int deflateLevel;
  } cases[] = {{-1, 4}, {-7, 4}, {9, 9}, {1, 1}};
  for (const Case& c : cases) {
    CryptoPP::ByteQueue out;
    SSH::Compressor stage(new CryptoPP::Redirector(out), c.level);
    stage.Configure("zlib", true);
    EXPECT_EQ(Hex(compressed(stage, out, true)), Hex(reference(c.deflateLevel))) << c.level;
  }
  EXPECT_NE(reference(4), reference(9));

  // Our stream, flushed after each message, decodes message by message in Python.
  const std::string messages[] = {"first message", text, std::string(3000, 'z'), "last"};
  CryptoPP::ByteQueue out;
  SSH::Compressor deflating(new CryptoPP::Redirector(out), -1);
  deflating.Configure("zlib", true);
  std::string chunks, plain;
  for (const std::string& m : messages) {
    Put(deflating, m, true);
    deflating.Flush(true);
    const std::string chunk = Drain(out);
    if (chunks.empty()) {
      // Only the first chunk carries the stream header; later chunks continue the same stream.
      EXPECT_EQ(Hex(chunk.substr(0, 1)), "68");
    }
    // Chunks and plaintexts are colon-separated hex, so the Python tool can inflate each chunk in
    // turn and print the plaintexts joined the same way.
    chunks += (chunks.empty() ? "" : ":") + Hex(chunk);
    plain += (plain.empty() ? "" : ":") + Hex(m);
  }
  EXPECT_EQ(qtest::Shell(StageTool() + "inflate " + chunks), plain + "\n");

  // Python's stream, a sync flush per message, decodes message by message here.
  const std::string pythonChunks = qtest::Chomp(qtest::Shell(StageTool() + "deflate " + plain));
  // inflating reuses out, which the deflating part has already drained, so each Drain below yields
  // only inflated bytes.
  SSH::Compressor inflating(new CryptoPP::Redirector(out));
  inflating.Configure("zlib", false);
  std::size_t at = 0;
  for (const std::string& m : messages) {
    // For the last chunk find gives npos, which min clamps to the string size.
    const std::size_t end = std::min(pythonChunks.find(':', at), pythonChunks.size());
    Put(inflating, Unhex(pythonChunks.substr(at, end - at)), true);
    inflating.Flush(true);
    EXPECT_EQ(Hex(Drain(out)), Hex(m));
    at = end + 1;
  }
}

TEST(Stages, UnsupportedNamesLeaveTheStage) {
  Exchange x;
  const SSH::VersionInfo peer;
  CryptoPP::ByteQueue out;
  SSH::Cipher cipher(new CryptoPP::Redirector(out));
  SSH::Mac mac(new CryptoPP::Redirector(out));
  // All three stages redirect into the same queue, so their pass-through outputs join into one
  // string.
  SSH::Compressor compressor(new CryptoPP::Redirector(out));
  struct Case {
    std::function<void()> configure;
    const char* failure;
  } cases[] = {
      {[&] { cipher.Configure("aes192-cbc", x.sha1, x.k, x.h, x.sessionId, 1, false); },
       "SSH::Cipher: unsupported cipher type"},
      {[&] { cipher.Configure("AES128-CBC", x.sha1, x.k, x.h, x.sessionId, 1, false); },
       "SSH::Cipher: unsupported cipher type"},
      {[&] { mac.Configure("hmac-sha2-256", x.sha1, x.k, x.h, x.sessionId, 1, true, peer); },
       "SSH::Mac: unsupported MAC algorithm"},
      {[&] { compressor.Configure("zlib@openssh.com", true); }, "SSH::Compressor: unsupported compression algorithm"},
  };
  // Each unknown or differently cased name throws InvalidArgument and leaves the stage as it was,
  // here still passing bytes through as "none".
  for (const Case& c : cases) EXPECT_EQ(Thrown<CryptoPP::InvalidArgument>(c.configure), c.failure);
  Put(cipher, "still none", true);
  Put(compressor, " and none", true);
  EXPECT_EQ(Drain(out), "still none and none");
}

TEST(Stages, TransportStartsWithNone) {
  CryptoPP::AutoSeededRandomPool rng;
  // The last argument, 6, becomes the outgoing compressor's level; the incoming decompressor
  // reports -1.
  SSH::TransportState state(rng, nullptr, 0, 0, 6);
  EXPECT_EQ(state.OutgoingCompressor().Level(), 6);
  EXPECT_EQ(state.IncomingDecompressor().Level(), -1);
  EXPECT_EQ(state.OutgoingCipher().PacketBlockSize(), 8u);
  EXPECT_EQ(state.IncomingCipher().PacketBlockSize(), 8u);
  EXPECT_EQ(state.OutgoingMac().DigestSize(), 0u);
  EXPECT_EQ(state.IncomingMac().DigestSize(), 0u);
  // The outgoing cipher and compressor keep their output in a queue of their own.
  Put(state.OutgoingCipher(), "cipher", true);
  EXPECT_EQ(Drain(*state.OutgoingCipher().AttachedTransformation()), "cipher");
  Put(state.OutgoingCompressor(), "compressor", true);
  EXPECT_EQ(Drain(*state.OutgoingCompressor().AttachedTransformation()), "compressor");
  // The outgoing MAC starts with no algorithm, so it swallows the data and offers nothing to
  // retrieve.
  Put(state.OutgoingMac(), "swallowed", true);
  EXPECT_EQ(state.OutgoingMac().MaxRetrievable(), 0u);
}

}  // namespace stage_tests

// The packet encoder and decoder judged by python3-paramiko's Packetizer
// (ciphers of python3-cryptography, keys of Transport._compute_key).
#include "packet_link.h"

#include <gtest/gtest.h>

namespace packet_paramiko_tests {

using enginetest::Algorithms;
using enginetest::PacketLink;
using qtest::Hex;
using qtest::Unhex;

namespace {

std::string Tool() { return qtest::PythonCommand("paramiko_tool.py") + " "; }

}  // namespace

// Each cipher with two MACs and each MAC with three ciphers; each of them with
// and without compression; both directions.
TEST(PacketCodecParamiko, BothDirections) {
  const char* const ciphers[] = {"aes128-cbc", "aes256-cbc", "3des-cbc", "blowfish-cbc", "cast128-cbc", "arcfour"};
  const char* const macs[] = {"hmac-sha1", "hmac-sha1-96", "hmac-md5", "hmac-md5-96"};
  CryptoPP::AutoSeededRandomPool rng;
  std::string random(300, '\0');
  rng.GenerateBlock(reinterpret_cast<CryptoPP::byte*>(random.data()), random.size());
  std::string text;
  for (int i = 0; i < 100; ++i) text += "compressible line " + std::to_string(i % 7) + "\n";
  const std::vector<std::string> payloads = {"\x05", "\x5e" + random, "\x02" + text, "\x32" + random.substr(0, 33)};

  struct Run {
    std::string name;
    std::unique_ptr<PacketLink> link;
  };
  std::vector<Run> runs;
  std::string readArgs, writeArgs;
  for (std::size_t i = 0; i < std::size(ciphers) * 2; ++i) {
    const Algorithms algorithms{ciphers[i / 2], macs[(i + i / 4) % 4], i % 2 == 0 ? "none" : "zlib"};
    Run run{std::string(algorithms.cipher) + "/" + algorithms.mac + "/" + algorithms.compression,
            std::make_unique<PacketLink>()};
    run.link->Configure(algorithms);
    const std::string fields = std::string(algorithms.cipher) + ":" + algorithms.mac + ":" + algorithms.compression +
                               ":" + enginetest::MpintHex(run.link->keys.k) + ":" + Hex(run.link->keys.h) + ":" +
                               Hex(run.link->keys.sessionId);
    std::string wire, payloadFields;
    for (const std::string& p : payloads) {
      wire += run.link->Send(p);
      payloadFields += ":" + Hex(p);
    }
    readArgs += " " + fields + ":" + Hex(wire);
    writeArgs += " " + fields + payloadFields;
    runs.push_back(std::move(run));
  }

  std::string payloadLine;
  for (const std::string& p : payloads) payloadLine += (payloadLine.empty() ? "" : ":") + Hex(p);
  const std::string read = qtest::Shell(Tool() + "packets-read" + readArgs);
  const std::string written = qtest::Shell(Tool() + "packets-write" + writeArgs);
  std::size_t atRead = 0, atWritten = 0;
  for (Run& run : runs) {
    // Ours read by paramiko.
    const std::size_t readEnd = std::min(read.find('\n', atRead), read.size());
    EXPECT_EQ(read.substr(atRead, readEnd - atRead), payloadLine) << run.name;
    atRead = readEnd + 1;
    // Paramiko's read by ours.
    const std::size_t writtenEnd = std::min(written.find('\n', atWritten), written.size());
    run.link->Receive(Unhex(written.substr(atWritten, writtenEnd - atWritten)));
    EXPECT_EQ(run.link->Messages(), payloads) << run.name;
    atWritten = writtenEnd + 1;
  }
}

}  // namespace packet_paramiko_tests

#pragma once
// Pieces of the outbound-connection tests: driving a ConnectingSocket to its end,
// proxy passwords, the scripted proxy and a server that greets with a version line.

#include "SSH2/quassh/net/connecting_socket.h"
#include "VoRarEzu/crypto/crypt_block.h"
#include "VoRarEzu/crypto/nocrt_random.h"
#include "testing/hex.h"
#include "testing/process.h"
#include "testing/source_tree.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace connecttest {

using SSH::ConnectingSocket;
using SSH::SocketAddress;

inline SocketAddress Address(const std::string& text, int port) {
  SocketAddress a;
  a.SetFromText(text, port);
  return a;
}

// Runs the attempt until it ends, waiting on its objects; false if it has not ended
// after `seconds`.
inline bool Drive(ConnectingSocket& c, double seconds = 20) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
  bool done = c.IsStarted() ? c.Run() : c.StartConnect();
  while (!done && Clock::now() < end) {
    CryptoPP::WaitObjectContainer container;
    c.GetWaitObjects(container, false, CryptoPP::CallStack("test", nullptr));
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    container.Wait(static_cast<unsigned long>(left > 0 ? left : 0));
    done = c.Run();
  }
  return done;
}

// "operation | code | description" of a failed attempt, "state N" otherwise.
inline std::string Outcome(const ConnectingSocket& c) {
  if (c.GetState() != ConnectingSocket::CS_FAILED) return "state " + std::to_string(c.GetState());
  std::ostringstream out;
  out << c.GetErrorOperation() << " | " << c.GetErrorCode() << " | " << c.GetErrorDesc();
  return out.str();
}

// The bytes the source's queue holds after the proxy's reply.
inline std::string Leftover(ConnectingSocket& c) {
  CryptoPP::BufferedTransformation& queue = *c.GetSource().AttachedTransformation();
  std::string bytes(static_cast<size_t>(queue.MaxRetrievable()), '\0');
  queue.Get(reinterpret_cast<CryptoPP::byte*>(bytes.data()), bytes.size());
  return bytes;
}

// A proxy password as the settings keep it: enciphered under keys of its own.
class Password : public SessionCryptBlock {
 public:
  explicit Password(const std::string& text) {
    CodecLog log;
    EXPECT_TRUE(GenerateKeys(log));
    Plain().Assign(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
    EXPECT_TRUE(SetCryptFromPlain(log));
    ClearPlain();
  }

 private:
  NoCrtRandomScope m_random;
};

// A script of testing/oracles run as a server on 127.0.0.1, printing "port N" first.
class ScriptServer {
 public:
  ScriptServer(const std::string& script, const std::vector<std::string>& args) : m_dir("server") {
    std::vector<std::string> argv = {"/usr/bin/python3", qtest::OracleScript(script)};
    argv.insert(argv.end(), args.begin(), args.end());
    m_process = std::make_unique<qtest::Process>(argv, "/dev/null", m_dir.File("out"), "");
    const std::string text = qtest::WaitForText(m_dir.File("out"), "\n", 120, 0, m_process.get());
    if (text.rfind("port ", 0) == 0) m_port = std::atoi(text.c_str() + 5);
    EXPECT_NE(m_port, 0) << script << " did not start: " << text;
  }
  int Port() const { return m_port; }
  // Its output once it has printed `last` (or has ended, or after `seconds`).
  std::string Output(const std::string& last = "closed", double seconds = 120) const {
    return qtest::WaitForText(m_dir.File("out"), last, seconds, 0, m_process.get());
  }
  // Its output lines that start with `prefix`, without it.
  std::vector<std::string> Lines(const std::string& prefix, const std::string& last = "closed") const {
    std::istringstream in(Output(last));
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    return out;
  }

 private:
  qtest::TempDir m_dir;
  std::unique_ptr<qtest::Process> m_process;
  int m_port = 0;
};

// The first line a greeting server sends every client.
constexpr const char* kGreeting = "SSH-2.0-QuarvelGreeter\r\n";

}  // namespace connecttest

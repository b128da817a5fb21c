// quassh-demo-server: a test tool that serves the engine's server side on a
// loopback port. It prints "listening on PORT", then for each connection how
// it ended. Each connection is served on a thread of its own, with host keys
// and settings loaded for it alone; at most --max-concurrent (100) at once, of
// which those not yet logged in are bounded by --max-startups (10:30:100:
// from 10 on, 30 % of new connections are dropped, rising to all at 100) and
// have --auth-timeout (30) seconds to log in. A connection turned away is told
// "connection refused: " and why, and closed. With --max-connections N it ends
// once N connections were served. Forwarded connections share what the
// descriptor limit (raised to the hard one) leaves beyond a reserve for
// accepting and serving --max-concurrent connections; beyond it a channel
// open is refused with reason 4 and a remote forward fails.
//
//   quassh-demo-server [--port N] --host-key PEM [--host-key PEM] [--user NAME]
//                      [--password-file FILE] [--authorized-keys FILE]
//                      [--max-connections N] [--max-concurrent N]
//                      [--max-startups START:RATE:FULL] [--permit HOST:PORT]...
//                      [--proxy TYPE:HOST:PORT [--proxy-user NAME]
//                      [--proxy-password-file FILE] [--proxy-resolve-locally]]
//                      [algorithm and loop options] [--help]
//
// Clients may forward ports: "direct-tcpip" to the --permit targets alone (through the
// proxy when one is given), and remote forwards on 127.0.0.1.
#include "SSH2/quassh/demo/connection_report.h"
#include "SSH2/quassh/demo/connection_threads.h"
#include "SSH2/quassh/demo/demo_options.h"
#include "SSH2/quassh/demo/descriptor_budget.h"
#include "SSH2/quassh/demo/forward_options.h"
#include "SSH2/quassh/demo/key_files.h"
#include "SSH2/quassh/demo/refusals.h"
#include "SSH2/quassh/demo/server_side.h"
#include "SSH2/quassh/net/listening_socket.h"
#include "SSH2/quassh/transport/dh_kex_handler.h"
#include "SSH2/quassh/transport/sides.h"
#include "VoRarEzu/crypto/nocrt_random.h"
#include "netwait/socket_sink.h"
#include "netwait/socket_source.h"

#include <cryptopp/osrng.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

const char kUsage[] =
    "usage: quassh-demo-server [--port N] --host-key PEM... [--user NAME] [--password-file FILE]\n"
    "         [--authorized-keys FILE] [--max-connections N] [--max-concurrent N]\n"
    "         [--max-startups START:RATE:FULL] [--permit HOST:PORT]...\n"
    "         [--proxy socks4|socks5|http:HOST:PORT [--proxy-user NAME] [--proxy-password-file FILE]\n"
    "         [--proxy-resolve-locally]] [--kex L] [--ciphers L] [--macs L]\n"
    "         [--compression L] [--keepalive S] [--response-timeout S] [--rekey-seconds S]\n"
    "         [--rekey-bytes N] [--no-rekey] [--auth-timeout S] [--version-text T] [--test-version]\n"
    "         [--verbose] [--help]\n";

// Messages held back during a re-exchange.
const std::uint64_t kQueuedBytes = 16 * 1024 * 1024;
const std::uint64_t kQueuedMessages = 100000;
const std::uint64_t kDefaultMaxConcurrent = 100;
// How long a connection may take to log in, unless --auth-timeout says.
const std::uint32_t kLoginGraceSeconds = 30;
// After a failed accept, before the next: the cause (no descriptor left, say)
// may take a moment to pass.
const auto kAcceptPause = std::chrono::milliseconds(100);
// Descriptors kept free for each connection served (its socket, a key file
// being read, passing needs) and for the process's own passing needs.
const std::size_t kConnectionDescriptors = 4;
const std::size_t kSpareDescriptors = 32;
// More connections at once than any descriptor limit allows.
const std::uint64_t kMostServedAtOnce = 1 << 24;

// What one connection uses, loaded for it alone: the threads that serve
// connections share nothing they change.
struct Settings {
  std::vector<std::unique_ptr<Signer>> hostKeys;
  demo::Credentials credentials;
  demo::ServerForwarding forwarding;
};

std::unique_ptr<Settings> LoadSettings(const demo::Options& options) {
  auto settings = std::make_unique<Settings>();
  for (const std::string& path : options.All("host-key")) settings->hostKeys.push_back(demo::LoadPemKey(path));
  if (settings->hostKeys.empty()) throw demo::UsageError("no --host-key");
  demo::Credentials& credentials = settings->credentials;
  credentials.user = options.Text("user", "test");
  if (options.Has("password-file")) credentials.password = demo::LoadSecret(options.Text("password-file"));
  for (const std::string& path : options.All("authorized-keys"))
    for (const std::string& blob : demo::LoadPublicKeys(path)) credentials.authorizedKeys.push_back(blob);
  for (const std::string& permit : options.All("permit"))
    settings->forwarding.permits.push_back(demo::ParsePermit(permit));
  settings->forwarding.proxy = demo::ParseProxy(options);
  return settings;
}

// Serves one connection to its end; how it ended.
std::string Serve(CryptoPP::Socket& connection, const demo::Options& options,
                  const demo::ConnectionThreads::LoggedIn& loggedIn) {
  const std::unique_ptr<Settings> settings = LoadSettings(options);
  CryptoPP::AutoSeededRandomPool rng;
  demo::StderrLog log(options.Has("verbose"));
  SSH::DhKexHandler kex(demo::KexMethods(options));
  SSH::TransportState transport(rng, &log, kQueuedBytes, kQueuedMessages, -1);
  transport.SetProtocolSide(SSH::kSideServer);
  for (const auto& key : settings->hostKeys) transport.AddSigner(*key);
  transport.AddKexHandler(kex);
  demo::ConfigureAlgorithms(options, transport);
  demo::ServerAuth auth(settings->credentials);
  auth.onLoggedIn = loggedIn;
  demo::ServerManager manager(transport, auth, settings->forwarding);
  manager.authTimeoutSeconds = kLoginGraceSeconds;
  demo::ConfigureLoop(options, manager);
  CryptoPP::SocketSource source(connection.GetSocket());
  CryptoPP::SocketSink sink(connection.GetSocket());
  try {
    manager.DoLoop(connection, source, sink, demo::OwnVersion(options, "demo server"));
  } catch (...) {
    return demo::EndText(std::current_exception(), manager);
  }
  return "";
}

// A connection turned away hears why.
void Refuse(demo::Refusals& refusals, std::unique_ptr<CryptoPP::Socket> connection, const std::string& why) {
  const std::string text = "connection refused: " + why;
  refusals.Add(std::move(connection), text);
  std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  NoCrtRandomScope random;  // keeps the proxy password enciphered
  try {
    std::vector<std::string> valued = demo::CommonValued();
    valued.insert(valued.end(), {"port", "host-key", "user", "password-file", "authorized-keys", "max-connections",
                                 "max-concurrent", "max-startups", "permit"});
    for (const std::string& name : demo::ProxyValued()) valued.push_back(name);
    std::vector<std::string> flags = demo::CommonFlags();
    for (const std::string& name : demo::ProxyFlags()) flags.push_back(name);
    const demo::Options options(argc, argv, valued, flags);
    if (options.Has("help")) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (!options.Free().empty()) throw demo::UsageError("unexpected argument " + options.Free().front());
    LoadSettings(options);  // what each connection loads must load now
    const std::uint64_t port = options.Number("port", 0);
    const std::uint64_t maxConnections = options.Number("max-connections", 0);
    const std::uint64_t maxConcurrent = options.Number("max-concurrent", kDefaultMaxConcurrent);
    if (port > 65535) throw demo::UsageError("no port " + std::to_string(port));
    if (maxConcurrent == 0) throw demo::UsageError("--max-concurrent must be at least 1");
    const demo::StartupBound startups =
        options.Has("max-startups") ? demo::StartupBound::Parse(options.Text("max-startups")) : demo::StartupBound();

    const std::uint64_t servedAtOnce = std::min<std::uint64_t>(maxConcurrent, kMostServedAtOnce);
    demo::DescriptorBudget::Process().KeepFree(static_cast<std::size_t>(servedAtOnce) * kConnectionDescriptors +
                                               demo::Refusals::kMostKept + kSpareDescriptors);
    CryptoPP::Socket::StartSockets();
    SSH::ListeningSocket listener;
    listener.Listen(SSH::SocketAddress().SetIp4(INADDR_LOOPBACK, static_cast<std::int32_t>(port)));
    std::printf("listening on %d\n", listener.LocalAddress().m_port);
    std::fflush(stdout);
    demo::ConnectionThreads threads(
        static_cast<std::size_t>(maxConcurrent), startups,
        [&options](CryptoPP::Socket& connection, const demo::ConnectionThreads::LoggedIn& loggedIn) {
          return Serve(connection, options, loggedIn);
        });
    demo::Refusals refusals;
    for (std::uint64_t served = 0; maxConnections == 0 || served < maxConnections;) {
      CryptoPP::WaitObjectContainer container;
      listener.GetWaitObjects(container, CryptoPP::CallStack("quassh-demo-server - listener", nullptr));
      refusals.GetWaitObjects(container, CryptoPP::CallStack("quassh-demo-server - refusals", nullptr));
      container.Wait(CryptoPP::INFINITE_TIME);
      refusals.Process();
      auto connection = std::make_unique<CryptoPP::Socket>();
      try {
        if (!listener.GetSocket().Accept(*connection)) continue;  // none pending
      } catch (const std::exception& e) {
        std::fprintf(stderr, "quassh-demo-server: accept failed: %s\n", e.what());
        std::this_thread::sleep_for(kAcceptPause);
        continue;
      }
      try {
        switch (threads.Start(connection)) {
          case demo::ConnectionThreads::Admission::kServed:
            ++served;
            break;
          case demo::ConnectionThreads::Admission::kAllPlacesTaken:
            Refuse(refusals, std::move(connection), std::to_string(threads.Limit()) + " served at once");
            break;
          case demo::ConnectionThreads::Admission::kTooManyStartups:
            Refuse(refusals, std::move(connection), "too many connections not yet logged in");
            break;
        }
      } catch (const std::system_error& e) {
        std::fprintf(stderr, "quassh-demo-server: cannot serve a connection: %s\n", e.what());
      }
    }
    threads.WaitAll();
    return 0;
  } catch (const demo::UsageError& e) {
    std::fprintf(stderr, "quassh-demo-server: %s\n%s", e.what(), kUsage);
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quassh-demo-server: %s\n", e.what());
    return 1;
  }
}

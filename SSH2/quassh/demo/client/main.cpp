// quassh-demo-client: a test tool that runs one command on a server through
// the engine's client side and exits with the command's status (255 when it
// has none). Standard input goes to the command; its output and standard
// error come back on ours. How the connection ended goes to standard error.
//
//   quassh-demo-client [--host A] --port N [--user NAME] (--key PEM |
//                      --password-file FILE) --host-key-file PUB
//                      [--hostkey-algos L] [--local-forward [127.0.0.1:]PORT:HOST:HOSTPORT]...
//                      [--remote-forward [BIND:]PORT:HOST:HOSTPORT]...
//                      [algorithm and loop options] (COMMAND... | --no-command)
//   quassh-demo-client --help
//
// A local forward listens on 127.0.0.1 (port 0: any free port) and sends what it
// takes to HOST:HOSTPORT through the server ("direct-tcpip"); a remote forward asks
// the server to listen on BIND:PORT and takes what it sends ("forwarded-tcpip") to
// HOST:HOSTPORT here. Each forward is told on standard error: "local forward
// 127.0.0.1:P to HOST:HOSTPORT", "remote forward BIND:P to HOST:HOSTPORT" (or
// "remote forward BIND:PORT refused"). --no-command runs no session: the client
// serves its forwards until the connection ends. Forwarded connections share
// what the descriptor limit (raised to the hard one) leaves beyond a few kept
// free; beyond them a connection is closed, a channel open refused (reason 4).
#include "SSH2/quassh/demo/client_side.h"
#include "SSH2/quassh/demo/connection_report.h"
#include "SSH2/quassh/demo/demo_options.h"
#include "SSH2/quassh/demo/descriptor_budget.h"
#include "SSH2/quassh/demo/forward_channels.h"
#include "SSH2/quassh/demo/forward_options.h"
#include "SSH2/quassh/demo/key_files.h"
#include "SSH2/quassh/transport/sides.h"
#include "netwait/socket_sink.h"
#include "netwait/socket_source.h"

#include <cryptopp/osrng.h>

#include <cstdio>
#include <memory>

namespace {

const char kUsage[] =
    "usage: quassh-demo-client [--host A] --port N [--user NAME] (--key PEM | --password-file FILE)\n"
    "         --host-key-file PUB [--hostkey-algos L] [--kex L] [--ciphers L] [--macs L] [--compression L]\n"
    "         [--keepalive S] [--response-timeout S] [--rekey-seconds S] [--rekey-bytes N] [--no-rekey]\n"
    "         [--auth-timeout S] [--version-text T] [--test-version] [--verbose]\n"
    "         [--local-forward [127.0.0.1:]PORT:HOST:HOSTPORT]... [--remote-forward [BIND:]PORT:HOST:HOSTPORT]...\n"
    "         (COMMAND... | --no-command)\n"
    "       quassh-demo-client --help\n";

const std::uint64_t kQueuedBytes = 16 * 1024 * 1024;
const std::uint64_t kQueuedMessages = 100000;
const int kFailure = 255;
// Descriptors kept free beyond the forwarded connections.
const std::size_t kSpareDescriptors = 32;

int Run(const demo::Options& options) {
  std::string command;
  for (const std::string& word : options.Free()) command += (command.empty() ? "" : " ") + word;
  if (command.empty() != options.Has("no-command")) throw demo::UsageError("a command, or --no-command");
  if (!options.Has("port")) throw demo::UsageError("no --port");
  if (!options.Has("host-key-file")) throw demo::UsageError("no --host-key-file");
  const std::vector<std::string> hostKeys = demo::LoadPublicKeys(options.Text("host-key-file"));
  if (hostKeys.size() != 1) throw demo::UsageError("--host-key-file must hold one key");
  std::unique_ptr<Signer> key;
  std::optional<CryptoPP::SecByteBlock> password;
  if (options.Has("key")) key = demo::LoadPemKey(options.Text("key"));
  if (options.Has("password-file")) password = demo::LoadSecret(options.Text("password-file"));

  demo::DescriptorBudget::Process().KeepFree(kSpareDescriptors);
  CryptoPP::Socket::StartSockets();
  CryptoPP::Socket socket;
  socket.Create();
  socket.Connect(options.Text("host", "127.0.0.1").c_str(), static_cast<unsigned int>(options.Number("port", 0)));

  CryptoPP::AutoSeededRandomPool rng;
  demo::StderrLog log(options.Has("verbose"));
  demo::KnownHostKey verifier(hostKeys.front());
  SSH::DhKexHandler kex(demo::KexMethods(options), verifier);
  SSH::TransportState transport(rng, &log, kQueuedBytes, kQueuedMessages, -1);
  transport.SetProtocolSide(SSH::kSideClient);
  transport.SetHostKeyAlgorithms(options.Text("hostkey-algos", "ssh-rsa,ssh-dss"));
  transport.AddKexHandler(kex);
  demo::ConfigureAlgorithms(options, transport);
  demo::ClientAuth auth(options.Text("user", "test"), key.get(), password);
  demo::ClientManager manager(transport, auth, command);
  demo::ConfigureLoop(options, manager);
  for (const std::string& text : options.All("local-forward")) {
    const demo::ForwardSpec spec = demo::ParseForward(text);
    if (spec.bindHost != "127.0.0.1" && spec.bindHost != "localhost")
      throw demo::UsageError("a local forward listens on 127.0.0.1 only: '" + text + "'");
    auto listener = std::make_unique<demo::ForwardListener>(manager, spec.port, "direct-tcpip");
    listener->SetTarget(SSH::SocketAddress().SetFromText(spec.host, spec.hostPort));
    std::fprintf(stderr, "local forward 127.0.0.1:%d to %s:%d\n", listener->LocalAddress().m_port, spec.host.c_str(),
                 spec.hostPort);
    manager.AddLocalForward(std::move(listener));
  }
  for (const std::string& text : options.All("remote-forward")) manager.AddRemoteForward(demo::ParseForward(text));
  std::fflush(stderr);
  CryptoPP::SocketSource source(socket.GetSocket());
  CryptoPP::SocketSink sink(socket.GetSocket());
  try {
    manager.DoLoop(socket, source, sink, demo::OwnVersion(options, "demo client"));
  } catch (...) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", demo::EndText(std::current_exception(), manager).c_str());
  }
  const demo::SessionOutcome& outcome = manager.Outcome();
  if (!outcome.refusal.empty()) std::fprintf(stderr, "quassh-demo-client: %s\n", outcome.refusal.c_str());
  return manager.SessionEnded() && outcome.exitStatus ? static_cast<int>(*outcome.exitStatus & 0xFF) : kFailure;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::vector<std::string> valued = demo::CommonValued();
    valued.insert(valued.end(), {"host", "port", "user", "key", "password-file", "host-key-file", "hostkey-algos",
                                 "local-forward", "remote-forward"});
    std::vector<std::string> flags = demo::CommonFlags();
    flags.push_back("no-command");
    const demo::Options options(argc, argv, valued, flags);
    if (options.Has("help")) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    return Run(options);
  } catch (const demo::UsageError& e) {
    std::fprintf(stderr, "quassh-demo-client: %s\n%s", e.what(), kUsage);
    return kFailure;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quassh-demo-client: %s\n", e.what());
    return kFailure;
  }
}

// quassh-demo-client: a test tool that runs one command on a server through
// the engine's client side and exits with the command's status (255 when it
// has none). Standard input goes to the command; its output and standard
// error come back on ours. How the connection ended goes to standard error.
//
//   quassh-demo-client [--host A] --port N [--user NAME] (--key PEM |
//                      --password-file FILE) --host-key-file PUB
//                      [--hostkey-algos L] [algorithm and loop options] COMMAND...
#include "SSH2/quassh/demo/client_side.h"
#include "SSH2/quassh/demo/connection_report.h"
#include "SSH2/quassh/demo/demo_options.h"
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
    "         [--auth-timeout S] [--version-text T] [--test-version] [--verbose] COMMAND...\n";

const std::uint64_t kQueuedBytes = 16 * 1024 * 1024;
const std::uint64_t kQueuedMessages = 100000;
const int kFailure = 255;

int Run(const demo::Options& options) {
  std::string command;
  for (const std::string& word : options.Free()) command += (command.empty() ? "" : " ") + word;
  if (command.empty()) throw demo::UsageError("no command");
  if (!options.Has("port")) throw demo::UsageError("no --port");
  if (!options.Has("host-key-file")) throw demo::UsageError("no --host-key-file");
  const std::vector<std::string> hostKeys = demo::LoadPublicKeys(options.Text("host-key-file"));
  if (hostKeys.size() != 1) throw demo::UsageError("--host-key-file must hold one key");
  std::unique_ptr<Signer> key;
  std::optional<CryptoPP::SecByteBlock> password;
  if (options.Has("key")) key = demo::LoadPemKey(options.Text("key"));
  if (options.Has("password-file")) password = demo::LoadSecret(options.Text("password-file"));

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
    valued.insert(valued.end(), {"host", "port", "user", "key", "password-file", "host-key-file", "hostkey-algos"});
    return Run(demo::Options(argc, argv, valued, demo::CommonFlags()));
  } catch (const demo::UsageError& e) {
    std::fprintf(stderr, "quassh-demo-client: %s\n%s", e.what(), kUsage);
    return kFailure;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quassh-demo-client: %s\n", e.what());
    return kFailure;
  }
}

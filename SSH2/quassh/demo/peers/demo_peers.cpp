#include "SSH2/quassh/demo/peers/demo_peers.h"

#include "testing/sample_data.h"
#include "testing/source_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

namespace demotest {

const Keys& SharedKeys() {
  static const qtest::TempDir dir("demo-keys");
  static const Keys keys{
      qtest::MakeKeygenKey(dir, "host_dsa", "dsa", 0, "host dsa", "-m PEM"),
      qtest::MakeKeygenKey(dir, "host_rsa", "rsa", 2048, "host rsa", "-m PEM"),
      qtest::MakeKeygenKey(dir, "user_dsa", "dsa", 0, "user dsa", "-m PEM"),
      qtest::MakeKeygenKey(dir, "user_rsa", "rsa", 2048, "user rsa", "-m PEM"),
  };
  return keys;
}

std::string DemoServerPath() { return qtest::BuildFile("SSH2/quassh/demo/server/quassh-demo-server"); }
std::string DemoClientPath() { return qtest::BuildFile("SSH2/quassh/demo/client/quassh-demo-client"); }

std::string RandomFile(const qtest::TempDir& dir, const std::string& name, std::size_t n) {
  return dir.Write(name, qtest::RandomBytes(n, static_cast<std::uint32_t>(n + name.size())));
}

int RunToEnd(const std::vector<std::string>& argv, const std::string& in, const std::string& out,
             const std::string& err, double seconds, const std::vector<std::string>& env) {
  Process process(argv, in, out, err, env);
  const int status = process.Wait(seconds);
  if (status < 0) process.Signal(SIGKILL);
  return status;
}

std::vector<int> RunAllToEnd(const std::vector<Job>& runs, std::size_t parallel, double seconds) {
  std::vector<int> statuses;
  for (std::size_t first = 0; first < runs.size(); first += parallel) {
    std::vector<std::unique_ptr<Process>> batch;
    for (std::size_t i = first; i < std::min(runs.size(), first + parallel); ++i)
      batch.push_back(std::make_unique<Process>(runs[i].argv, runs[i].in, runs[i].out, runs[i].err));
    for (auto& process : batch) statuses.push_back(process->Wait(seconds));
  }
  return statuses;
}

// How long a program may take to start.
const double kStartSeconds = kWaitLimit;

CatSession::CatSession(const qtest::TempDir& dir, const std::vector<std::string>& argv, const std::string& name)
    : m_in(dir.File(name + ".in")), m_out(dir.File(name + ".out")), m_err(dir.File(name + ".err")) {
  if (::mkfifo(m_in.c_str(), 0600) != 0) throw std::runtime_error("cannot make " + m_in);
  m_process = std::make_unique<Process>(argv, m_in, m_out, m_err);
  // The program opens its end as it starts; until then a writer cannot open.
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kStartSeconds);
  while ((m_writer = ::open(m_in.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && m_process->Running() &&
         std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (m_writer < 0) throw std::runtime_error(argv.front() + " did not open its input: " + Errors());
  ::fcntl(m_writer, F_SETFL, 0);
}

CatSession::~CatSession() {
  if (m_writer >= 0) ::close(m_writer);
}

void CatSession::Say(const std::string& line) const {
  if (::write(m_writer, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
    throw std::runtime_error("cannot write to the program");
}

bool CatSession::Heard(const std::string& text, double seconds) const {
  return WaitForText(m_out, text, seconds, 0, m_process.get()).find(text) != std::string::npos;
}

int CatSession::End() {
  if (m_writer >= 0) ::close(m_writer);
  m_writer = -1;
  return m_process->Wait(kStartSeconds);
}

namespace {

std::string PublicLine(const qtest::KeygenKey& key) {
  const std::string line = qtest::ReadFile(key.pubPath);
  return line.substr(0, line.find(' ', line.find(' ') + 1));
}

const qtest::KeygenKey& UserKey(const std::string& type) {
  return type == "dsa" ? SharedKeys().userDsa : SharedKeys().userRsa;
}

// A value of sshd_config or of ssh's -o as one word of their own syntax: in double
// quotes, a backslash before a double quote or a backslash, so that a path may hold
// blanks, apostrophes and any letter.
std::string ConfigWord(const std::string& value) {
  std::string word = "\"";
  for (const char c : value) {
    if (c == '"' || c == '\\') word += '\\';
    word += c;
  }
  return word + "\"";
}

// A path for an option that OpenSSH expands tokens in (%h, %d ... in UserKnownHostsFile,
// IdentityFile, AuthorizedKeysFile): each "%" doubled.
std::string TokenFree(const std::string& path) {
  std::string text;
  for (const char c : path) text += c == '%' ? std::string("%%") : std::string(1, c);
  return text;
}

}  // namespace

std::string KnownHostsFile(const qtest::TempDir& dir, int port) {
  const std::string host = "[127.0.0.1]:" + std::to_string(port) + " ";
  return dir.Write("known_hosts_" + std::to_string(port),
                   host + PublicLine(SharedKeys().hostDsa) + "\n" + host + PublicLine(SharedKeys().hostRsa) + "\n");
}

std::string AuthorizedKeysFile(const qtest::TempDir& dir) {
  return dir.Write("authorized_keys",
                   PublicLine(SharedKeys().userDsa) + "\n" + PublicLine(SharedKeys().userRsa) + "\n");
}

std::vector<std::string> DemoClientArgs(int port, const std::string& user, const std::string& hostKey,
                                        const std::string& userKey, const std::vector<std::string>& options,
                                        const std::vector<std::string>& command) {
  const Keys& keys = SharedKeys();
  std::vector<std::string> argv{DemoClientPath(),
                                "--port",
                                std::to_string(port),
                                "--user",
                                user,
                                "--host-key-file",
                                (hostKey == "dsa" ? keys.hostDsa : keys.hostRsa).pubPath,
                                "--hostkey-algos",
                                hostKey == "dsa" ? "ssh-dss" : "ssh-rsa"};
  if (!userKey.empty()) {
    argv.insert(argv.end(), {"--key", UserKey(userKey).privatePath});
  }
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), command.begin(), command.end());
  return argv;
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<std::string>& SshRsaRow() {
  static const std::vector<std::string> row{"-o", "KexAlgorithms=diffie-hellman-group14-sha1",
                                            "-o", "HostKeyAlgorithms=ssh-rsa",
                                            "-o", "Ciphers=aes128-cbc",
                                            "-o", "MACs=hmac-sha1"};
  return row;
}

std::vector<std::string> SshArgs(const qtest::TempDir& dir, int port, const std::string& userKey,
                                 const std::vector<std::string>& options, const std::vector<std::string>& command,
                                 const std::string& user) {
  std::vector<std::string> argv{"ssh", "-v",
                                "-F",  "/dev/null",
                                "-o",  "BatchMode=yes",
                                "-o",  "UserKnownHostsFile=" + ConfigWord(TokenFree(KnownHostsFile(dir, port))),
                                "-o",  "GlobalKnownHostsFile=/dev/null",
                                "-o",  "StrictHostKeyChecking=yes",
                                "-o",  "PubkeyAcceptedAlgorithms=+ssh-dss,ssh-rsa",
                                "-o",  "IdentitiesOnly=yes",
                                "-i",  TokenFree(UserKey(userKey).privatePath),
                                "-p",  std::to_string(port),
                                "-l",  user};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back("127.0.0.1");
  argv.insert(argv.end(), command.begin(), command.end());
  return argv;
}

bool RunningAsRoot() { return ::geteuid() == 0; }

Sshd::Sshd(const qtest::TempDir& dir) : m_log(dir.File("sshd.log")) {
  if (::mkdir("/run/sshd", 0755) != 0 && errno != EEXIST) throw std::runtime_error("cannot make /run/sshd");
  const Keys& keys = SharedKeys();
  ::mkdir(dir.File("home").c_str(), 0700);
  m_port = FreePort();
  const std::string config = dir.Write(
      "sshd_config", "Port " + std::to_string(m_port) + "\nListenAddress 127.0.0.1\nHostKey " +
                         ConfigWord(keys.hostRsa.privatePath) + "\nHostKey " + ConfigWord(keys.hostDsa.privatePath) +
                         "\nPidFile " + ConfigWord(dir.File("sshd.pid")) + "\nAuthorizedKeysFile " +
                         ConfigWord(TokenFree(AuthorizedKeysFile(dir))) +
                         "\nUsePAM no\nStrictModes no\nLogLevel DEBUG1\nPermitRootLogin yes\nSetEnv " +
                         ConfigWord("HOME=" + dir.File("home")) +
                         "\nKexAlgorithms +diffie-hellman-group1-sha1,diffie-hellman-group14-sha1,"
                         "diffie-hellman-group-exchange-sha1\nHostKeyAlgorithms +ssh-dss,ssh-rsa\n"
                         "PubkeyAcceptedAlgorithms +ssh-dss,ssh-rsa\nCiphers +aes256-cbc,aes128-cbc,3des-cbc\n"
                         "MACs +hmac-sha1,hmac-sha1-96,hmac-md5,hmac-md5-96\n");
  // By name: the tests' wrapper on PATH runs /usr/sbin/sshd, the account's home a folder of the build.
  m_process =
      std::make_unique<Process>(std::vector<std::string>{"sshd", "-D", "-f", config, "-E", m_log}, "/dev/null", "", "");
  // The pid file appears once the socket is bound; an sshd that ended first (a setting it
  // refused) is not waited for.
  if (WaitForText(dir.File("sshd.pid"), "\n", kStartSeconds, 0, m_process.get()).empty())
    throw std::runtime_error("sshd did not start: " + Log());
}

DemoServer::DemoServer(const qtest::TempDir& dir, const std::string& name, const std::vector<std::string>& options,
                       const std::vector<std::string>& launcher)
    : m_out(dir.File(name + ".out")), m_err(dir.File(name + ".err")) {
  const Keys& keys = SharedKeys();
  std::vector<std::string> argv = launcher;
  argv.insert(argv.end(),
              {DemoServerPath(), "--host-key", keys.hostDsa.privatePath, "--host-key", keys.hostRsa.privatePath});
  argv.insert(argv.end(), options.begin(), options.end());
  m_process = std::make_unique<Process>(argv, "/dev/null", m_out, m_err);
  const std::string out = WaitForText(m_out, "\n", kStartSeconds, 0, m_process.get());
  const std::string prefix = "listening on ";
  if (out.rfind(prefix, 0) != 0) throw std::runtime_error("the demo server did not start: " + Errors());
  m_port = std::stoi(out.substr(prefix.size()));
}

std::string DemoServer::WaitForEnd(double seconds, int n) const {
  const auto count = [](const std::string& text) {
    int found = 0;
    for (std::size_t at = text.find("connection ended"); at != std::string::npos;
         at = text.find("connection ended", at + 1))
      ++found;
    return found;
  };
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::string errors = Errors();
  while (count(errors) < n && m_process->Running() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    errors = Errors();
  }
  // A server that ended may have said its last after the look before.
  return Errors();
}

}  // namespace demotest

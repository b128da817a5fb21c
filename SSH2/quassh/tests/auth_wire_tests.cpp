// Every message the two authenticators write, byte for byte; the IGNOREs
// that hide request lengths; what the logs show of the messages.
#include "auth_session.h"

#include <cryptopp/mqueue.h>
#include <cryptopp/osrng.h>
#include <gtest/gtest.h>

namespace auth_wire_tests {

using enginetest::AuthSession;
using enginetest::kKerberos;
using enginetest::SessionOptions;
using enginetest::TestClient;
using enginetest::TestServer;
using qtest::Hex;
using qtest::Unhex;

namespace {

using Events = std::vector<std::string>;

// An SSH string, length word first.
std::string S(const std::string& bytes) {
  // The length is written as a big-endian 32-bit word: S("pw") is 00 00 00 02, then "pw".
  const auto n = static_cast<std::uint32_t>(bytes.size());
  return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                     static_cast<char>(n)} +
         bytes;
}

// Byte 50, the user, "ssh-connection" and the method.
std::string Opening(const std::string& method, const std::string& user = "al") {
  // Hex 32 is 50. The default user "al" matches the writers in the tests below.
  return "\x32" + S(user) + S("ssh-connection") + S(method);
}

// An authenticator whose manager writes bare payloads into a message queue.
template <class Authenticator>
struct Bare {
  // The protocol side tells the transport which end of the protocol this authenticator plays.
  explicit Bare(std::uint32_t side) { transport.SetProtocolSide(side); }

  std::vector<std::string> Messages() {
    // The manager's attached transformation is the MessageQueue given to it below, which is what
    // makes this cast valid.
    auto& queue = static_cast<CryptoPP::MessageQueue&>(*manager.AttachedTransformation());
    std::vector<std::string> messages;
    while (queue.NumberOfMessages() > 0) {
      // Drain reads the current message, and GetNextMessage moves to the next, so each payload
      // comes out separately and in the order written.
      messages.push_back(enginetest::Drain(queue));
      queue.GetNextMessage();
    }
    return messages;
  }

  // Members are built in declaration order: rng before transport, events before authenticator, and
  // all of them before manager, which refers to them. Reordering these members would hand out
  // references to unbuilt objects.
  CryptoPP::AutoSeededRandomPool rng;
  std::vector<std::string> events;
  SSH::TransportState transport{rng, nullptr, 0, 0, -1};
  Authenticator authenticator{events};
  enginetest::RecordingManager manager{transport, authenticator, new CryptoPP::MessageQueue, events};
};

}  // namespace

// Each writer's message, the method it records and whether a request is
// outstanding; the three that can reveal a user or password by their length
// bring an IGNORE.
TEST(AuthWire, ClientWriters) {
  const std::string a = "a", bc = "bc";
  // Marks the one writer that records no method; its expected method is then 0 and no request
  // counts as sent.
  const std::uint32_t kUntouched = 0xFFFFFFFF;
  const struct Case {
    const char* name;
    std::function<void(SSH::ClientAuthenticator&)> write;
    std::string message;
    std::uint32_t method;
    bool ignoreFollows;
  } cases[] = {
      {"none", [](auto& c) { c.RequestNone("al"); }, Opening("none"), SSH::kAuthNone, true},
      {"password", [](auto& c) { c.RequestPassword("al", std::string("pw"), false); },
       Opening("password") + std::string(1, '\0') + S("pw"), SSH::kAuthPassword, true},
      {"password change", [](auto& c) { c.RequestPasswordChange("al", std::string("pw"), std::string("nw"), false); },
       Opening("password") + "\x01" + S("pw") + S("nw"), SSH::kAuthPassword, true},
      {"public-key query", [](auto& c) { c.RequestPublicKeyQuery("al", "ssh-rsa", "KB"); },
       Opening("publickey") + std::string(1, '\0') + S("ssh-rsa") + S("KB"), SSH::kAuthPublicKey, false},
      {"public-key signature", [](auto& c) { c.RequestPublicKeySig("al", "ssh-rsa", "KB", "SG"); },
       Opening("publickey") + "\x01" + S("ssh-rsa") + S("KB") + S("SG"), SSH::kAuthPublicKey, false},
      {"keyboard-interactive", [](auto& c) { c.RequestKbdi("al", "pam"); },
       Opening("keyboard-interactive") + S("") + S("pam"), SSH::kAuthKeyboardInteractive, false},
      {"info response",
       [&](auto& c) {
         // a and bc are also reused in the expected bytes: a count word of 2, then each response
         // as an SSH string.
         c.SendKbdiInfoResponse({a, bc});
       },
       "\x3d" + Unhex("00000002") + S(a) + S(bc), SSH::kAuthKeyboardInteractive, false},
      {"gssapi-with-mic",
       [](auto& c) {
         // With two mechanisms the count word is 2, and each OID's encoding follows as an SSH
         // string.
         c.RequestGssApiWithMic("al", {kKerberos, CryptoPP::OID(1) + 3});
       },
       Opening("gssapi-with-mic") + Unhex("00000002") + S(Unhex("06092a864886f712010202")) + S(Unhex("06012b")),
       SSH::kAuthGssApiWithMic, false},
      {"GSSAPI token", [](auto& c) { c.SendGssApiToken(std::string("t")); }, "\x3d" + S("t"), SSH::kAuthGssApiWithMic,
       false},
      {"GSSAPI error token", [](auto& c) { c.SendGssApiErrTok(std::string("e")); }, "\x41" + S("e"), kUntouched, false},
      {"GSSAPI MIC", [](auto& c) { c.SendGssApiMic(std::string("m")); }, "\x42" + S("m"), SSH::kAuthGssApiWithMic,
       false},
      {"GSSAPI exchange complete", [](auto& c) { c.SendGssApiExchangeComplete(); }, "\x3f", SSH::kAuthGssApiWithMic,
       false},
      {"gssapi-keyex", [](auto& c) { c.RequestGssApiKeyEx("al", std::string("m")); }, Opening("gssapi-keyex") + S("m"),
       SSH::kAuthGssApiKeyEx, false},
  };
  for (const Case& c : cases) {
    Bare<TestClient> bare(SSH::kSideClient);
    c.write(bare.authenticator);
    const std::vector<std::string> messages = bare.Messages();
    // ASSERT ends the case before messages[1] is read when the count is wrong.
    ASSERT_EQ(messages.size(), c.ignoreFollows ? 2u : 1u) << c.name;
    EXPECT_EQ(Hex(messages[0]), Hex(c.message)) << c.name;
    if (c.ignoreFollows) {
      // Only the message number of the IGNORE, 2, is checked; its body is not compared.
      EXPECT_EQ(messages[1][0], '\x02') << c.name;
    }
    // Every writer except the error token records its method and marks a request as sent.
    EXPECT_EQ(bare.authenticator.GetMethod(), c.method == kUntouched ? 0u : c.method) << c.name;
    EXPECT_EQ(bare.authenticator.IsRequestSent(), c.method != kUntouched) << c.name;
  }
  // With no manager there is nowhere to write.
  std::vector<std::string> events;
  // A TestClient built outside Bare has no manager, so the request throws InvalidArgument with
  // this text.
  EXPECT_EQ(qtest::Thrown<CryptoPP::InvalidArgument>([&] { TestClient(events).RequestNone("al"); }),
            "UserAuthHandler: no manager");
}

// Each writer's message, and whether it ends the method in progress (a
// password request that the hook left unanswered).
TEST(AuthWire, ServerWriters) {
  const struct Case {
    const char* name;
    std::function<void(SSH::ServerAuthenticator&)> write;
    std::string message;
    bool endsMethod;
  } cases[] = {
      {"banner", [](auto& s) { s.SendUserAuthBanner("Hi", "en"); }, "\x35" + S("Hi") + S("en"), false},
      {"failure", [](auto& s) { s.SendUserAuthFailure(true); }, "\x33" + S("publickey,password") + "\x01", true},
      {"success", [](auto& s) { s.SendUserAuthSuccess(); }, "\x34", true},
      {"password change request", [](auto& s) { s.SendUserAuth_Password_ChangeReq("p", "en"); },
       "\x3c" + S("p") + S("en"), true},
      {"public key OK", [](auto& s) { s.SendUserAuth_PublicKey_PkOk("ssh-rsa", "KB"); },
       "\x3c" + S("ssh-rsa") + S("KB"), true},
      {"info request",
       [](auto& s) {
         s.SendUserAuth_Kbdi_InfoRequest("n", "i", {{"P", false}, {"C", true}});
       },
       "\x3c" + S("n") + S("i") + S("") + Unhex("00000002") + S("P") + std::string(1, '\0') + S("C") + "\x01", false},
      {"GSSAPI response", [](auto& s) { s.SendUserAuth_GssApiWithMic_Response(kKerberos); },
       "\x3c" + S(Unhex("06092a864886f712010202")), false},
      {"GSSAPI token", [](auto& s) { s.SendUserAuth_GssApiWithMic_Token(std::string("t")); }, "\x3d" + S("t"), false},
      {"GSSAPI error token", [](auto& s) { s.SendUserAuth_GssApiWithMic_ErrTok(std::string("e")); }, "\x41" + S("e"),
       false},
      {"GSSAPI error", [](auto& s) { s.SendUserAuth_GssApiWithMic_Error(1, 2, "m", "en"); },
       "\x40" + Unhex("00000001 00000002") + S("m") + S("en"), false},
  };
  for (const Case& c : cases) {
    Bare<TestServer> bare(SSH::kSideServer);
    TestServer& server = bare.authenticator;
    // With both methods enabled, the FAILURE case must list "publickey,password", followed by
    // partial flag 1.
    server.SetEnabledMethods(SSH::kAuthPassword | SSH::kAuthPublicKey);
    // The empty reply leaves the password method open, so each writer runs inside a method that is
    // still in progress.
    server.replies["password"] = [] {};
    const std::string password = Opening("password") + std::string(1, '\0') + S("pw");
    CryptoPP::StringStore request(password);
    // The request's own handling writes nothing because its reply is empty, so Messages() below
    // holds only the writer's output.
    ASSERT_TRUE(server.ProcessUserAuthPacket(request));
    c.write(server);
    EXPECT_EQ(bare.Messages(), std::vector<std::string>{c.message}) << c.name;
    // Ending writers clear the method and the user and run OnUserAuthMethodEnd, whose "end"
    // becomes the last event. The others leave "password pw" as the last event.
    EXPECT_EQ(server.GetMethod(), c.endsMethod ? 0u : SSH::kAuthPassword) << c.name;
    EXPECT_EQ(server.GetUserName(), c.endsMethod ? std::nullopt : std::optional<std::string>("al")) << c.name;
    EXPECT_EQ(bare.events.back(), c.endsMethod ? "end" : "password pw") << c.name;
    // Only SUCCESS authenticates; a FAILURE with the partial flag set does not.
    EXPECT_EQ(server.IsAuthenticated(), c.name == std::string("success")) << c.name;
  }
}

// Up to 250 bytes, a request and its IGNORE take exactly the wire of a
// 300-byte payload (MACs off, no compression); a public-key query takes its own.
TEST(AuthWire, RequestLengthsAreHidden) {
  const struct {
    const char* cipher;
    // 3des-cbc has 8-byte blocks, so 309 rounds up to 312; aes128-cbc has 16-byte blocks, giving
    // 320.
    std::size_t hiddenLength;  // the packet of a 300-byte payload: 300 + 9 rounded up to the block
  } ciphers[] = {{"3des-cbc", 312}, {"aes128-cbc", 320}};
  for (const auto& c : ciphers) {
    SessionOptions options;
    options.cipher = c.cipher;
    options.mac = "none";
    AuthSession s(SSH::kAuthPassword, options);
    SSH::ClientAuthenticator& client = s.client.authenticator;
    // Empty replies keep the server silent, so the only output is the client's own request and
    // IGNORE.
    s.server.authenticator.replies["none"] = [] {};
    s.server.authenticator.replies["password"] = [] {};
    // Payloads: none 31 + user, password 40 + user + password.
    const struct {
      std::string name;
      std::function<void()> request;
      bool hidden;
    } requests[] = {
        {"none 32", [&] { client.RequestNone("a"); }, true},
        {"none 250", [&] { client.RequestNone(std::string(219, 'u')); }, true},
        {"password 50", [&] { client.RequestPassword("alice", std::string("12345"), false); }, true},
        {"password 250", [&] { client.RequestPassword(std::string(100, 'u'), std::string(110, 'p'), false); }, true},
        {"public-key query", [&] { client.RequestPublicKeyQuery("alice", "ssh-rsa", "blob"); }, false},
    };
    for (const auto& r : requests) {
      const std::string name = std::string(c.cipher) + " " + r.name;
      const std::size_t events = s.server.events.size();
      r.request();
      // Read before Pump moves the bytes, so it counts the client's whole output for this request,
      // packet and IGNORE together.
      const auto written = static_cast<std::size_t>(s.client.wire.MaxRetrievable());
      s.Pump();
      std::size_t ignores = 0;
      // Counts IGNORE events the server recorded since just before this request.
      for (std::size_t i = events; i < s.server.events.size(); ++i)
        ignores += s.server.events[i].rfind("ignore", 0) == 0;
      EXPECT_EQ(ignores, r.hidden ? 1u : 0u) << name;
      if (r.hidden) {
        // For example, "none 32" (31 + 1) and "password 250" (40 + 100 + 110) must each total 312
        // bytes under 3des-cbc, like a single 300-byte payload.
        EXPECT_EQ(written, c.hiddenLength) << name;
      } else {
        // The query has no IGNORE, so its wire is only its own packet, which is smaller than the
        // padded length.
        EXPECT_LT(written, c.hiddenLength) << name;
      }
    }
    EXPECT_EQ(s.server.Failure(), "");
  }
}

// A password request asked to flush pushes it out of the compressor's
// history with two IGNOREs of 32,505 bytes, only when zlib compresses.
TEST(AuthWire, PasswordsFlushTheCompressionHistory) {
  for (const char* compression : {"zlib", "none"}) {
    SessionOptions options;
    options.compression = compression;
    AuthSession s(SSH::kAuthPassword, options);
    s.server.authenticator.replies["password"] = [] {};
    s.server.authenticator.replies["password change"] = [] {};
    const std::size_t events = s.server.events.size();
    // Two requests ask to flush, and each brings two IGNOREs of 32505 under zlib, giving the four
    // expected. The third asks for no flush and adds none.
    s.client.authenticator.RequestPassword("alice", std::string("pw"), true);
    s.client.authenticator.RequestPasswordChange("alice", std::string("pw"), std::string("nw"), true);
    s.client.authenticator.RequestPassword("alice", std::string("pw"), false);
    s.Pump();
    Events flushes;
    for (std::size_t i = events; i < s.server.events.size(); ++i)
      if (s.server.events[i] == "ignore 32505") flushes.push_back(s.server.events[i]);
    // Without compression there is no history to flush, so no IGNORE of that size appears.
    EXPECT_EQ(flushes.size(), compression == std::string("zlib") ? 4u : 0u) << compression;
  }
}

// With every log on at both ends, the messages that carry passwords and
// responses show no data, and no secret appears anywhere; a none request
// shows its data.
TEST(AuthWire, LogsHideSecrets) {
  AuthSession s(SSH::kAuthPassword | SSH::kAuthKeyboardInteractive);
  s.client.log.SetAll(true);
  s.server.log.SetAll(true);
  TestServer& server = s.server.authenticator;
  TestClient& client = s.client.authenticator;
  const std::string password = "s3cret-pw", newPassword = "n3w-s3cret", answer = "kbdi-s3cret";
  // The replies chain: the password request draws a change request, the client's reply sends the
  // change, and the keyboard-interactive exchange follows the same pattern.
  server.replies["password"] = [&] { server.SendUserAuth_Password_ChangeReq("Expired", ""); };
  client.replies["change request"] = [&] { client.RequestPasswordChange("alice", password, newPassword, false); };
  server.replies["kbdi"] = [&] { server.SendUserAuth_Kbdi_InfoRequest("", "", {{"Code: ", false}}); };
  client.replies["kbdi"] = [&] { client.SendKbdiInfoResponse({answer}); };
  client.RequestNone("alice");
  s.Pump();
  client.RequestPassword("alice", password, false);
  s.Pump();
  client.RequestKbdi("alice", "");
  s.Pump();
  // The server's hook events do contain the secrets; these are the test's own records, not the
  // logs checked below.
  EXPECT_EQ(s.ServerEvents(), (Events{"start alice", "end", "start alice", "check", "password " + password, "end",
                                      "start alice", "check", "password change " + password + " " + newPassword, "end",
                                      "start alice", "check", "kbdi", "kbdi responses [" + answer + "]", "end"}));

  // The two requests without secrets whose data must be logged; the keyboard-interactive request's
  // language and submethods are both empty strings.
  const std::string none = Opening("none", "alice");
  const std::string kbdi = Opening("keyboard-interactive", "alice") + S("") + S("");
  const std::vector<std::string> sent = s.client.log.Of("send data"), received = s.server.log.Of("receive data");
  for (const auto& lines : {sent, received}) {
    std::vector<std::string> userAuth;
    // Each matching entry keeps its text after the first newline. An entry with no newline gives
    // npos + 1, which is 0, so the whole line is kept.
    for (const std::string& line : lines)
      if (line.find("SSH_MSG_USERAUTH_REQUEST") != std::string::npos ||
          line.find("SSH_MSG_USERAUTH_61") != std::string::npos)
        userAuth.push_back(line.substr(line.find('\n') + 1));
    // In order: none, password, password change, the keyboard-interactive request, and the info
    // response; only the requests that carry no secret show their data.
    EXPECT_EQ(userAuth, (Events{"Data: " + enginetest::UpperHex(none), "(Data not shown)", "(Data not shown)",
                                "Data: " + enginetest::UpperHex(kbdi), "(Data not shown)"}));
  }
  for (const enginetest::RecordingLog* log : {&s.client.log, &s.server.log}) {
    const std::string all = log->All();
    // Each secret is searched for as plain text and in lower- and upper-case hex, across all the
    // text each log holds.
    for (const std::string& secret : {password, newPassword, answer}) {
      EXPECT_EQ(all.find(secret), std::string::npos) << secret;
      EXPECT_EQ(all.find(Hex(secret)), std::string::npos) << secret;
      EXPECT_EQ(all.find(enginetest::UpperHex(secret)), std::string::npos) << secret;
    }
  }
}

}  // namespace auth_wire_tests

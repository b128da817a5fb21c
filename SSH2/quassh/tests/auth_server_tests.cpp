// The server's handling of requests and follow-ups, its defaults and its
// trace, over the test pipe with requests written byte by byte.
#include "auth_session.h"

#include <gtest/gtest.h>

namespace auth_server_tests {

using enginetest::AuthSession;
using enginetest::BasicAuthSession;
using enginetest::Encoded;
using enginetest::PlainServer;
using enginetest::UserAuthRequest;

namespace {

using Events = std::vector<std::string>;

// Password alone is the enabled mask in most cases here, so a publickey request meets a disabled
// method.
const std::uint32_t kPassword = SSH::kAuthPassword;

// SSH_MSG_USERAUTH_REQUEST with another service.
std::string RequestForService(const std::string& service) {
  // Builds the request with user "user" and method "none", so only the service name differs from
  // an ordinary opening.
  return Encoded([&](CryptoPP::BufferedTransformation& out) {
    SSH::PutByte(out, 50);
    SSH::PutStdString(out, "user");
    SSH::PutStdString(out, service);
    SSH::PutStdString(out, "none");
  });
}

// A publickey query whose key blob is cut short.
const std::string kBrokenKeyQuery =
    UserAuthRequest("publickey", std::string("\x00", 1) + qtest::Unhex("00000007 7373682d727361 0000ffff"));

}  // namespace

// Each case: the client's raw messages, the server's hook calls, what the
// client received (a client that takes every message: "auth 51" is a
// FAILURE; UNIMPLEMENTED), the server's failure.
TEST(AuthServer, Requests) {
  // An INFO_RESPONSE with zero responses: byte 61, then a count word of zero. It is sent while no
  // keyboard-interactive exchange is open, so it must draw UNIMPLEMENTED.
  const std::string infoResponse = qtest::Unhex("3d 00000000");
  // Fields: setUp adjusts the TestServer's hooks before any message is written. server and client
  // are the expected events of each side. failure is the server's Failure() text, where "" means
  // it did not fail.
  const struct Case {
    const char* name;
    std::uint32_t enabled;
    std::function<void(enginetest::TestServer&)> setUp;
    std::vector<std::string> messages;
    Events server;
    Events client;
    const char* failure;
  } cases[] = {
      {"a service other than ssh-connection", kPassword, nullptr, {RequestForService("ssh-userauth")}, {}, {}, "7: "},
      {"an unsupported method: FAILURE, then an end without a start",
       kPassword,
       nullptr,
       {UserAuthRequest("hostbased", "whatever")},
       {"unsupported hostbased", "end"},
       {"auth 51"},
       ""},
      {"a disabled method: its fields are not read",
       kPassword,
       nullptr,
       {kBrokenKeyQuery},
       {"start user", "end"},
       {"auth 51"},
       ""},
      {"CheckMethodAndUserName refuses",
       kPassword,
       [](auto& a) { a.checkAnswer = false; },
       {UserAuthRequest("password", "broken")},
       {"start user", "check", "end"},
       {"auth 51"},
       ""},
      {"two requests without a reply: the second ends the first",
       kPassword,
       [](auto& a) { a.replies["password"] = [] {}; },
       {UserAuthRequest("password", Encoded([](auto& out) {
                          // A false flag makes this a plain password request rather than a change;
                          // the string after it is the password that the server hook records.
                          SSH::PutBoolean(out, false);
                          SSH::PutStdString(out, "one");
                        })),
        UserAuthRequest("password", Encoded([](auto& out) {
                          // This second request arrives while the first method is still open. The
                          // expected events show "end" for the first before the second "start",
                          // and no "end" for the second.
                          SSH::PutBoolean(out, false);
                          SSH::PutStdString(out, "two");
                        }))},
       {"start user", "check", "password one", "end", "start user", "check", "password two"},
       {},
       ""},
      {"follow-ups outside their method",
       kPassword | SSH::kAuthKeyboardInteractive,
       [](auto& a) {
         // The empty password reply leaves that method open, so the follow-ups after the password
         // request are tested while another method is in progress.
         a.replies["password"] = [] {};
         // The INFO_REQUEST sent here is what the client records as "auth 60". The 63, 65 and 66
         // sent afterwards are still refused, because they are GSSAPI follow-ups and do not belong
         // to keyboard-interactive.
         a.replies["kbdi"] = [&a] { a.SendUserAuth_Kbdi_InfoRequest("", "", {{"Code: ", true}}); };
       },
       {infoResponse, "\x3f", qtest::Unhex("41 00000000"), qtest::Unhex("42 00000000"),
        UserAuthRequest("password", Encoded([](auto& out) {
                          // The follow-ups after this request are refused just as before it, and
                          // do not end it; the password method ends only when the
                          // keyboard-interactive request arrives.
                          SSH::PutBoolean(out, false);
                          SSH::PutStdString(out, "pw");
                        })),
        infoResponse, "\x3f", qtest::Unhex("41 00000000"), qtest::Unhex("42 00000000"),
        UserAuthRequest("keyboard-interactive", qtest::Unhex("00000000 00000000")), "\x3f", qtest::Unhex("41 00000000"),
        qtest::Unhex("42 00000000"), "\x46"},
       {"start user", "check", "password pw", "end", "start user", "check", "kbdi"},
       {"unimplemented 4", "unimplemented 5", "unimplemented 6", "unimplemented 7", "unimplemented 9",
        "unimplemented 10", "unimplemented 11", "unimplemented 12", "auth 60", "unimplemented 14", "unimplemented 15",
        "unimplemented 16", "unimplemented 17"},
       ""},
      {"a short password request",
       kPassword,
       nullptr,
       {UserAuthRequest("password", std::string(1, '\0'))},
       {"start user", "check"},
       {},
       "2: unexpected end of packet"},
  };
  // Each case gets a fresh session, so no method, mark or reply carries over from the previous
  // case.
  for (const Case& c : cases) {
    BasicAuthSession<enginetest::RecordingAuthenticator, enginetest::TestServer> s(c.enabled);
    if (c.setUp) c.setUp(s.server.authenticator);
    // Every message is queued before the single Pump, so the server reads them in order without
    // waiting for its own answers.
    for (const std::string& m : c.messages) s.client.Write(m);
    s.Pump();
    EXPECT_EQ(s.ServerEvents(), c.server) << c.name;
    EXPECT_EQ(s.ClientEvents(), c.client) << c.name;
    EXPECT_EQ(s.server.Failure(), c.failure) << c.name;
    // No case authenticates, whether it fails, refuses or leaves a method open.
    EXPECT_FALSE(s.server.authenticator.IsAuthenticated()) << c.name;
  }
}

// Every enabled method draws FAILURE from a server that overrides no hook;
// "none" is listed when it is enabled.
TEST(AuthServer, HooksNotOverriddenRefuse) {
  // 63 sets six method bits, and PlainServer keeps every library hook, so each request meets the
  // default check and handler. The FAILURE lists six names, including none because it is enabled.
  BasicAuthSession<enginetest::TestClient, PlainServer> s(63);
  SSH::ClientAuthenticator& client = s.client.authenticator;
  const std::function<void()> requests[] = {
      [&] { client.RequestNone("alice"); },
      [&] { client.RequestPassword("alice", std::string("pw"), false); },
      [&] { client.RequestPasswordChange("alice", std::string("pw"), std::string("new"), false); },
      [&] { client.RequestPublicKeyQuery("alice", "ssh-rsa", "blob"); },
      [&] { client.RequestPublicKeySig("alice", "ssh-rsa", "blob", "signature"); },
      [&] { client.RequestKbdi("alice", ""); },
      [&] { client.RequestGssApiWithMic("alice", {enginetest::kKerberos}); },
      [&] { client.RequestGssApiKeyEx("alice", std::string("mic")); },
  };
  // Each request is pumped on its own, so its FAILURE returns before the next is sent; the eight
  // requests give the eight identical events checked below.
  for (const auto& request : requests) {
    request();
    s.Pump();
  }
  EXPECT_EQ(s.ClientEvents(),
            Events(8, "failure none,publickey,gssapi-keyex,gssapi-with-mic,keyboard-interactive,password 0"));
  // Each FAILURE ends the method, so none is left in progress afterwards.
  EXPECT_EQ(s.server.authenticator.GetMethod(), 0u);
  EXPECT_FALSE(s.server.authenticator.IsAuthenticated());
}

TEST(AuthServer, Trace) {
  const std::string entering = "Entering ServerAuthenticator::ProcessUserAuthPacket()";
  const std::string exiting = "Exiting ServerAuthenticator::ProcessUserAuthPacket()";
  // Builds the handling line for a request from user "user" to ssh-connection with the given
  // method.
  const auto handling = [](const std::string& method) {
    return "Handling SSH_MSG_USERAUTH_REQUEST for user 'user', service 'ssh-connection', method '" + method + "'";
  };
  const std::string password = UserAuthRequest("password", Encoded([](auto& out) {
                                                 SSH::PutBoolean(out, false);
                                                 SSH::PutStdString(out, "secret");
                                               }));
  const struct Case {
    const char* name;
    std::string message;
    Events trace;
  } cases[] = {
      {"disabled",
       kBrokenKeyQuery,
       {entering, handling("publickey"), "Calling OnUserAuthMethodStart()", "Authentication method is disabled",
        "In SendUserAuthFailure()", "Calling OnUserAuthMethodEnd()", exiting}},
      {"unsupported",
       UserAuthRequest("hostbased"),
       {entering, handling("hostbased"), "Calling OnUnsupportedAuthMethod()", "In SendUserAuthFailure()",
        "Calling OnUserAuthMethodEnd()", exiting}},
      {"accepted",
       password,
       {entering, handling("password"), "Calling OnUserAuthMethodStart()", "Calling CheckMethodAndUserName()",
        "Calling HandleUserAuth_Password()", "In SendUserAuthSuccess()", "Calling OnUserAuthMethodEnd()", exiting}},
      {"unrecognized", "\x46", {entering, "Unrecognized authentication packet", exiting}},
      {"outside its method", "\x3f", {entering, exiting}},
  };
  // Every case runs with trace on and then off. With trace off, the log must hold no trace lines
  // at all, so the expected list is empty.
  for (bool on : {true, false}) {
    for (const Case& c : cases) {
      AuthSession s(kPassword);
      // Only the accepted case reaches the password hook; this reply makes it send SUCCESS, which
      // produces the "In SendUserAuthSuccess()" line.
      s.server.authenticator.replies["password"] = [&] { s.server.authenticator.SendUserAuthSuccess(); };
      s.server.log.trace = on;
      s.client.Write(c.message);
      s.Pump();
      EXPECT_EQ(s.server.log.Of("trace"), on ? c.trace : Events{}) << c.name;
    }
  }
}

}  // namespace auth_server_tests

// Engine client against engine server: the methods end to end and the
// client's reply guards.
#include "SSH2/quassh/auth/signed_data.h"
#include "auth_session.h"

#include <gtest/gtest.h>

namespace auth_session_tests {

using enginetest::AuthSession;
using enginetest::Encoded;
using enginetest::TestServer;

namespace {

using Events = std::vector<std::string>;

// Method bits that the tests combine with | to choose which methods the server enables; FAILURE
// lists name exactly the enabled ones.
const std::uint32_t kNone = SSH::kAuthNone, kPassword = SSH::kAuthPassword, kPublicKey = SSH::kAuthPublicKey,
                    kKbdi = SSH::kAuthKeyboardInteractive;

// Concatenates each field as an SSH string: {"token"} gives a length word of 5, then "token". Used
// to hand-build message bodies.
std::string Strings(const std::vector<std::string>& fields) {
  return Encoded([&](CryptoPP::BufferedTransformation& out) {
    for (const std::string& f : fields) SSH::PutStdString(out, f);
  });
}

}  // namespace

// none is not enabled here, so the first request gets "start" and "end" but no "check" or method
// hook, and its FAILURE lists only the three enabled methods with partial 0.
TEST(AuthSession, PasswordThenLateRequest) {
  AuthSession s(kPublicKey | kKbdi | kPassword);
  TestServer& server = s.server.authenticator;
  SSH::ClientAuthenticator& client = s.client.authenticator;
  // Judges by the password the hook stored before running this reply: "wrong" draws FAILURE,
  // "right" draws SUCCESS.
  server.replies["password"] = [&] {
    if (server.lastPassword == "right")
      server.SendUserAuthSuccess();
    else
      server.SendUserAuthFailure(false);
  };
  client.RequestNone("alice");
  s.Pump();
  client.RequestPassword("alice", std::string("wrong"), false);
  s.Pump();
  EXPECT_FALSE(client.IsAuthenticated() || server.IsAuthenticated());
  client.RequestPassword("alice", std::string("right"), false);
  s.Pump();

  const std::string failure = "failure publickey,keyboard-interactive,password 0";
  EXPECT_EQ(s.ClientEvents(), (Events{failure, failure, "success"}));
  EXPECT_EQ(s.ServerEvents(), (Events{"start alice", "end", "start alice", "check", "password wrong", "end",
                                      "start alice", "check", "password right", "end"}));
  EXPECT_TRUE(client.IsAuthenticated() && server.IsAuthenticated());
  // After SUCCESS the client holds no method and the server holds no user name.
  EXPECT_EQ(client.GetMethod(), 0u);
  EXPECT_EQ(server.GetUserName(), std::nullopt);

  // Drops the events so far, so the checks below see only the late request.
  s.Forget();
  client.RequestPassword("alice", std::string("right"), false);
  s.Pump();
  // After SUCCESS no start or method hook runs for another request; the server's only event is
  // "late 50", and neither side fails.
  EXPECT_EQ(s.ServerEvents(), Events{"late 50"});
  EXPECT_EQ(s.ClientEvents(), Events{});
  EXPECT_EQ(s.client.Failure() + s.server.Failure(), "");
}

TEST(AuthSession, PasswordChange) {
  AuthSession s(kPassword);
  TestServer& server = s.server.authenticator;
  SSH::ClientAuthenticator& client = s.client.authenticator;
  // The password hook answers with a change request, which ends the first method. The client's
  // reply sends the change from inside its hook, so one Pump covers the whole exchange.
  server.replies["password"] = [&] { server.SendUserAuth_Password_ChangeReq("Password expired", "en"); };
  server.replies["password change"] = [&] { server.SendUserAuthSuccess(); };
  s.client.authenticator.replies["change request"] = [&] {
    client.RequestPasswordChange("alice", std::string("old"), std::string("new"), false);
  };
  client.RequestPassword("alice", std::string("old"), false);
  s.Pump();
  // The prompt and its language appear as the server sent them; the client gets no FAILURE between
  // the change request and success.
  EXPECT_EQ(s.ClientEvents(), (Events{"change request Password expired en", "success"}));
  EXPECT_EQ(s.ServerEvents(), (Events{"start alice", "check", "password old", "end", "start alice", "check",
                                      "password change old new", "end"}));
  EXPECT_TRUE(client.IsAuthenticated() && server.IsAuthenticated());
}

// Query, PK_OK, a signature over the session's data, the server's check. A
// signature over another session's data is refused.
TEST(AuthSession, PublicKey) {
  CryptoPP::AutoSeededRandomPool rng;
  for (const char* type : {"dsa", "rsa"}) {
    // The false pass checks that a valid signature over the wrong session data is refused.
    for (bool rightSession : {true, false}) {
      const std::string name = std::string(type) + (rightSession ? "" : " other session");
      AuthSession s(kPublicKey | kPassword);
      TestServer& server = s.server.authenticator;
      SSH::ClientAuthenticator& client = s.client.authenticator;
      const Signer& signer = enginetest::KeygenSigner(type);
      const std::string algorithm = signer.GetAlgorithmName();
      const std::string blob = Encoded([&](auto& out) { signer.EncodePublicKey(out); });
      // The query reply sends PK_OK only for a well-formed blob equal to the client's own;
      // anything else draws FAILURE.
      server.replies["publickey"] = [&] {
        if (SSH::ServerAuthenticator::IsValidPublicKeyBlob(algorithm, server.lastKeyBlob) && server.lastKeyBlob == blob)
          server.SendUserAuth_PublicKey_PkOk(algorithm, blob);
        else
          server.SendUserAuthFailure(false);
      };
      server.replies["publickey sig"] = [&] {
        // The server checks the signature against its own session data for this user, algorithm
        // and blob, so a signature made over altered data fails here.
        if (server.VerifyPublicKeySignature(*server.GetUserName(), algorithm, server.lastKeyBlob, server.lastSignature))
          server.SendUserAuthSuccess();
        else
          server.SendUserAuthFailure(false);
      };
      s.client.authenticator.replies["pk ok"] = [&] {
        CryptoPP::SecByteBlock sessionId = s.client.transport.SessionId();
        // Flipping the low bit of the first session-id byte gives data the server does not
        // rebuild, so the signature is well formed but fails verification.
        if (!rightSession) sessionId[0] ^= 1;
        std::string data;
        // The signed data covers the session id, user, algorithm and blob. The user must be the
        // one in the request, since the server verifies with GetUserName.
        SSH::BuildPublicKeySignatureData(data, sessionId, "alice", algorithm, blob);
        client.RequestPublicKeySig("alice", algorithm, blob, signer.Sign(rng, data.data(), data.size()));
      };
      client.RequestPublicKeyQuery("alice", algorithm, blob);
      s.Pump();
      // Both passes get PK_OK first; only the signature step differs, ending in SUCCESS or in a
      // FAILURE that lists the two enabled methods.
      EXPECT_EQ(s.ClientEvents(),
                (Events{"pk ok " + algorithm, rightSession ? "success" : "failure publickey,password 0"}))
          << name;
      EXPECT_EQ(s.ServerEvents(), (Events{"start alice", "check", "publickey " + algorithm, "end", "start alice",
                                          "check", "publickey sig " + algorithm, "end"}))
          << name;
      EXPECT_EQ(server.IsAuthenticated(), rightSession) << name;
      EXPECT_EQ(client.IsAuthenticated(), rightSession) << name;
    }
  }
}

TEST(AuthSession, KeyboardInteractive) {
  AuthSession s(kKbdi);
  TestServer& server = s.server.authenticator;
  SSH::ClientAuthenticator& client = s.client.authenticator;
  const std::string password = "pw", code = "123";
  server.replies["kbdi"] = [&] {
    server.SendUserAuth_Kbdi_InfoRequest("Login", "Answer both", {{"Password: ", false}, {"Code: ", true}});
  };
  // Answers both prompts in their order; the server's "kbdi responses" event shows them as
  // "[pw,123]".
  s.client.authenticator.replies["kbdi"] = [&] { client.SendKbdiInfoResponse({password, code}); };
  server.replies["kbdi responses"] = [&] { server.SendUserAuthSuccess(); };
  client.RequestKbdi("alice", "pam");
  s.Pump();
  // Each prompt shows its text, a colon and its echo flag, so "Password: " with echo off becomes
  // "Password: :0".
  EXPECT_EQ(s.ClientEvents(), (Events{"kbdi Login Answer both [Password: :0 Code: :1]", "success"}));
  // No "end" between "kbdi" and "kbdi responses": an INFO_REQUEST keeps the method open, unlike
  // PK_OK or a change request.
  EXPECT_EQ(s.ServerEvents(), (Events{"start alice", "check", "kbdi pam", "kbdi responses [pw,123]", "end"}));
  EXPECT_TRUE(client.IsAuthenticated() && server.IsAuthenticated());
}

// An empty request is answered at once with no responses and no hook; the
// exchange goes on, so the FAILURE that follows is taken.
TEST(AuthSession, EmptyInfoRequestIsAnsweredAtOnce) {
  AuthSession s(kKbdi);
  TestServer& server = s.server.authenticator;
  SSH::ClientAuthenticator& client = s.client.authenticator;
  // An INFO_REQUEST with no prompts, which the client must answer without consulting its own hook.
  server.replies["kbdi"] = [&] { server.SendUserAuth_Kbdi_InfoRequest("", "", {}); };
  // The empty reply keeps the server's method open, so the exchange is still in progress when the
  // checks below run.
  server.replies["kbdi responses"] = [] {};
  client.RequestKbdi("alice", "");
  s.Pump();
  // The client records nothing, because its kbdi hook is not called for a request with no prompts.
  EXPECT_EQ(s.ClientEvents(), Events{});
  EXPECT_EQ(s.ServerEvents(), (Events{"start alice", "check", "kbdi", "kbdi responses []"}));
  // The client is still in keyboard-interactive with a request outstanding, which is why the
  // FAILURE sent below is accepted as a reply.
  EXPECT_EQ(client.GetMethod(), kKbdi);
  EXPECT_TRUE(client.IsRequestSent());
  server.SendUserAuthFailure(false);
  s.Pump();
  EXPECT_EQ(s.ClientEvents(), Events{"failure keyboard-interactive 0"});
  EXPECT_EQ(s.client.Failure(), "");
}

// The client's guards: a reply that no request drew, and the method reset
// after a reply whose hook sent nothing new. What the client leaves
// unhandled draws UNIMPLEMENTED, which the server's manager reports.
TEST(AuthSession, ClientReplyGuards) {
  // Byte 51 (FAILURE), the list "password" and a partial flag of 0, built by hand so it can reach
  // the client with no request outstanding.
  const std::string failureFrame = "\x33" + Strings({"password"}) + std::string(1, '\0');
  // unimplemented holds the UNIMPLEMENTED events the server records; failure is the client's
  // Failure() text.
  const struct Case {
    const char* name;
    std::function<void(AuthSession&)> run;
    Events client;
    Events unimplemented;
    const char* failure;
  } cases[] = {
      {"SUCCESS before any request",
       [](AuthSession& s) { s.server.Write("\x34"); },
       {},
       {},
       "11: unexpected user authentication message: SSH_MSG_USERAUTH_SUCCESS"},
      {"FAILURE before any request",
       [&](AuthSession& s) { s.server.Write(failureFrame); },
       {},
       {},
       "11: unexpected user authentication message: SSH_MSG_USERAUTH_FAILURE"},
      {"second FAILURE after a hook that sent nothing",
       [](AuthSession& s) {
         // The first FAILURE resets the client's method, and its failure hook sends nothing new,
         // so the second FAILURE finds no request to answer.
         s.server.authenticator.replies["none"] = [&] {
           s.server.authenticator.SendUserAuthFailure(false);
           s.server.authenticator.SendUserAuthFailure(false);
         };
         s.client.authenticator.RequestNone("alice");
       },
       {"failure none,password 0"},
       {},
       "11: unexpected user authentication message: SSH_MSG_USERAUTH_FAILURE"},
      {"60 after none, then FAILURE",
       [](AuthSession& s) {
         // PK_OK does not answer a none request, so the client leaves it to UNIMPLEMENTED. The
         // expected failure shows the following FAILURE is no longer taken as a reply either.
         s.server.authenticator.replies["none"] = [&] {
           s.server.authenticator.SendUserAuth_PublicKey_PkOk("ssh-rsa", "blob");
           s.server.authenticator.SendUserAuthFailure(false);
         };
         s.client.authenticator.RequestNone("alice");
       },
       {},
       {"unimplemented 4"},
       "11: unexpected user authentication message: SSH_MSG_USERAUTH_FAILURE"},
      {"61, 64 and 65 outside GSSAPI",
       [](AuthSession& s) {
         // No request is open, so each of these three draws UNIMPLEMENTED. Unlike the stray
         // SUCCESS and FAILURE cases, none of them is fatal.
         s.server.Write("\x3d" + Strings({"token"}));
         s.server.Write("\x40" + std::string(8, '\0') + Strings({"message", "en"}));
         s.server.Write("\x41" + Strings({"token"}));
       },
       {},
       {"unimplemented 4", "unimplemented 5", "unimplemented 6"},
       ""},
      {"banners before and during a request",
       [](AuthSession& s) {
         // One banner comes before any request and one comes inside the server's reply; both reach
         // the banner hook. The empty language leaves the trailing space in "banner Again ".
         s.server.authenticator.SendUserAuthBanner("Welcome", "en");
         s.server.authenticator.replies["none"] = [&] {
           s.server.authenticator.SendUserAuthBanner("Again", "");
           s.server.authenticator.SendUserAuthFailure(false);
         };
         s.client.authenticator.RequestNone("alice");
       },
       {"banner Welcome en", "banner Again ", "failure none,password 0"},
       {},
       ""},
      {"a hook's exception passes after the clean-up",
       [](AuthSession& s) {
         // The exception leaves the failure hook and becomes the client's failure text, yet the
         // checks after the loop still find the method reset.
         s.client.authenticator.replies["failure"] = [] { throw SSH::CauseToDisconnect(11, "policy", "en"); };
         s.client.authenticator.RequestNone("alice");
       },
       {"failure none,password 0"},
       {},
       "11: policy"},
      {"a short FAILURE",
       [](AuthSession& s) {
         // The empty reply keeps the server silent, so only the hand-written frame answers the
         // request.
         s.server.authenticator.replies["none"] = [] {};
         s.client.authenticator.RequestNone("alice");
         // Three bytes: byte 51 and only part of its method list's length word, so reading the
         // list runs off the end of the packet.
         s.server.Write(std::string("\x33\x00\x00", 3));
       },
       {},
       {},
       "2: unexpected end of packet"},
  };
  for (const Case& c : cases) {
    // none and password are enabled, so the FAILURE lists read "none,password".
    AuthSession s(kNone | kPassword);
    c.run(s);
    s.Pump();
    EXPECT_EQ(s.ClientEvents(), c.client) << c.name;
    Events unimplemented;
    // Only UNIMPLEMENTED events are compared; the server's hook events vary from case to case.
    for (const std::string& e : s.ServerEvents())
      if (e.rfind("unimplemented", 0) == 0) unimplemented.push_back(e);
    EXPECT_EQ(unimplemented, c.unimplemented) << c.name;
    EXPECT_EQ(s.client.Failure(), c.failure) << c.name;
    // Every case ends with no method and no authentication, including the cases that fail or
    // throw.
    EXPECT_EQ(s.client.authenticator.GetMethod(), 0u) << c.name;
    EXPECT_FALSE(s.client.authenticator.IsAuthenticated()) << c.name;
  }
}

}  // namespace auth_session_tests

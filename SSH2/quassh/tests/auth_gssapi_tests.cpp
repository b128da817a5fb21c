// The two GSSAPI methods as wire formats and hooks, both sides.
#include "auth_session.h"

#include <gtest/gtest.h>

namespace auth_gssapi_tests {

using enginetest::AuthSession;
using enginetest::Encoded;
using enginetest::kKerberos;
using enginetest::UserAuthRequest;

namespace {

using Events = std::vector<std::string>;

const std::uint32_t kWithMic = SSH::kAuthGssApiWithMic, kKeyEx = SSH::kAuthGssApiKeyEx;

// DER bytes of an OID, the form each mechanism string in a gssapi request carries.
std::string Der(const CryptoPP::OID& oid) {
  return Encoded([&](CryptoPP::BufferedTransformation& out) { oid.DEREncode(out); });
}

}  // namespace

// Three mechanisms, the middle one not an object identifier in DER.
TEST(AuthGssApi, MechanismsThatDoNotDecodeAreCounted) {
  const CryptoPP::OID spnego = CryptoPP::OID(1) + 3 + 6 + 1 + 5 + 5 + 2;
  // The broken entries are a DER value with tag 04 (OCTET STRING) rather than an OID, an OID whose
  // length 5 is followed by a single byte, and the empty string.
  for (const std::string& broken : {qtest::Unhex("04 01 00"), qtest::Unhex("06 05 2a"), std::string()}) {
    AuthSession s(kWithMic);
    // The hook does nothing, so only the server's report of the mechanisms is checked.
    s.server.authenticator.replies["gss mechs"] = [] {};
    s.client.Write(UserAuthRequest("gssapi-with-mic", Encoded([&](CryptoPP::BufferedTransformation& out) {
                                     SSH::PutUInt32(out, 3);
                                     SSH::PutStdString(out, Der(kKerberos));
                                     SSH::PutStdString(out, broken);
                                     SSH::PutStdString(out, Der(spnego));
                                   })));
    s.Pump();
    // The event lists the mechanisms that decoded, in request order, then "failed 1" counting the
    // one that did not, whichever broken form it had.
    EXPECT_EQ(s.ServerEvents(),
              (Events{"start user", "check", "gss mechs 1.2.840.113554.1.2.2 1.3.6.1.5.5.2 failed 1"}))
        << qtest::Hex(broken);
    // A mechanism that fails to decode does not make the server fail the exchange.
    EXPECT_EQ(s.server.Failure(), "");
  }
}

// Every message of gssapi-with-mic in one exchange, each answered by the
// other side's hook; the client's error token ends the method, after which
// the follow-ups are not handled; then gssapi-keyex brings its MIC.
TEST(AuthGssApi, EveryMessageReachesItsHook) {
  AuthSession s(kWithMic | kKeyEx);
  enginetest::TestServer& server = s.server.authenticator;
  enginetest::TestClient& client = s.client.authenticator;
  server.replies["gss mechs"] = [&] { server.SendUserAuth_GssApiWithMic_Response(kKerberos); };
  client.replies["gss response"] = [&] { client.SendGssApiToken(std::string("c1")); };
  // The server answers the client's token with an error and then a token of its own; the client
  // sees both, in that order.
  server.replies["gss token"] = [&] {
    server.SendUserAuth_GssApiWithMic_Error(851968, 5, "no credentials", "en");
    server.SendUserAuth_GssApiWithMic_Token(std::string("s1"));
  };
  client.replies["gss token"] = [&] { client.SendGssApiMic(std::string("mic1")); };
  server.replies["gss mic"] = [&] { server.SendUserAuth_GssApiWithMic_ErrTok(std::string("e1")); };
  client.replies["gss errtok"] = [&] { client.SendGssApiExchangeComplete(); };
  server.replies["gss complete"] = [] {};
  // Starts the chain of request, response, token, error and token, MIC, error token and complete,
  // each sent by a hook replying to the previous message.
  client.RequestGssApiWithMic("alice", {kKerberos});
  s.Pump();
  EXPECT_EQ(s.ClientEvents(), (Events{"gss response 1.2.840.113554.1.2.2", "gss error 851968 5 no credentials en",
                                      "gss token s1", "gss errtok e1"}));
  EXPECT_EQ(s.ServerEvents(), (Events{"start alice", "check", "gss mechs 1.2.840.113554.1.2.2 failed 0", "gss token c1",
                                      "gss mic mic1", "gss complete"}));
  EXPECT_EQ(client.GetMethod(), kWithMic);
  EXPECT_EQ(server.GetMethod(), kWithMic);

  // Forget clears the recorded events, so the next checks see only what follows.
  s.Forget();
  client.SendGssApiErrTok(std::string("e2"));
  client.SendGssApiToken(std::string("late"));
  client.SendGssApiExchangeComplete();
  client.SendGssApiMic(std::string("late"));
  s.Pump();
  // The error token reaches the server and ends the method; the three later messages are not
  // handled, and the client gets one unimplemented event for each.
  EXPECT_EQ(s.ServerEvents(), (Events{"gss errtok e2", "end"}));
  EXPECT_EQ(s.ClientEvents(), (Events{"unimplemented 9", "unimplemented 10", "unimplemented 11"}));
  EXPECT_EQ(server.GetMethod(), 0u);

  s.Forget();
  // gssapi-keyex delivers its MIC to the server's hook with no token exchange before it; replying
  // with success authenticates both sides.
  server.replies["gss keyex"] = [&] { server.SendUserAuthSuccess(); };
  client.RequestGssApiKeyEx("alice", std::string("kx-mic"));
  s.Pump();
  EXPECT_EQ(s.ServerEvents(), (Events{"start alice", "check", "gss keyex kx-mic", "end"}));
  EXPECT_EQ(s.ClientEvents(), Events{"success"});
  EXPECT_TRUE(client.IsAuthenticated() && server.IsAuthenticated());
}

}  // namespace auth_gssapi_tests

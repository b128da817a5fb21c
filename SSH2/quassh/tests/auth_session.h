/*
 * Wraps the library's client and server authenticators in test subclasses whose hooks each append
 * a "hook details" line to an events vector owned by the endpoint. Each hook then runs whatever
 * reply the test stored under the hook's name, so a reply can send the next message from inside
 * the hook. TestServer's HandleUserAuth_ hooks fall back to the base behaviour when no reply is
 * stored, and they keep the last password, key blob and signature so a reply can judge them.
 * BasicAuthSession sets the server's enabled methods, connects, and marks how many events each
 * side already has, so ClientEvents and ServerEvents show only what came later. Replies must be
 * stored before Pump runs the exchange, and each events vector must outlive the authenticator that
 * holds it by reference.
 */
#pragma once
// An engine client and server that authenticate over the test pipe: test
// programs on the two authenticators whose hooks record their calls among the
// endpoint's events and answer as the test says.

#include "SSH2/quassh/auth/client_authenticator.h"
#include "SSH2/quassh/auth/server_authenticator.h"
#include "session_pipe.h"

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace enginetest {

// Copies exactly size() bytes, so embedded zero bytes survive; binary tokens and passwords can be
// compared as strings.
inline std::string Text(const CryptoPP::ConstByteArrayParameter& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.begin()), bytes.size());
}

// "1.2.840.113554.1.2.2"
inline std::string OidText(const CryptoPP::OID& oid) {
  // Uses OID::Print, so the text matches the dotted form the events and expectations use.
  std::ostringstream text;
  oid.Print(text);
  return text.str();
}

// Built one arc at a time with OID's operator+. As an inline variable, every test file shares the
// same object.
inline const CryptoPP::OID kKerberos = CryptoPP::OID(1) + 2 + 840 + 113554 + 1 + 2 + 2;

// Records hooks as "hook details" ("failure publickey,password 0", "pk ok
// ssh-rsa", "kbdi name instruction [Password:0 Code:1]"), then runs the reply
// given for the hook's name; without one, it does what the library does.
class TestClient : public SSH::ClientAuthenticator {
 public:
  // Keeps only a reference to the endpoint's events, so the vector must outlive this
  // authenticator.
  explicit TestClient(std::vector<std::string>& events) : m_events(events) {}

  void OnBanner(const std::string& message, const std::string& language) override {
    Record("banner", message + " " + language);
  }
  void OnFailure(const std::string& methods, bool partialSuccess) override {
    Record("failure", methods + " " + std::to_string(partialSuccess));
  }
  void OnSuccess() override { Record("success", ""); }
  void OnPasswordChangeRequest(const std::string& prompt, const std::string& language) override {
    Record("change request", prompt + " " + language);
  }
  // The key blob argument is ignored; only the algorithm goes into the event.
  void OnPublicKeyOk(const std::string& algorithm, const std::string&) override { Record("pk ok", algorithm); }
  void OnKbdiInfoRequest(const std::string& name, const std::string& instruction,
                         const std::vector<SSH::KbdiPrompt>& prompts) override {
    std::string list;
    // Each prompt becomes its text, a colon and the echo flag as 0 or 1, joined by spaces. For
    // example, {"Code: ", true} gives "Code: :1".
    for (const SSH::KbdiPrompt& p : prompts) list += (list.empty() ? "" : " ") + p.text + ":" + std::to_string(p.echo);
    Record("kbdi", name + " " + instruction + " [" + list + "]");
  }
  void OnGssApiResponse(const CryptoPP::OID& mechanism) override { Record("gss response", OidText(mechanism)); }
  void OnGssApiToken(const CryptoPP::ConstByteArrayParameter& token) override { Record("gss token", Text(token)); }
  void OnGssApiError(std::uint32_t major, std::uint32_t minor, const std::string& message,
                     const std::string& language) override {
    Record("gss error", std::to_string(major) + " " + std::to_string(minor) + " " + message + " " + language);
  }
  void OnGssApiErrTok(const CryptoPP::ConstByteArrayParameter& token) override { Record("gss errtok", Text(token)); }

  // Keyed by the hook word used in the event, e.g. "change request" or "pk ok". A reply may call
  // the authenticator again, such as sending the next request from inside the hook.
  std::map<std::string, std::function<void()>> replies;

 private:
  // The event is recorded before the reply runs, so anything the reply causes appears after it in
  // the events.
  void Record(const std::string& hook, const std::string& details) {
    m_events.push_back(details.empty() ? hook : hook + " " + details);
    if (auto reply = replies.find(hook); reply != replies.end()) reply->second();
  }
  std::vector<std::string>& m_events;
};

// Records hooks the same way ("start user", "password secret", "gss mechs
// 1.2.840.113554.1.2.2 failed 0"); a HandleUserAuth_... without a reply gives
// the library's FAILURE.
class TestServer : public SSH::ServerAuthenticator {
 public:
  // Starts with no methods enabled; BasicAuthSession or the test enables them with
  // SetEnabledMethods.
  explicit TestServer(std::vector<std::string>& events) : ServerAuthenticator(0), m_events(events) {}

  // Records "(absent)" when GetUserName holds no value.
  void OnUserAuthMethodStart() override { Record("start", GetUserName().value_or("(absent)")); }
  void OnUserAuthMethodEnd() override { Record("end", ""); }
  void OnUnsupportedAuthMethod(const std::string& method) override { Record("unsupported", method); }
  // Returning false makes the server refuse before any HandleUserAuth_ hook runs; the Requests
  // test shows "check" followed directly by "end".
  bool CheckMethodAndUserName() override {
    Record("check", "");
    return checkAnswer;
  }
  void HandleUserAuth_None() override {
    // Each HandleUserAuth_ hook calls the base handler only when Record ran no reply. A stored
    // reply that sends nothing therefore leaves the method open.
    if (!Record("none", "")) ServerAuthenticator::HandleUserAuth_None();
  }
  void HandleUserAuth_Password(const CryptoPP::ConstByteArrayParameter& password) override {
    // Stored before Record, so a "password" reply can read it. A password change does not update
    // it.
    lastPassword = Text(password);
    if (!Record("password", Text(password))) ServerAuthenticator::HandleUserAuth_Password(password);
  }
  void HandleUserAuth_PasswordChange(const CryptoPP::ConstByteArrayParameter& oldPassword,
                                     const CryptoPP::ConstByteArrayParameter& newPassword) override {
    if (!Record("password change", Text(oldPassword) + " " + Text(newPassword)))
      ServerAuthenticator::HandleUserAuth_PasswordChange(oldPassword, newPassword);
  }
  void HandleUserAuth_PublicKey(const std::string& algorithm, const std::string& keyBlob) override {
    // Stored before the reply runs, so the reply can validate or compare the blob.
    lastKeyBlob = keyBlob;
    if (!Record("publickey", algorithm)) ServerAuthenticator::HandleUserAuth_PublicKey(algorithm, keyBlob);
  }
  void HandleUserAuth_PublicKeySig(const std::string& algorithm, const std::string& keyBlob,
                                   const std::string& signature) override {
    lastKeyBlob = keyBlob;
    lastSignature = signature;
    if (!Record("publickey sig", algorithm))
      ServerAuthenticator::HandleUserAuth_PublicKeySig(algorithm, keyBlob, signature);
  }
  void HandleUserAuth_Kbdi(const std::string& submethods) override {
    if (!Record("kbdi", submethods)) ServerAuthenticator::HandleUserAuth_Kbdi(submethods);
  }
  void HandleUserAuth_Kbdi_InfoResponse(const std::vector<CryptoPP::ConstByteArrayParameter>& responses) override {
    std::string list;
    // Responses are joined with commas inside brackets; no responses gives "[]".
    for (const auto& r : responses) list += (list.empty() ? "" : ",") + Text(r);
    if (!Record("kbdi responses", "[" + list + "]")) ServerAuthenticator::HandleUserAuth_Kbdi_InfoResponse(responses);
  }
  void HandleUserAuth_GssApiWithMic(const std::vector<CryptoPP::OID>& mechanisms, std::uint32_t failed) override {
    std::string list;
    // Each OID is followed by a space, then "failed N", e.g. "gss mechs 1.2.840.113554.1.2.2
    // failed 0".
    for (const CryptoPP::OID& m : mechanisms) list += OidText(m) + " ";
    if (!Record("gss mechs", list + "failed " + std::to_string(failed)))
      ServerAuthenticator::HandleUserAuth_GssApiWithMic(mechanisms, failed);
  }
  void HandleUserAuth_GssApiWithMic_Token(const CryptoPP::ConstByteArrayParameter& token) override {
    if (!Record("gss token", Text(token))) ServerAuthenticator::HandleUserAuth_GssApiWithMic_Token(token);
  }
  // Unlike the HandleUserAuth_ hooks, this one has no base call, whether or not a reply runs.
  void OnUserAuth_GssApiWithMic_ErrTok(const CryptoPP::ConstByteArrayParameter& token) override {
    Record("gss errtok", Text(token));
  }
  void HandleUserAuth_GssApiWithMic_Mic(const CryptoPP::ConstByteArrayParameter& mic) override {
    if (!Record("gss mic", Text(mic))) ServerAuthenticator::HandleUserAuth_GssApiWithMic_Mic(mic);
  }
  void HandleUserAuth_GssApiWithMic_ExchangeComplete() override {
    if (!Record("gss complete", "")) ServerAuthenticator::HandleUserAuth_GssApiWithMic_ExchangeComplete();
  }
  void HandleUserAuth_GssApiKeyEx(const CryptoPP::ConstByteArrayParameter& mic) override {
    if (!Record("gss keyex", Text(mic))) ServerAuthenticator::HandleUserAuth_GssApiKeyEx(mic);
  }

  bool checkAnswer = true;
  // A reply that sends no answer leaves the method in progress. That is how tests keep a method
  // open, or keep the server silent so a hand-written message answers instead.
  std::map<std::string, std::function<void()>> replies;
  // Overwritten by each matching request and never cleared.
  std::string lastPassword, lastKeyBlob, lastSignature;

 private:
  // Whether a reply was given and run.
  bool Record(const std::string& hook, const std::string& details) {
    // Returns whether a reply ran, so the caller knows whether to fall back to the base handler.
    m_events.push_back(details.empty() ? hook : hook + " " + details);
    auto reply = replies.find(hook);
    if (reply == replies.end()) return false;
    reply->second();
    return true;
  }
  std::vector<std::string>& m_events;
};

// The library's server with no hook overridden.
class PlainServer : public SSH::ServerAuthenticator {
 public:
  // Takes the events vector only so it can be built like TestServer. It ignores it, so this server
  // records no hook events.
  explicit PlainServer(std::vector<std::string>&) : ServerAuthenticator(0) {}
};

// A session past the service start, and the events of both sides from then on.
template <class Client = TestClient, class Server = TestServer>
class BasicAuthSession : public BasicSession<Client, Server> {
 public:
  // Options default to empty, so cipher, MAC and compression take whatever the session's defaults
  // are.
  explicit BasicAuthSession(std::uint32_t enabledMethods, const SessionOptions& options = {})
      : BasicSession<Client, Server>(options) {
    // Enabled methods are set before Connect, and the marks are taken after it.
    this->server.authenticator.SetEnabledMethods(enabledMethods);
    this->Connect();
    // Marks taken after Connect leave the handshake's and the service start's events out of
    // ClientEvents and ServerEvents.
    m_clientMark = this->client.events.size();
    m_serverMark = this->server.events.size();
  }

  // Events since the service started, without the IGNOREs and the state
  // changes (after the service starts, only a disconnect changes states).
  std::vector<std::string> ClientEvents() const { return Since(this->client.events, m_clientMark); }
  std::vector<std::string> ServerEvents() const { return Since(this->server.events, m_serverMark); }
  // Both, then forgotten.
  void Forget() {
    // Moves both marks to the current ends, so the next ClientEvents and ServerEvents start empty;
    // PasswordThenLateRequest uses this to check only the late request.
    m_clientMark = this->client.events.size();
    m_serverMark = this->server.events.size();
  }

 private:
  // Copies events from the mark on, dropping those that start with "ignore ", "in " or "out ".
  // rfind at position 0 matches only at the start, so it works as a prefix test.
  static std::vector<std::string> Since(const std::vector<std::string>& events, std::size_t mark) {
    std::vector<std::string> since;
    for (std::size_t i = mark; i < events.size(); ++i)
      if (events[i].rfind("ignore ", 0) != 0 && events[i].rfind("in ", 0) != 0 && events[i].rfind("out ", 0) != 0)
        since.push_back(events[i]);
    return since;
  }
  std::size_t m_clientMark = 0, m_serverMark = 0;
};

using AuthSession = BasicAuthSession<>;

}  // namespace enginetest

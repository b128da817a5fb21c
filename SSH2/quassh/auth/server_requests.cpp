// What a client sends, on the server side (RFC 4252, 5 and 7-8; RFC 4256,
// 3.1 and 3.4; RFC 4462, 3.2-3.9 and 4).
#include "SSH2/quassh/auth/server_authenticator.h"
#include "SSH2/quassh/auth/user_auth_messages.h"
#include "SSH2/quassh/ssh_err.h"
#include "SSH2/quassh/ssh_wire.h"
#include "SSH2/quassh/transport/trace_scope.h"

#include <cryptopp/secblock.h>

namespace SSH {

namespace {

// SSH_DISCONNECT_SERVICE_NOT_AVAILABLE.
const std::uint32_t kDisconnectServiceNotAvailable = 7;

// Logs "Calling <hook>()", so each hook call below appears in the trace just before it runs.
void TraceCall(const TraceScope& trace, const char* hook) { trace.Trace(std::string("Calling ") + hook + "()"); }

}  // namespace

// m_enabledMethods is a bit mask that each requested method's kind is tested against.
ServerAuthenticator::ServerAuthenticator(std::uint32_t enabledMethods) : m_enabledMethods(enabledMethods) {}

ServerAuthenticator::~ServerAuthenticator() = default;

// Reads the message number, then dispatches on it. Messages 61, 63, 65 and 66 are accepted only
// while m_method names the method they belong to; otherwise the result is false, as for any
// unlisted number, and the manager answers SSH_MSG_UNIMPLEMENTED.
bool ServerAuthenticator::ProcessUserAuthPacket(CryptoPP::BufferedTransformation& packet) {
  const TraceScope trace(GetLogSink(), "ServerAuthenticator::ProcessUserAuthPacket()");
  CryptoPP::byte number = 0;
  GetByte(packet, number);
  switch (number) {
    case kMsgUserAuthRequest:
      ProcessRequest(packet, trace);
      return true;
    case kMsgUserAuthInfoResponse:
      // Which reading of message 61 applies depends on m_method alone; when neither method is
      // running, the message is not handled.
      if (m_method == kAuthKeyboardInteractive) {
        ProcessKbdiInfoResponse(packet, trace);
        return true;
      }
      if (m_method == kAuthGssApiWithMic) {
        CryptoPP::SecByteBlock token;
        GetByteString(packet, token);
        TraceCall(trace, "HandleUserAuth_GssApiWithMic_Token");
        HandleUserAuth_GssApiWithMic_Token(token);
        return true;
      }
      return false;
    case kMsgUserAuthGssApiExchangeComplete:
      if (m_method != kAuthGssApiWithMic) return false;
      TraceCall(trace, "HandleUserAuth_GssApiWithMic_ExchangeComplete");
      HandleUserAuth_GssApiWithMic_ExchangeComplete();
      return true;
    case kMsgUserAuthGssApiErrTok: {
      if (m_method != kAuthGssApiWithMic) return false;
      CryptoPP::SecByteBlock token;
      GetByteString(packet, token);
      TraceCall(trace, "OnUserAuth_GssApiWithMic_ErrTok");
      OnUserAuth_GssApiWithMic_ErrTok(token);
      // RFC 4462, 3.8: the exchange has failed.
      EndMethod();
      return true;
    }
    case kMsgUserAuthGssApiMic: {
      if (m_method != kAuthGssApiWithMic) return false;
      CryptoPP::SecByteBlock mic;
      GetByteString(packet, mic);
      TraceCall(trace, "HandleUserAuth_GssApiWithMic_Mic");
      HandleUserAuth_GssApiWithMic_Mic(mic);
      return true;
    }
    default:
      trace.Trace("Unrecognized authentication packet");
      return false;
  }
}

// RFC 4252, 5: user name, service name, method name, then the method's fields.
void ServerAuthenticator::ProcessRequest(CryptoPP::BufferedTransformation& packet, const TraceScope& trace) {
  // A new request ends any method still in progress through EndMethod before its own fields are
  // read.
  if (m_method != 0) EndMethod();
  std::string user, service, method;
  GetByteString(packet, user);
  GetStdString(packet, service);
  GetStdString(packet, method);
  trace.Trace("Handling SSH_MSG_USERAUTH_REQUEST for user '" + user + "', service '" + service + "', method '" +
              method + "'");
  // Only the connection service is served; any other name throws CauseToDisconnect with reason 7
  // before the method name is parsed.
  if (service != kConnectionService) throw CauseToDisconnect(kDisconnectServiceNotAvailable, "", "en");

  // ParseAuthMethod gives 0 for a name it does not know. m_method takes that 0 too, so later
  // method messages match no method and are refused.
  const std::uint32_t kind = ParseAuthMethod(method);
  m_method = kind;
  if (kind == 0) {
    TraceCall(trace, "OnUnsupportedAuthMethod");
    OnUnsupportedAuthMethod(method);
    SendUserAuthFailure(false);
    return;
  }
  // The user name is stored only for known methods; an unknown method leaves the previous name in
  // m_userName.
  m_userName = user;
  TraceCall(trace, "OnUserAuthMethodStart");
  // The start hook runs before the enabled check, so it also sees methods that are then refused.
  OnUserAuthMethodStart();
  if ((kind & m_enabledMethods) == 0) {
    trace.Trace("Authentication method is disabled");
    SendUserAuthFailure(false);
    return;
  }
  TraceCall(trace, "CheckMethodAndUserName");
  if (!CheckMethodAndUserName()) {
    trace.Trace("CheckMethodAndUserName() failed");
    SendUserAuthFailure(false);
    return;
  }
  // Only once both the mask and the check have passed are the method's own fields read; a refusal
  // leaves them unread.
  ProcessMethodFields(kind, packet, trace);
}

// Reads the fields that follow the method name for the given kind and passes them to that kind's
// hook; a kind not listed reads nothing and calls no hook.
void ServerAuthenticator::ProcessMethodFields(std::uint32_t kind, CryptoPP::BufferedTransformation& packet,
                                              const TraceScope& trace) {
  switch (kind) {
    case kAuthNone:
      TraceCall(trace, "HandleUserAuth_None");
      HandleUserAuth_None();
      break;
    case kAuthPassword: {
      bool change = false;
      CryptoPP::SecByteBlock password;
      GetBoolean(packet, change);
      GetByteString(packet, password);
      // A TRUE flag means a password change: the old password is followed by the new one (RFC
      // 4252, 8).
      if (!change) {
        TraceCall(trace, "HandleUserAuth_Password");
        HandleUserAuth_Password(password);
        break;
      }
      CryptoPP::SecByteBlock newPassword;
      GetByteString(packet, newPassword);
      TraceCall(trace, "HandleUserAuth_PasswordChange");
      HandleUserAuth_PasswordChange(password, newPassword);
      break;
    }
    case kAuthPublicKey: {
      bool hasSignature = false;
      std::string algorithm, keyBlob;
      GetBoolean(packet, hasSignature);
      GetStdString(packet, algorithm);
      GetByteString(packet, keyBlob);
      // Without a signature, the request only asks whether the key would be accepted (RFC 4252,
      // 7); with one, the signature string follows the key blob.
      if (!hasSignature) {
        TraceCall(trace, "HandleUserAuth_PublicKey");
        HandleUserAuth_PublicKey(algorithm, keyBlob);
        break;
      }
      std::string signature;
      GetByteString(packet, signature);
      TraceCall(trace, "HandleUserAuth_PublicKeySig");
      HandleUserAuth_PublicKeySig(algorithm, keyBlob, signature);
      break;
    }
    case kAuthKeyboardInteractive: {
      std::string language, submethods;
      GetStdString(packet, language);  // deprecated (RFC 4256, 3.1)
      GetStdString(packet, submethods);
      TraceCall(trace, "HandleUserAuth_Kbdi");
      HandleUserAuth_Kbdi(submethods);
      break;
    }
    case kAuthGssApiWithMic: {
      // RFC 4462, 3.2. The count is the peer's: nothing is reserved for it.
      std::uint32_t count = 0, failedCount = 0;
      GetUInt32(packet, count);
      std::vector<CryptoPP::OID> mechanisms;
      // Each mechanism is decoded on its own. An OID whose decoding throws CryptoPP::BERDecodeErr
      // raises failedCount instead of ending the request. For example, count 3 with one bad OID
      // gives two mechanisms and failedCount 1.
      for (std::uint32_t i = 0; i < count; ++i) {
        try {
          CryptoPP::OID mechanism;
          GetOid(packet, mechanism);
          mechanisms.push_back(mechanism);
        } catch (const CryptoPP::BERDecodeErr&) {
          ++failedCount;
        }
      }
      TraceCall(trace, "HandleUserAuth_GssApiWithMic");
      HandleUserAuth_GssApiWithMic(mechanisms, failedCount);
      break;
    }
    case kAuthGssApiKeyEx: {
      CryptoPP::SecByteBlock mic;
      GetByteString(packet, mic);
      TraceCall(trace, "HandleUserAuth_GssApiKeyEx");
      HandleUserAuth_GssApiKeyEx(mic);
      break;
    }
  }
}

// RFC 4256, 3.4.
void ServerAuthenticator::ProcessKbdiInfoResponse(CryptoPP::BufferedTransformation& packet, const TraceScope& trace) {
  std::uint32_t count = 0;
  GetUInt32(packet, count);
  std::vector<CryptoPP::SecByteBlock> responses;
  // count comes from the peer. Each response gets its own block and is read in place at the back
  // of the vector.
  for (std::uint32_t i = 0; i < count; ++i) {
    responses.emplace_back();
    GetByteString(packet, responses.back());
  }
  // Views of the wiped blocks, made once the vector no longer moves.
  const std::vector<CryptoPP::ConstByteArrayParameter> views(responses.begin(), responses.end());
  TraceCall(trace, "HandleUserAuth_Kbdi_InfoResponse");
  // The views point into responses, which is destroyed on return, so the hook must copy anything
  // it keeps.
  HandleUserAuth_Kbdi_InfoResponse(views);
}

}  // namespace SSH

// Our KEXINIT and the choice of algorithms from both (RFC 4253, 7.1).
#include "SSH2/quassh/name_lists.h"
#include "SSH2/quassh/signer.h"
#include "SSH2/quassh/ssh_err.h"
#include "SSH2/quassh/transport/kex_handler.h"
#include "SSH2/quassh/transport/transport_state.h"
#include "VoRarEzu/assertion.h"

#include <cryptopp/filters.h>

namespace SSH {

namespace {

// The disconnect reason for every negotiation failure here, whether it comes from Required or from
// the handler and signer lookups.
const std::uint32_t kKeyExchangeFailed = 3;
// The host key name offered when a key exchange handler can finish without a host key; on a server
// it is also the whole list when no signer was added.
const char kNullHostKey[] = "null";

// The first name of the client's list that the server's list holds; "" when none.
std::string ChooseAlgorithm(const std::string& clientList, const std::string& serverList) {
  // Walks the client's list one comma-separated name at a time, so the client's order decides. For
  // example, client "aes256-cbc,aes128-cbc" against server "aes128-cbc,3des-cbc" yields
  // "aes128-cbc". Empty names, which come from an empty list or from doubled or trailing commas,
  // are skipped.
  std::size_t start = 0;
  // The <= lets the last name, which has no comma after it, be read; after it, start passes the
  // size and the loop ends.
  while (start <= clientList.size()) {
    std::size_t end = clientList.find(',', start);
    if (end == std::string::npos) end = clientList.size();
    const std::string name = clientList.substr(start, end - start);
    if (!name.empty() && NameListContains(serverList, name)) return name;
    start = end + 1;
  }
  return "";
}

// Everything before the first comma, the whole list when it has none, and "" for an empty list.
std::string FirstName(const std::string& list) { return list.substr(0, list.find(',')); }

// Passes a negotiated name through, or turns an empty one into a disconnect with reason 3 and the
// given text.
std::string Required(const std::string& name, const char* failure) {
  if (name.empty()) throw CauseToDisconnect(kKeyExchangeFailed, failure, "en");
  return name;
}

}  // namespace

// The first key exchange offers every handler; once m_kexCount is nonzero, only handlers that
// report they can be used again are offered.
bool TransportState::Offers(const KexHandler& handler) const {
  return m_kexCount == 0 || handler.UsableForReexchange();
}

std::string TransportState::KexList() const {
  // Merges the names of each offered handler, in the order the handlers were added.
  std::string list;
  for (const KexHandler* handler : m_kexHandlers)
    if (Offers(*handler)) NameListMerge(list, handler->GetNames());
  return list;
}

std::string TransportState::HostKeyList() const {
  // Set when any offered handler can finish without a host key.
  bool nullPermitted = false;
  for (const KexHandler* handler : m_kexHandlers)
    if (Offers(*handler) && handler->WorksWithoutHostKey()) nullPermitted = true;
  // A server offers only its signers' algorithms, or "null" alone when it has none; the assertion
  // then requires that an offered handler permits "null".
  if (IsServer()) {
    if (!((m_signers.size() > 0) || nullPermitted))
      AssertionFailed("(m_signers.size() > 0) || nullPermitted", "SSH2/quassh/ssh", 1162);
    return m_signers.empty() ? kNullHostKey : m_signerNames;
  }
  // A client appends "null" after its configured list, so a real host key is still preferred:
  // "ssh-rsa,ssh-dss" becomes "ssh-rsa,ssh-dss,null".
  return nullPermitted ? m_hostKeyAlgorithms + "," + kNullHostKey : m_hostKeyAlgorithms;
}

const KexInitPacket& TransportState::BuildKexInit() {
  KexInitPacket record;
  // Each KEXINIT that is built gets a fresh random cookie.
  m_rng.GenerateBlock(record.m_cookie, sizeof(record.m_cookie));
  record.SetKexAlgorithms(KexList());
  record.SetHostKeyAlgorithms(HostKeyList());
  // One configured list is offered for both directions of ciphers, MACs and compression.
  record.SetCiphers(m_ciphers, kClientToServer | kServerToClient);
  record.SetMacs(m_macs, kClientToServer | kServerToClient);
  record.SetCompressions(m_compressions, kClientToServer | kServerToClient);

  // The encoded bytes are kept so that the exchange hash covers exactly what is sent.
  std::string payload;
  CryptoPP::StringSink sink(payload);
  record.Encode(sink);
  m_ownKexInitPayload = payload;
  m_ownKexInit = record;
  // The caller marks the KEXINIT as sent after sending it. The returned reference is the stored
  // record, which the next build or SetOwnKexInitPayload replaces.
  m_ownKexInitSent = false;
  return m_ownKexInit;
}

std::string TransportState::NegotiatedKex() const {
  // ClientKexInit and ServerKexInit pick the own or the peer record by the latched side, so the
  // side must be set and both records stored.
  return ChooseAlgorithm(ClientKexInit().m_kexAlgorithms, ServerKexInit().m_kexAlgorithms);
}

std::string TransportState::NegotiatedHostKey() const {
  return ChooseAlgorithm(ClientKexInit().m_hostKeyAlgorithms, ServerKexInit().m_hostKeyAlgorithms);
}

std::string TransportState::NegotiatedCipher(std::uint32_t direction) const {
  if (direction == kClientToServer)
    return ChooseAlgorithm(ClientKexInit().m_ciphersClientToServer, ServerKexInit().m_ciphersClientToServer);
  return ChooseAlgorithm(ClientKexInit().m_ciphersServerToClient, ServerKexInit().m_ciphersServerToClient);
}

std::string TransportState::NegotiatedMac(std::uint32_t direction) const {
  if (direction == kClientToServer)
    return ChooseAlgorithm(ClientKexInit().m_macsClientToServer, ServerKexInit().m_macsClientToServer);
  return ChooseAlgorithm(ClientKexInit().m_macsServerToClient, ServerKexInit().m_macsServerToClient);
}

std::string TransportState::NegotiatedCompression(std::uint32_t direction) const {
  if (direction == kClientToServer)
    return ChooseAlgorithm(ClientKexInit().m_compressionsClientToServer, ServerKexInit().m_compressionsClientToServer);
  return ChooseAlgorithm(ClientKexInit().m_compressionsServerToClient, ServerKexInit().m_compressionsServerToClient);
}

bool TransportState::PeerGuessedWrong() const {
  // The peer's guess holds only when the first kex name and the first host key name agree and
  // every direction's cipher, MAC and compression can be agreed.
  if (FirstName(m_peerKexInit.m_kexAlgorithms) != FirstName(m_ownKexInit.m_kexAlgorithms)) return true;
  if (FirstName(m_peerKexInit.m_hostKeyAlgorithms) != FirstName(m_ownKexInit.m_hostKeyAlgorithms)) return true;
  for (std::uint32_t direction : {kClientToServer, kServerToClient}) {
    if (NegotiatedCipher(direction).empty() || NegotiatedMac(direction).empty() ||
        NegotiatedCompression(direction).empty())
      return true;
  }
  return false;
}

void TransportState::Negotiate() {
  // These flags are cleared before any check, so they stay cleared even when negotiation throws a
  // disconnect.
  m_peerKexInitHeld = false;
  m_ownKexInitSent = false;

  // The checks run in this order, so the first list without a common name decides the message. The
  // direction results are only checked here and are not stored.
  const std::string kex = Required(NegotiatedKex(), "failed to negotiate key exchange algorithm");
  const std::string hostKey = Required(NegotiatedHostKey(), "failed to negotiate host key algorithm");
  Required(NegotiatedCipher(kClientToServer), "failed to negotiate client to server encryption algorithm");
  Required(NegotiatedCipher(kServerToClient), "failed to negotiate server to client encryption algorithm");
  Required(NegotiatedMac(kClientToServer), "failed to negotiate client to server MAC algorithm");
  Required(NegotiatedMac(kServerToClient), "failed to negotiate server to client MAC algorithm");
  Required(NegotiatedCompression(kClientToServer), "failed to negotiate client to server compression algorithm");
  Required(NegotiatedCompression(kServerToClient), "failed to negotiate server to client compression algorithm");

  // Cleared first so that a failed lookup leaves no handler or signer from an earlier exchange.
  m_currentHandler = nullptr;
  m_chosenSigner = nullptr;
  for (KexHandler* handler : m_kexHandlers) {
    // The first added handler whose names contain the negotiated method is taken.
    if (NameListContains(handler->GetNames(), kex)) {
      m_currentHandler = handler;
      break;
    }
  }
  if (!m_currentHandler)
    throw CauseToDisconnect(kKeyExchangeFailed,
                            "a kex handler for the negotiated key exchange method could not be found", "en");
  // The chosen handler gets a pointer to this transport.
  m_currentHandler->SetTransport(this);

  // Only a server with a real host key algorithm needs a signer; with "null", and on a client,
  // m_chosenSigner stays null.
  if (IsServer() && hostKey != kNullHostKey) {
    for (const Signer* signer : m_signers) {
      // The first signer whose algorithm name equals the negotiated one is taken; AddSigner keeps
      // these names unique.
      if (signer->GetAlgorithmName() == hostKey) {
        m_chosenSigner = signer;
        break;
      }
    }
    if (!m_chosenSigner)
      throw CauseToDisconnect(kKeyExchangeFailed, "a host key for the negotiated host key algorithm could not be found",
                              "en");
  }
}

}  // namespace SSH

// SocketSource: a Crypto++ source that pumps what a socket receives into its
// attachment, without blocking unless asked to. The socket is used, not owned, and is
// made non-blocking.
#pragma once

#include <cryptopp/filters.h>

#include <vector>

#include "netwait/socket.h"

namespace CryptoPP {

class SocketSource : public Source, public Socket {
 public:
  explicit SocketSource(SOCKET s = INVALID_SOCKET, BufferedTransformation* attachment = nullptr);

  // Moves received bytes into the attachment: at most maxSize, waiting up to maxTime
  // milliseconds for them (0: only what has arrived; INFINITE_TIME: until maxSize or
  // the peer's end); with checkDelimiter it stops after the first delimiter byte. The
  // bytes moved. A failed receive raises Socket::Err ("recv").
  lword GeneralPump(lword maxSize = LWORD_MAX, unsigned long maxTime = INFINITE_TIME, bool checkDelimiter = false,
                    byte delimiter = '\n');
  lword TimedPump(unsigned long maxTime) { return GeneralPump(LWORD_MAX, maxTime); }
  lword PumpLine(byte delimiter = '\n', lword maxSize = 1024) {
    return GeneralPump(maxSize, INFINITE_TIME, true, delimiter);
  }

  // The peer's end has arrived (a 0-byte receive) and every byte before it is out.
  bool SourceExhausted() const override;

  size_t Pump2(lword& byteCount, bool blocking = true) override;
  // The whole stream is one message: once exhausted, MessageEnd goes to the attachment.
  size_t PumpMessages2(unsigned int& messageCount, bool blocking = true) override;
  size_t PumpAll2(bool blocking = true) override;

  // One for the socket, plus the attachment's.
  unsigned int GetMaxWaitObjectCount() const override;
  // Received bytes held back: no wait; else, until the peer's end, the socket's
  // readability. Then the attachment's wait objects.
  void GetWaitObjects(WaitObjectContainer& container, const CallStack& callStack) override;

 private:
  // Receives into the held bytes without waiting; false when nothing has arrived.
  bool ReceiveSome(size_t most);
  void MakeNonBlocking();

  std::vector<byte> m_held;
  size_t m_heldBegin = 0;
  bool m_eofReceived = false;
  bool m_endSignalled = false;
  SOCKET m_nonBlocking = INVALID_SOCKET;
};

}  // namespace CryptoPP

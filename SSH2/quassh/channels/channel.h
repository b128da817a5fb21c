#pragma once
// One connection-layer channel (RFC 4254, 5) seen from this side: a byte
// stream both ways. Data put into it is queued and sent, when the manager
// gives the channel a turn, as CHANNEL_DATA or CHANNEL_EXTENDED_DATA within
// the peer's window and maximum packet; received data is checked against our
// window, buffered and handed to the channel's sink without blocking, and the
// window re-opened as the sink takes it. EOF and CLOSE always follow the
// queued data.
//
// The class is abstract: a concrete channel supplies the sink, the source
// pump, its wait objects and the open logic. The manager owns its channels
// in a ChannelTable, dispatches every channel message to them and services
// them once per pass of the event loop.

#include <cryptopp/cryptlib.h>
#include <cryptopp/hrtimer.h>
#include <cryptopp/queue.h>
#include <cryptopp/simple.h>

#include <cstdint>
#include <deque>
#include <exception>
#include <string>

namespace SSH {

class Manager;
class Component;

class Channel : public CryptoPP::Multichannel<CryptoPP::BufferedTransformation> {
 public:
  enum State : std::uint32_t {
    CREATED = 0,
    OPEN_RECEIVED = 1,  // the peer asked, our answer is pending
    OPEN_SENT = 2,      // we asked, the peer's answer is pending
    OPEN_FAILED = 3,
    OPEN = 4,
  };
  // The largest maximum packet we announce.
  static constexpr std::uint32_t kMaxLocalPacket = 130048;
  // The most bytes handed to the sink in one call of DeliverIncoming.
  static constexpr std::uint32_t kDeliveryQuota = 65536;

  // outgoingLimit bounds the data of one outgoing message until the peer
  // announces its maximum packet; priorityWeight scales SendPriority.
  Channel(Manager& manager, const std::string& channelType, bool autoClose, std::uint32_t windowSize,
          std::uint32_t maxPacketSize, std::uint32_t outgoingLimit, double priorityWeight);
  ~Channel() override;

  // ---- the byte stream: outgoing data ----

  // Queues data; nothing is sent here. The name is empty for ordinary data or
  // 4 bytes, the big-endian data type code of extended data. A messageEnd
  // queues EOF, also with no data. With data, CryptoPP::InvalidArgument
  // "Channel put - cannot accept data after CLOSE has already been queued",
  // "... after EOF has already been queued" or "Channel put - invalid channel
  // string", and the queues stay as they were. Returns 0.
  std::size_t ChannelPut2(const std::string& channel, const CryptoPP::byte* begin, std::size_t length, int messageEnd,
                          bool blocking) override;
  // Queues EOF and CLOSE. Returns false.
  bool ChannelMessageSeriesEnd(const std::string& channel, int propagation = -1, bool blocking = true) override;
  // When open, sends what the peer's window allows. Returns false.
  bool ChannelFlush(const std::string& channel, bool hardFlush, int propagation = -1, bool blocking = true) override;
  // Nothing to retrieve.
  std::size_t TransferTo2(CryptoPP::BufferedTransformation& target, CryptoPP::lword& transferBytes,
                          const std::string& channel = CryptoPP::DEFAULT_CHANNEL, bool blocking = true) override;
  std::size_t CopyRangeTo2(CryptoPP::BufferedTransformation& target, CryptoPP::lword& begin,
                           CryptoPP::lword end = CryptoPP::LWORD_MAX,
                           const std::string& channel = CryptoPP::DEFAULT_CHANNEL, bool blocking = true) const override;
  unsigned int GetMaxWaitObjectCount() const override = 0;

  // ---- what the manager calls ----

  // SSH_MSG_CHANNEL_OPEN with the type-specific fields of WriteOpenData;
  // state OPEN_SENT.
  void SendOpen(Manager& manager, CryptoPP::BufferedTransformation& out);
  // CHANNEL_DATA or CHANNEL_EXTENDED_DATA, the recipient (and the code) read:
  // the data is checked against the window, buffered and delivered.
  // CauseToDisconnect(2, "unexpected end of packet", "data exceeds window
  // size" or "data exceeds negative window tolerance").
  void ReceiveData(CryptoPP::BufferedTransformation& packet, bool extended, std::uint32_t dataTypeCode);
  void OnEofReceived();
  void OnCloseReceived();
  // Hands buffered data, then EOF and CLOSE, to the sink, at most
  // kDeliveryQuota bytes a call; never blocks, never throws for the sink.
  void DeliverIncoming();
  // Re-opens the receive window with a WINDOW_ADJUST once less than half of
  // the target is open or buffered, tuning the target on the way.
  void UpdateWindow();
  // Sends queued data, at most budget bytes, then a queued EOF and CLOSE
  // once nothing is left.
  void SendQueued(std::uint64_t budget);
  // Sends what the window allows, drops the rest, then EOF (if queued) and
  // CLOSE. Nothing once CLOSE is sent.
  void CloseNow();
  // One send turn: a whole packet of the peer's maximum size, within its
  // window and within limit (the manager's pace).
  std::uint32_t SendTurn(std::uint32_t limit) const;
  // Above 0 when the channel can send now: the longer it waited and the
  // less it has to send in its turn, the higher.
  double SendPriority(std::uint32_t limit);
  // How much a source pump may add: a send turn less what is queued; not
  // below 0.
  std::uint32_t SendRoom(std::uint32_t limit) const;
  // Binds the channel to a component registered with the manager, else
  // CryptoPP::InvalidArgument "Channel::SetComponent() - component object
  // not registered in Manager" and the binding stays.
  void SetComponent(Component* component);

  // ---- hooks, in this order; defaults as said ----

  // The manager removed the channel's component. Does nothing.
  virtual void OnComponentRemoved();
  // The peer's maximum packet size, checked when the channel opens either
  // way: true unless it is 0.
  virtual bool IsAcceptableMaxPacket(std::uint32_t maxPacket);
  // Type-specific fields of our SSH_MSG_CHANNEL_OPEN. Writes nothing.
  virtual void WriteOpenData(Manager& manager, CryptoPP::BufferedTransformation& out);
  // The peer opened this channel; packet holds the type-specific fields.
  // True confirms at once, false asks again later through PollOpen; bytes
  // written to replyData follow the confirmation's fields. A refusal is
  // ChannelOpenFailure. Default: ChannelOpenFailure(3, "", "en").
  virtual bool ProcessOpenRequest(Manager& manager, CryptoPP::BufferedTransformation& packet,
                                  CryptoPP::BufferedTransformation& replyData);
  // Asked on every manager pass while the peer's open waits for our answer;
  // as above.
  virtual bool PollOpen(Manager& manager, CryptoPP::BufferedTransformation& replyData);
  // Our open was confirmed; packet holds the type-specific fields. Does nothing.
  virtual void OnOpenConfirmation(Manager& manager, CryptoPP::BufferedTransformation& packet,
                                  CryptoPP::BufferedTransformation& out);
  // Our open was refused, or the manager refuses the peer's. Does nothing.
  virtual void OnOpenFailure(Manager& manager, std::uint32_t reason, const std::string& description,
                             const std::string& language);
  // SSH_MSG_CHANNEL_REQUEST; the result answers it when a reply is wanted,
  // with what was written to out. Returns false.
  virtual bool ProcessChannelRequest(Manager& manager, const std::string& requestType, bool wantReply,
                                     CryptoPP::BufferedTransformation& packet, CryptoPP::BufferedTransformation& out);
  // Does nothing.
  virtual void OnRequestResult(Manager& manager, bool success);
  // SSH_MSG_CHANNEL_SUCCESS or _FAILURE for our request: OnRequestResult.
  virtual void ProcessRequestReply(Manager& manager, bool success, CryptoPP::BufferedTransformation& packet);
  // Receives the incoming data; extended data on the 4-byte name of its code.
  virtual CryptoPP::BufferedTransformation& IncomingSink() = 0;
  // The sink failed: the standard exception caught, or null for another.
  virtual void HandleException(const std::exception* error) = 0;
  // Data after the peer's EOF. Does nothing: the data is dropped.
  virtual void OnDataAfterEof(CryptoPP::BufferedTransformation& packet, bool extended, std::uint32_t dataTypeCode);
  // While true, a channel closed both ways stays in the table.
  virtual bool IsBusy() = 0;
  // Moves at most maxBytes from the channel's source into it, without blocking.
  virtual void PumpOutgoing(std::uint32_t maxBytes) = 0;
  // The channel's wait objects; noInput when it takes no more output now.
  virtual void GetChannelWaitObjects(CryptoPP::WaitObjectContainer& container, bool noInput,
                                     const CryptoPP::CallStack& callStack) = 0;
  // Once per pass of the event loop, after the wait. Does nothing.
  virtual void OnLoopTick();

  // ---- state ----

  Manager& GetManager() const { return *m_manager; }
  Component* GetComponent() const { return m_component; }
  bool ComponentRemoved() const { return m_componentRemoved; }
  std::uint32_t GetState() const { return m_state; }
  bool IsOpen() const { return m_state == OPEN; }
  const std::string& ChannelType() const { return m_channelType; }
  std::uint32_t LocalId() const { return m_localId; }
  std::uint32_t RemoteId() const { return m_remoteId; }
  std::uint64_t WindowSize() const { return m_windowSize; }
  std::uint32_t LocalWindow() const { return m_localWindow; }
  std::uint32_t WindowOverrun() const { return m_windowOverrun; }
  std::uint32_t RemoteWindow() const { return m_remoteWindow; }
  std::uint32_t LocalMaxPacket() const { return m_localMaxPacket; }
  std::uint32_t RemoteMaxPacket() const { return m_remoteMaxPacket; }
  bool Failed() const { return m_failed; }
  bool EofSent() const { return m_eofSent; }
  bool EofReceived() const { return m_eofReceived; }
  bool CloseSent() const { return m_closeSent; }
  bool CloseReceived() const { return m_closeReceived; }
  bool EofDelivered() const { return m_eofDelivered; }
  bool CloseDelivered() const { return m_closeDelivered; }
  bool DeliveryHeldBack() const { return m_deliveryHeldBack; }
  bool EofQueued() const { return m_eofQueued; }
  bool CloseQueued() const { return m_closeQueued; }
  // Received bytes not yet delivered, and queued bytes not yet sent.
  CryptoPP::lword IncomingBytes() const { return m_inBuffer.CurrentSize(); }
  CryptoPP::lword OutgoingBytes() const { return m_outBuffer.CurrentSize(); }
  std::uint64_t BytesSent() const { return m_bytesSent; }
  std::uint64_t BytesDelivered() const { return m_bytesDelivered; }

 protected:
  // Signal propagation passed to the sink with MessageEnd and
  // MessageSeriesEnd: -1 all, 0 no signals.
  int m_sinkPropagation = -1;

  // Marks the channel failed (incoming data is dropped from then on) and
  // calls HandleException with the error (null for one of another kind).
  void Fail(const std::exception* error);

 private:
  friend class Manager;
  friend class ChannelTable;

  // Data of one kind in arrival order; consecutive data of one kind merges.
  struct Segment {
    bool extended;
    std::uint32_t dataTypeCode;
    CryptoPP::lword count;
  };

  static void Append(std::deque<Segment>& queue, bool extended, std::uint32_t code, CryptoPP::lword count);
  // The stream the manager sends on.
  CryptoPP::BufferedTransformation& Output() const;
  // Gives the sink one signal (EOF: MessageEnd, CLOSE: MessageSeriesEnd);
  // false when it is blocked.
  bool SignalSink(bool seriesEnd);

  Manager* m_manager;
  Component* m_component = nullptr;
  bool m_componentRemoved = false;
  std::uint32_t m_state = CREATED;
  std::string m_channelType;
  std::uint32_t m_localId = 0;
  std::uint32_t m_remoteId = 0;
  std::uint64_t m_windowSize;
  std::uint32_t m_localWindow;
  std::uint32_t m_windowOverrun = 0;
  std::uint32_t m_remoteWindow = 0;
  std::uint32_t m_localMaxPacket;
  std::uint32_t m_remoteMaxPacket;
  bool m_autoClose;
  bool m_failed = false;
  bool m_eofSent = false;
  bool m_eofReceived = false;
  bool m_closeSent = false;
  bool m_closeReceived = false;
  bool m_eofDelivered = false;
  bool m_closeDelivered = false;
  bool m_deliveryHeldBack = false;
  bool m_eofQueued = false;
  bool m_closeQueued = false;
  bool m_openedByPeer = false;
  bool m_peerSession = false;  // a "session" the peer opened
  std::deque<Segment> m_inSegments;
  CryptoPP::ByteQueue m_inBuffer;
  std::deque<Segment> m_outSegments;
  CryptoPP::ByteQueue m_outBuffer;
  std::uint64_t m_bytesSent = 0;
  std::uint64_t m_bytesDelivered = 0;
  // Received data the manager holds back during a key re-exchange.
  std::uint64_t m_heldBackBytes = 0;
  double m_priorityWeight;
  CryptoPP::Timer m_sendTimer{CryptoPP::Timer::MILLISECONDS};
};

}  // namespace SSH

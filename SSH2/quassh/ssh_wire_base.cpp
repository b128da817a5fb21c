// The wire helpers over the base library's byte vectors and texts.
#include "SSH2/quassh/ssh_wire.h"
#include "VoRarEzu/text/text_convert.h"

#include <new>

namespace SSH {

void PutDatavect(BufferedTransformation& out, const datavect<byte>& bytes) {
  PutString(out, bytes.Data(), bytes.Size());
}

void PutNameList(BufferedTransformation& out, const WString& names) { PutStdString(out, WideToUtf8(names)); }

// The payload is checked against the source before resizing, so a huge length word from the peer
// throws the short-packet error instead of allocating; any non-zero Resize result is taken as an
// allocation failure.
void GetSecureString(BufferedTransformation& in, datavect<byte>& bytes) {
  std::uint32_t length = 0;
  GetUInt32(in, length);
  if (in.MaxRetrievable() < length) throw CauseToDisconnect(kDisconnectProtocolError, "unexpected end of packet", "en");
  if (bytes.Resize(length) != 0) throw std::bad_alloc();
  if (length != 0) in.Get(bytes.Data(), length);
}

// Conversion runs only after the whole string was read, so a short source leaves text untouched.
void GetUtf8String(BufferedTransformation& in, WString& text) {
  std::string bytes;
  GetStdString(in, bytes);
  text = Utf8ToWide(bytes);
}

}  // namespace SSH

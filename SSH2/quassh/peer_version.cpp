// The peer classification by version text.
#include "SSH2/quassh/peer_version.h"

#include "VoRarEzu/text/string_helpers.h"

namespace SSH {

bool IsWindowsPeer(const std::string& versionText) {
  struct Word {
    const char* text;
    bool windows;
  };
  // Checked in this order: the first word found decides.
  static const Word kWords[] = {{"halvern", true}, {"x-windows", false}, {"xwindows", false}, {"windows", true}};
  const std::string lower = ToLowerCopy(versionText);
  for (const Word& w : kWords)
    if (lower.find(w.text) != std::string::npos) return w.windows;
  return false;
}

}  // namespace SSH

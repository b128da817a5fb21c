// The saved layout of a member-map page: one byte per help row, bit 0 set when the
// row's pane is expanded. On an embedded page with a description the description's
// row comes first, then one byte per member row with help, in the order list's order.
// Missing trailing bytes read as collapsed; surplus bytes are ignored.
#pragma once

#include <cstdint>
#include <vector>

#include "VoRarEzu/containers/datavect.h"
#include "evaluators/member_info.h"
#include "win/types.h"

// Reads the saved bytes one help row after the other.
class HelpLayoutReader {
 public:
  // Not `saved` (no layout loaded, or an empty one): every row reads collapsed. The
  // bytes must outlive the reader.
  HelpLayoutReader(const datavect<BYTE>& bytes, bool saved) : m_bytes(bytes), m_saved(saved) {}

  // The next row's expanded flag.
  bool Next();
  // Bytes read so far.
  uint32_t Position() const { return m_position; }

 private:
  const datavect<BYTE>& m_bytes;
  bool m_saved;
  uint32_t m_position = 0;
};

// The member's row owns a byte: it has help and is not drawn as an embedded page (a
// nested member map recorded as one), whose rows have bytes of their own. A nested
// member map shown as a link has a help row, and so a byte, like any other row.
bool HasLayoutByte(const MemberInfo& member);

// The bytes of the rows' expanded flags, in row order: 1 expanded, 0 collapsed.
datavect<BYTE> EncodeHelpLayout(const std::vector<bool>& expanded);

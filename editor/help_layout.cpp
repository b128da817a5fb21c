/*
 * Reads, tests and writes the expanded flags of help rows, one byte per row with only bit 0
 * significant.
 */
#include "editor/help_layout.h"

#include "evaluators/evaluator.h"

bool HelpLayoutReader::Next() {
  // Past the last byte, or with no saved layout, a row reads collapsed and the position does not
  // advance.
  if (!m_saved || m_position >= m_bytes.Size()) return false;
  return (m_bytes[m_position++] & 1) != 0;
}

bool HasLayoutByte(const MemberInfo& member) {
  if (member.m_help.Length() == 0) return false;
  // Drawn as an embedded page: recorded as a member map and one.
  return !(member.m_kind == kMemberConstructed && member.m_nestedIsMemberMap && member.m_nested != nullptr &&
           member.m_nested->IsMemberMap());
}

datavect<BYTE> EncodeHelpLayout(const std::vector<bool>& expanded) {
  datavect<BYTE> bytes;
  for (bool flag : expanded) bytes.PushBack(flag ? 1 : 0);
  return bytes;
}

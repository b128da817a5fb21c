// Label texts.
#include "netwait/call_stack.h"

namespace CryptoPP {

// The info text, empty when null, with ": number" appended when a number was recorded.
std::string CallStack::Label() const {
  std::string text = m_info ? m_info : "";
  if (m_hasNumber) text += ": " + std::to_string(m_number);
  return text;
}

std::string CallStack::Format() const {
  std::string text = Label();
  // Walks m_prev outward, one label per line, starting with this level.
  for (const CallStack* level = m_prev; level; level = level->m_prev) text += "\n" + level->Label();
  return text;
}

}  // namespace CryptoPP

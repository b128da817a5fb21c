#include "VoRarEzu/text/str_ref.h"

#include <climits>

StrRef::operator NoCrtString() const {
  NoCrtString result;
  // The string's size counts the terminating zero as well.
  if (m_len >= static_cast<size_t>(INT_MAX)) {
    result.af_ = kDataVectTooLarge;
    return result;
  }
  if (m_len) result.Insert(NoCrtString::npos, m_ptr, static_cast<int>(m_len));
  return result;
}

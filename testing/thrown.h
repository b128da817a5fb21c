// The text of an exception a statement throws, for comparing with the expected message.
#pragma once

#include <string>

namespace qtest {

// What the exception of type E that `body` throws says (its what()); "" when it throws
// none. Exceptions of other types pass on.
template <class E, class Body>
std::string Thrown(const Body& body) {
  try {
    body();
  } catch (const E& e) {
    return e.what();
  }
  return "";
}

}  // namespace qtest

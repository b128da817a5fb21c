/*
 * Names the test machine's current user by its profile's identity setting.
 */
#include "winplat/testing.h"

namespace winplat::testing {

void FreshMachine::SetCurrentUser(const std::string& name) { SetProfileValue("identity", "user", name); }

}  // namespace winplat::testing

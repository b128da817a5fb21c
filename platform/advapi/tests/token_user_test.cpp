// GetTokenInformation(TokenUser): the current user's SID after the record.
#include <gtest/gtest.h>

#include <vector>

#include "win/win.h"
#include "winplat/security.h"
#include "winplat/testing.h"

namespace token_user_test {

namespace {

std::string TokenUserSid() {
  HANDLE token = nullptr;
  EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  DWORD size = 0;
  EXPECT_FALSE(GetTokenInformation(token, TokenUser, nullptr, 0, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> buffer(size);
  EXPECT_FALSE(GetTokenInformation(token, TokenUser, buffer.data(), size - 1, &size));
  EXPECT_TRUE(GetTokenInformation(token, TokenUser, buffer.data(), size, &size));
  CloseHandle(token);
  const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
  const size_t length = winplat::ValidSidLength(user->User.Sid);
  EXPECT_EQ(sizeof(TOKEN_USER) + length, size);
  const auto* sid = static_cast<const BYTE*>(user->User.Sid);
  return winplat::SidText(winplat::SidBytes(sid, sid + length));
}

TEST(TokenUser, IsTheCurrentUser) {
  winplat::testing::FreshMachine machine;
  const std::string administrator = TokenUserSid();
  EXPECT_EQ(administrator, winplat::SidText(winplat::ProcessToken().user));
  EXPECT_EQ(administrator.rfind("S-1-5-21-", 0), 0u);
  machine.SetCurrentUser("User");
  const std::string user = TokenUserSid();
  EXPECT_NE(user, administrator);
  EXPECT_EQ(user, winplat::SidText(winplat::ProcessToken().user));

  // Without TOKEN_QUERY the token says nothing.
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token));
  DWORD size = 0;
  EXPECT_FALSE(GetTokenInformation(token, TokenUser, nullptr, 0, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(token);
}

}  // namespace

}  // namespace token_user_test

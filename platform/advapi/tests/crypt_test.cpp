#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "win/win.h"
#include "winplat/testing.h"

namespace crypt_test {

namespace {

struct AcquireCase {
  const char* name;
  const char* container;
  DWORD type;
  DWORD flags;
  DWORD error;  // 0: succeeds
};

TEST(CryptProvider, AcquireOnlyTheEphemeralFullProvider) {
  winplat::testing::FreshMachine machine;
  const AcquireCase cases[] = {
      {"verify context", nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT, 0},
      {"named container", "keys", PROV_RSA_FULL, CRYPT_VERIFYCONTEXT, ERROR_INVALID_PARAMETER},
      {"other type", nullptr, 24, CRYPT_VERIFYCONTEXT, ERROR_INVALID_PARAMETER},
      {"persistent", nullptr, PROV_RSA_FULL, 0, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    HCRYPTPROV prov = 0x55;
    SetLastError(0);
    BOOL ok = CryptAcquireContextA(&prov, c.container, nullptr, c.type, c.flags);
    if (c.error == 0) {
      EXPECT_TRUE(ok) << c.name;
      EXPECT_NE(prov, 0x55u) << c.name;
      EXPECT_TRUE(CryptReleaseContext(prov, 0)) << c.name;
    } else {
      EXPECT_FALSE(ok) << c.name;
      EXPECT_EQ(GetLastError(), c.error) << c.name;
      EXPECT_EQ(prov, 0x55u) << c.name;
    }
  }
}

TEST(CryptProvider, GenRandomFillsAndDiffers) {
  winplat::testing::FreshMachine machine;
  HCRYPTPROV prov = 0;
  ASSERT_TRUE(CryptAcquireContextA(&prov, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
  std::array<BYTE, 64> a{}, b{};
  EXPECT_TRUE(CryptGenRandom(prov, a.size(), a.data()));
  EXPECT_TRUE(CryptGenRandom(prov, b.size(), b.data()));
  EXPECT_NE(a, b);
  std::set<BYTE> distinct(a.begin(), a.end());
  EXPECT_GT(distinct.size(), 16u);
  EXPECT_TRUE(CryptGenRandom(prov, 0, nullptr));
  EXPECT_TRUE(CryptReleaseContext(prov, 0));
}

TEST(CryptProvider, ClosedOrUnknownHandlesFail) {
  winplat::testing::FreshMachine machine;
  HCRYPTPROV prov = 0;
  ASSERT_TRUE(CryptAcquireContextA(&prov, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
  EXPECT_FALSE(CryptReleaseContext(prov, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  ASSERT_TRUE(CryptReleaseContext(prov, 0));
  BYTE byte = 0;
  EXPECT_FALSE(CryptGenRandom(prov, 1, &byte));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(CryptReleaseContext(prov, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(CryptProvider, InjectedFaultsFailWithTheirCode) {
  winplat::testing::FreshMachine machine;
  winplat::Faults().Add("CryptAcquireContextA", ERROR_NOT_ENOUGH_MEMORY, 1);
  HCRYPTPROV prov = 0;
  EXPECT_FALSE(CryptAcquireContextA(&prov, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  ASSERT_TRUE(CryptAcquireContextA(&prov, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
  winplat::Faults().Add("CryptGenRandom", ERROR_INVALID_DATA, 1);
  BYTE buf[4] = {};
  EXPECT_FALSE(CryptGenRandom(prov, sizeof buf, buf));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  EXPECT_TRUE(CryptGenRandom(prov, sizeof buf, buf));
  EXPECT_TRUE(CryptReleaseContext(prov, 0));
}

}  // namespace

}  // namespace crypt_test

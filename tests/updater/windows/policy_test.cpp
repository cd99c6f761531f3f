// Windows only, under Wine: the administrator's policy over the automatic update check, written
// into the prefix's own registry as Group Policy or the installer's /NOUPDATECHECK would.
#include <gtest/gtest.h>

#include <windows.h>

#include "updater/policy.hpp"

using kolvaro::updater::AUTOMATIC_CHECK_POLICY_VALUE;
using kolvaro::updater::automatic_update_check_allowed;
using kolvaro::updater::POLICY_KEY;

namespace {

class PolicyTest : public ::testing::Test {
protected:
    void SetUp() override { remove_policy(); }
    void TearDown() override { remove_policy(); }

    static void remove_policy() { RegDeleteKeyExW(HKEY_LOCAL_MACHINE, POLICY_KEY, KEY_WOW64_64KEY, 0); }

    static void write_dword(DWORD value) {
        ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, POLICY_KEY, AUTOMATIC_CHECK_POLICY_VALUE, REG_DWORD, &value,
                                  sizeof value),
                  ERROR_SUCCESS);
    }
};

TEST_F(PolicyTest, NoPolicyLeavesTheCheckToTheUser) {
    EXPECT_TRUE(automatic_update_check_allowed());
}

TEST_F(PolicyTest, ZeroSwitchesTheAutomaticCheckOff) {
    write_dword(0);
    EXPECT_FALSE(automatic_update_check_allowed());
}

TEST_F(PolicyTest, OtherNumbersLeaveItOn) {
    write_dword(1);
    EXPECT_TRUE(automatic_update_check_allowed());
    write_dword(2);
    EXPECT_TRUE(automatic_update_check_allowed());
}

// A text "0" is not the documented form; it must not be read as a number by accident.
TEST_F(PolicyTest, AValueOfAnotherTypeIsIgnored) {
    const wchar_t text[] = L"0";
    ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, POLICY_KEY, AUTOMATIC_CHECK_POLICY_VALUE, REG_SZ, text, sizeof text),
              ERROR_SUCCESS);
    EXPECT_TRUE(automatic_update_check_allowed());
}

// Only the machine-wide policy counts: what a user may write for himself is no policy.
TEST_F(PolicyTest, TheUsersOwnHiveIsNoPolicy) {
    const DWORD zero = 0;
    ASSERT_EQ(
        RegSetKeyValueW(HKEY_CURRENT_USER, POLICY_KEY, AUTOMATIC_CHECK_POLICY_VALUE, REG_DWORD, &zero, sizeof zero),
        ERROR_SUCCESS);
    EXPECT_TRUE(automatic_update_check_allowed());
    RegDeleteKeyW(HKEY_CURRENT_USER, POLICY_KEY);
}

}  // namespace

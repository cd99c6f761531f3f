// Windows only: the version resource of kolvaro.exe carries the build's version and a German
// description, as Explorer shows them.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "common/version.hpp"

namespace {

std::wstring widen(const char* text) {
    // With -1 as the length, the count includes the terminating null, so the string is made one
    // shorter: "1.2.0" counts 6 and gives 5 characters. The second call then writes its null over
    // the string's own terminator.
    const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size - 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), size);
    return wide;
}

class VersionResource : public ::testing::Test {
protected:
    // A null module handle means the running program, so the resource read here is the one linked
    // into the test executable.
    void SetUp() override {
        wchar_t path[MAX_PATH];
        ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
        ASSERT_GT(size, 0u) << "keine Versionsressource";
        // VerQueryValueW hands out pointers into this buffer, so it has to stay alive and keep its
        // size while they are in use.
        data_.resize(size);
        ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, data_.data()));
    }

    std::wstring value(const wchar_t* name) {
        const std::wstring key = std::wstring(L"\\StringFileInfo\\040704B0\\") + name;
        wchar_t* text = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(data_.data(), key.c_str(), reinterpret_cast<void**>(&text), &length)) {
            return L"(fehlt)";
        }
        // The length of a string value counts its terminating null, which is dropped here. It is
        // unsigned, so a length of 0 must not be reduced.
        return std::wstring(text, length > 0 ? length - 1 : 0);
    }

    std::vector<char> data_;
};

TEST_F(VersionResource, NamesTheVersionOfTheBuild) {
    EXPECT_EQ(value(L"ProductVersion"), widen(kolvaro::APP_VERSION));
    EXPECT_EQ(value(L"FileVersion"), widen(kolvaro::APP_VERSION));
    EXPECT_EQ(value(L"ProductName"), L"Kolvaro");
    EXPECT_EQ(value(L"FileDescription"), L"Kolvaro – Betrachter für elektronische Rechnungen");

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(data_.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // The numbers are packed as 16-bit halves: 0x00010002 and 0x00030000 give "1.2.3". The fourth
    // number, in the low half of the last word, is left out of the comparison.
    const std::wstring numbers = std::to_wstring(HIWORD(fixed->dwProductVersionMS)) + L"." +
                                 std::to_wstring(LOWORD(fixed->dwProductVersionMS)) + L"." +
                                 std::to_wstring(HIWORD(fixed->dwProductVersionLS));
    EXPECT_EQ(numbers, widen(kolvaro::APP_VERSION));
}

TEST_F(VersionResource, CarriesTheProgramIcon) {
    EXPECT_NE(LoadIconW(GetModuleHandleW(nullptr), L"IDI_ICON1"), nullptr);
}

}  // namespace

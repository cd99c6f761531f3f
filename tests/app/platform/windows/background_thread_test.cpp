// Windows only: a background thread runs its work under the name it was given, as a debugger
// or a crash dump shows it.
#include <gtest/gtest.h>

#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <string>

#include "app/platform/background_thread.hpp"

namespace {

using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);

TEST(BackgroundThread, RunsItsWorkUnderItsName) {
    const auto get_description = reinterpret_cast<GetDescription>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    if (get_description == nullptr) {
        GTEST_SKIP() << "GetThreadDescription fehlt auf diesem System";
    }
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::wstring name;
    DWORD worker = 0;
    kolvaro::app::start_background_thread("Viewer-Updatepruefung", [&] {
        PWSTR description = nullptr;
        if (SUCCEEDED(get_description(GetCurrentThread(), &description)) && description != nullptr) {
            name = description;
            LocalFree(description);
        }
        worker = GetCurrentThreadId();
        std::lock_guard lock(mutex);
        finished = true;
        done.notify_one();
    });
    std::unique_lock lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(10), [&] { return finished; }));
    EXPECT_EQ(name, L"Viewer-Updatepruefung");
    EXPECT_NE(worker, GetCurrentThreadId());
}

}  // namespace

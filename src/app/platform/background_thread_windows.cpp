#include "app/platform/background_thread.hpp"

#include <windows.h>

#include <thread>
#include <utility>

namespace kolvaro::app {
namespace {

// SetThreadDescription exists from Windows 10 1607 on; older systems just keep unnamed threads.
void name_this_thread(const std::string& name) {
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr) {
        return;
    }
    const auto set_description =
        reinterpret_cast<SetDescription>(reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")));
    if (set_description != nullptr) {
        const std::wstring wide(name.begin(), name.end());  // the names are ASCII
        set_description(GetCurrentThread(), wide.c_str());
    }
}

}  // namespace

void start_background_thread(const std::string& name, std::function<void()> work) {
    std::thread([name, work = std::move(work)] {
        name_this_thread(name);
        work();
    }).detach();
}

}  // namespace kolvaro::app

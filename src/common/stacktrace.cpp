#include "stacktrace.hpp"

#include <cstdlib>
#include <cstdio>
#include <memory>

#if defined(__GNUC__)
#include <cxxabi.h>
#endif
#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <execinfo.h>
#endif

namespace kolvaro {

std::string demangle(const char* mangled) {
#if !defined(__GNUC__)
    return mangled;
#else
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && text ? std::string(text.get()) : std::string(mangled);
#endif
}

std::vector<void*> capture_stack(int skip) {
    constexpr int max_frames = 64;
    void* frames[max_frames];
#if defined(_WIN32)
    const int count = CaptureStackBackTrace(static_cast<DWORD>(skip + 1), max_frames, frames, nullptr);
    return std::vector<void*>(frames, frames + count);
#else
    const int count = backtrace(frames, max_frames);
    const int first = skip + 1 < count ? skip + 1 : count;
    return std::vector<void*>(frames + first, frames + count);
#endif
}

std::vector<std::string> describe_stack(const std::vector<void*>& frames) {
    std::vector<std::string> lines;
    lines.reserve(frames.size());
    for (void* frame : frames) {
        char address[32];
        std::snprintf(address, sizeof address, "%p", frame);
        std::string line = address;
#if !defined(_WIN32)
        // Module and offset let addr2line find even a function without an exported symbol.
        Dl_info info{};
        if (dladdr(frame, &info) != 0 && info.dli_fname != nullptr) {
            char offset[32];
            std::snprintf(offset, sizeof offset, "+0x%zx",
                          static_cast<std::size_t>(static_cast<char*>(frame) - static_cast<char*>(info.dli_fbase)));
            line = (info.dli_sname != nullptr ? demangle(info.dli_sname) : std::string("?")) + " in " + info.dli_fname +
                   offset;
        }
#endif
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace kolvaro

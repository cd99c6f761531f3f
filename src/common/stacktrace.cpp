#include "stacktrace.hpp"

#include <cstdlib>
#include <cstdio>
#include <memory>

#if defined(_WIN32)
#include <windows.h>
#else
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#endif

namespace kolvaro {

std::string demangle(const char* mangled) {
#if defined(_WIN32) && !defined(__GNUC__)
    return mangled;
#else
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                std::free);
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
    for (std::size_t i = 0; i < frames.size(); ++i) {
        char prefix[48];
        std::snprintf(prefix, sizeof prefix, "#%zu %p", i, frames[i]);
        std::string line = prefix;
#if !defined(_WIN32)
        Dl_info info{};
        if (dladdr(frames[i], &info) != 0) {
            if (info.dli_sname != nullptr) {
                line += " in " + demangle(info.dli_sname);
            }
            if (info.dli_fname != nullptr) {
                line += std::string(" (") + info.dli_fname + ")";
            }
        }
#endif
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace kolvaro

#include "inspect/file_beside.hpp"

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

namespace kolvaro::inspect {

namespace fs = std::filesystem;

FileBeside::FileBeside(fs::path target) : target_(std::move(target)) {
    std::error_code ec;
    if (std::string reason = unwritable_target_reason(target_); !reason.empty()) {
        problem_ = std::move(reason);
        return;
    }
    const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
    int last_error = EEXIST;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = folder / target_.filename();
        candidate += ".";
        candidate += std::to_string(attempt);
        candidate += ".part";
        errno = 0;
#ifdef _WIN32
        std::FILE* file = _wfopen(candidate.c_str(), L"wbx");
#else
        std::FILE* file = std::fopen(candidate.c_str(), "wbx");
#endif
        if (file != nullptr) {
            if (std::fclose(file) != 0) {
                last_error = errno != 0 ? errno : EIO;
                fs::remove(candidate, ec);
                break;
            }
            path_ = std::move(candidate);
            return;
        }
        last_error = errno != 0 ? errno : EIO;
        if (last_error != EEXIST) break;
    }
    problem_ = write_failure_reason(last_error);
}

FileBeside::~FileBeside() {
    if (!committed_ && !path_.empty()) {
        std::error_code ec;
        fs::remove(path_, ec);
    }
}

bool FileBeside::commit() {
    if (std::string reason = unwritable_target_reason(target_); !reason.empty()) {
        problem_ = std::move(reason);
        return false;
    }
    std::error_code ec;
    fs::rename(path_, target_, ec);
    if (ec) {
        problem_ = write_failure_reason(ec.value());
        return false;
    }
    committed_ = true;
    return true;
}

}  // namespace kolvaro::inspect

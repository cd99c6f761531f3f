#include "reader/arriving_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

namespace kolvaro::reader {
namespace fs = std::filesystem;

namespace {

std::FILE* open_for_reading(const fs::path& path) {
#ifdef _WIN32
    std::FILE* const file = _wfopen(path.c_str(), L"rb");
#else
    std::FILE* const file = std::fopen(path.c_str(), "rb");
#endif
    if (!file) throw fs::filesystem_error("open", path, std::error_code(errno, std::generic_category()));
    return file;
}

}  // namespace

ArrivingFile::ArrivingFile(const fs::path& path, std::size_t expected, LoadControl* control)
    : path_(path), control_(control), limit_(expected + 1) {
    std::FILE* const file = open_for_reading(path);
    try {
        data_.reserve(limit_);
        begin_ = data_.data();
        thread_ = std::thread(&ArrivingFile::read, this, file);
    } catch (...) {
        std::fclose(file);
        throw;
    }
}

ArrivingFile::~ArrivingFile() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    if (thread_.joinable()) thread_.join();
}

void ArrivingFile::read(std::FILE* file) noexcept {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);
    // Through a piece of its own: the string grows only by appending, never by being written
    // past its end, and the reader never sees it change size.
    constexpr std::size_t PIECE = std::size_t{1} << 20;
    std::exception_ptr failure;
    try {
        std::vector<char> piece(PIECE);
        std::size_t used = 0;
        while (used < limit_) {
            {
                const std::lock_guard lock(mutex_);
                if (stop_) break;
            }
            if (control_ && control_->cancelled.load(std::memory_order_relaxed)) break;
            const auto got = std::fread(piece.data(), 1, std::min(PIECE, limit_ - used), file);
            if (got == 0) {
                if (std::ferror(file))
                    throw fs::filesystem_error("read", path_,
                                               std::error_code(errno ? errno : EIO, std::generic_category()));
                break;
            }
            data_.append(piece.data(), got);
            used += got;
            if (control_) control_->advance(got);
            const std::lock_guard lock(mutex_);
            have_ = used;
            changed_.notify_all();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    const std::lock_guard lock(mutex_);
    failure_ = failure;
    ended_ = true;
    changed_.notify_all();
}

std::string_view ArrivingFile::arrived(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ended_ || have_ > count; });
    return {begin_, have_};
}

std::string ArrivingFile::finish() {
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return ended_; });
    }
    thread_.join();
    if (failure_) std::rethrow_exception(failure_);
    grew_ = data_.size() == limit_;
    return std::move(data_);
}

}  // namespace kolvaro::reader

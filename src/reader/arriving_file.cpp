/*
 * A second thread reads the file in pieces, packs each one and queues it, while the consumer takes
 * the pieces with next_piece() and closes with finish(). One mutex and one condition variable
 * serve both sides, so each change that the other side may be waiting for ends in a notify.
 * Buffers go round: queued, handed out, then back through spare_ to the reading thread, which
 * fills them again. finish() joins the thread, so it can be called only once.
 */
#include "reader/arriving_file.hpp"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>
#include <utility>

namespace kolvaro::reader {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t PIECE = std::size_t{1} << 20;
// The reading thread pauses at four queued pieces of 1 MiB, so at most 4 MiB wait in the queue.
constexpr std::size_t MAX_WAITING = 4;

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
        thread_ = std::thread(&ArrivingFile::read, this, file);
    } catch (...) {
        // Without a thread there is no read() to close the handle, so it is closed here.
        std::fclose(file);
        throw;
    }
}

ArrivingFile::~ArrivingFile() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
        changed_.notify_all();
    }
    // The notify above must come first: a thread paused at a full queue would otherwise never end.
    // After finish() there is nothing left to join.
    if (thread_.joinable()) thread_.join();
}

void ArrivingFile::read(std::FILE* file) noexcept {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);
    std::exception_ptr failure;
    try {
        std::string piece;
        while (read_ < limit_) {
            {
                std::unique_lock lock(mutex_);
                // Once finish() has cleared taking_, the queue's length no longer matters and the
                // rest is read without a consumer.
                changed_.wait(lock, [&] { return stop_ || !taking_ || waiting_.size() < MAX_WAITING; });
                if (stop_) break;
                if (!spare_.empty()) {
                    piece = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
            if (control_ && control_->cancelled.load(std::memory_order_relaxed)) break;
            piece.resize(std::min(PIECE, limit_ - read_));
            const auto got = std::fread(piece.data(), 1, piece.size(), file);
            if (got == 0) {
                if (std::ferror(file))
                    throw fs::filesystem_error("read", path_,
                                               std::error_code(errno ? errno : EIO, std::generic_category()));
                break;
            }
            piece.resize(got);
            packer_.append(piece);
            if (control_) control_->advance(got);
            const std::lock_guard lock(mutex_);
            read_ += got;
            if (taking_) {
                waiting_.push_back(std::move(piece));
                piece = std::string();
                changed_.notify_all();
            }
        }
    } catch (...) {
        // An exception leaving this noexcept function would end the program, so it is kept for
        // finish() to rethrow.
        failure = std::current_exception();
    }
    const std::lock_guard lock(mutex_);
    failure_ = failure;
    ended_ = true;
    changed_.notify_all();
}

std::string_view ArrivingFile::next_piece() {
    std::unique_lock lock(mutex_);
    if (!taken_.empty()) spare_.push_back(std::move(taken_));
    taken_ = std::string();
    changed_.wait(lock, [&] { return ended_ || !waiting_.empty(); });
    // Pieces queued before the end are still handed out; only an empty queue after the end gives
    // the empty view.
    if (waiting_.empty()) return {};
    taken_ = std::move(waiting_.front());
    waiting_.pop_front();
    changed_.notify_all();
    return taken_;
}

PackedBytes ArrivingFile::finish() {
    {
        std::unique_lock lock(mutex_);
        taking_ = false;
        waiting_.clear();
        spare_.clear();
        changed_.notify_all();
        changed_.wait(lock, [&] { return ended_; });
    }
    thread_.join();
    taken_ = std::string();
    if (failure_) std::rethrow_exception(failure_);
    // With 100 bytes expected the limit is 101: reaching it proves growth, while an unchanged file
    // stops at 100.
    grew_ = read_ == limit_;
    return packer_.finish();
}

}  // namespace kolvaro::reader

#pragma once
// A file read on a thread of its own while its reader works on what has arrived: reading a
// large invoice then hides behind parsing it instead of coming before. The reading thread also
// packs the bytes, so that the whole file is never held unpacked.

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "reader/load_control.hpp"
#include "reader/packed_bytes.hpp"

namespace kolvaro::reader {

class ArrivingFile {
public:
    // Opens the file (std::filesystem::filesystem_error when it cannot be opened) and starts
    // reading it, at most `expected` + 1 bytes: one more tells that the file grew since its size
    // was taken. Each piece read counts towards `control`, which can stop the reading.
    ArrivingFile(const std::filesystem::path& path, std::size_t expected, LoadControl* control);
    // Stops the reading and waits for it.
    ~ArrivingFile();
    ArrivingFile(const ArrivingFile&) = delete;
    ArrivingFile& operator=(const ArrivingFile&) = delete;

    // Waits for the next piece of the file, front to back, and returns it; empty once the
    // reading has ended. A piece stays valid until the next call. Only a few pieces wait at a
    // time, so that a slow reader never holds much of the file unpacked.
    std::string_view next_piece();
    // Waits for the end of the reading, with any pieces not taken only packed, and hands over
    // every byte read; a reading error is thrown here, as the plain read would have thrown it.
    PackedBytes finish();
    // After finish(): the file held more than `expected` bytes.
    bool grew() const { return grew_; }

private:
    void read(std::FILE* file) noexcept;

    std::filesystem::path path_;
    LoadControl* control_;
    std::size_t limit_;
    PackedBytes::Packer packer_;  // the reading thread's until it has ended
    std::string taken_;           // the piece last handed out
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> waiting_;  // under the mutex, as everything below up to grew_
    std::vector<std::string> spare_;
    std::size_t read_ = 0;
    bool taking_ = true;  // false once finish() has begun: pieces are no longer handed out
    bool ended_ = false;
    bool stop_ = false;
    std::exception_ptr failure_;
    bool grew_ = false;
    std::thread thread_;
};

}  // namespace kolvaro::reader

#pragma once
// A file read on a thread of its own while its reader works on what has arrived: reading a
// large invoice then hides behind parsing it instead of coming before.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "reader/load_control.hpp"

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

    // Waits until more than `count` bytes have arrived or the reading has ended, and returns
    // every byte that has arrived by then. The bytes stay where they are until finish().
    std::string_view arrived(std::size_t count);
    // Waits for the end of the reading and hands over what was read; a reading error is thrown
    // here, as the plain read would have thrown it.
    std::string finish();
    // After finish(): the file held more than `expected` bytes.
    bool grew() const { return grew_; }

private:
    void read(std::FILE* file) noexcept;

    std::filesystem::path path_;
    LoadControl* control_;
    std::size_t limit_;
    std::string data_;  // reserved up front and appended to, so that it never moves
    const char* begin_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t have_ = 0;  // under the mutex, as the three below
    bool ended_ = false;
    bool stop_ = false;
    std::exception_ptr failure_;
    bool grew_ = false;
    std::thread thread_;
};

}  // namespace kolvaro::reader

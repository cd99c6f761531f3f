#include "reader/pdf_input.hpp"

#include <qpdf/Constants.h>
#include <qpdf/QPDFExc.hh>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kolvaro::reader {
namespace {

namespace fs = std::filesystem;

class WindowedFile : public InputSource {
public:
    WindowedFile(const fs::path& path, LoadControl* control, std::uint64_t limit, std::uint64_t length)
        : name_(reinterpret_cast<const char*>(path.u8string().c_str())), control_(control) {
        file_.open(path, std::ios::binary);
        std::error_code error;
        const auto size = fs::file_size(path, error);
        if (!file_ || error) throw QPDFExc(qpdf_e_system, name_, "", 0, "cannot open the file");
        size_ = static_cast<qpdf_offset_t>(length > 0 ? std::min<std::uint64_t>(size, length) : size);
        limit_ = limit > 0 ? limit : pdf_read_limit(size);
        if (control_) control_->total = size;
    }

    qpdf_offset_t findAndSkipNextEOL() override {
        // As qpdf's own file source: the offset of the next CR or LF, the position after every
        // CR and LF that follow it; the end when there is none.
        for (;;) {
            if (!in_window(position_) && !load(position_)) return position_;
            const char* const begin = window_.data() + (position_ - window_start_);
            const char* const end = window_.data() + window_length_;
            const char* const eol = std::find_if(begin, end, [](char c) { return c == '\r' || c == '\n'; });
            position_ += eol - begin;
            if (eol == end) continue;
            const qpdf_offset_t found = position_;
            char c = 0;
            while (read(&c, 1) == 1) {
                if (c != '\r' && c != '\n') {
                    unreadCh(c);
                    break;
                }
            }
            return found;
        }
    }

    std::string const& getName() const override { return name_; }
    qpdf_offset_t tell() override { return position_; }

    void seek(qpdf_offset_t offset, int whence) override {
        const qpdf_offset_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? position_ : size_;
        if (offset < -base) throw std::runtime_error(name_ + ": seek before the start of the file");
        position_ = base + offset;
    }

    void rewind() override { position_ = 0; }

    size_t read(char* buffer, size_t length) override {
        if (control_) control_->check();
        last_offset = position_;
        size_t copied = 0;
        while (copied < length) {
            if (!in_window(position_) && !load(position_)) break;
            const auto at = static_cast<std::size_t>(position_ - window_start_);
            const std::size_t n = std::min(length - copied, window_length_ - at);
            std::memcpy(buffer + copied, window_.data() + at, n);
            copied += n;
            position_ += static_cast<qpdf_offset_t>(n);
        }
        served_ += copied;
        if (served_ > limit_) throw PdfReadLimitExceeded();
        return copied;
    }

    // Only ever the character just read: one step back.
    void unreadCh(char) override {
        if (position_ > 0) --position_;
    }

private:
    static constexpr std::size_t WINDOW = std::size_t{256} << 10;

    bool in_window(qpdf_offset_t at) const {
        return at >= window_start_ && at < window_start_ + static_cast<qpdf_offset_t>(window_length_);
    }

    // The window from `at`; false at or past the end.
    bool load(qpdf_offset_t at) {
        window_length_ = 0;
        if (at >= size_) return false;
        if (control_) control_->check();
        window_.resize(WINDOW);
        file_.clear();
        file_.seekg(static_cast<std::streamoff>(at));
        file_.read(window_.data(), static_cast<std::streamsize>(WINDOW));
        const auto got = file_.gcount();
        if (got <= 0) {
            if (file_.bad()) throw QPDFExc(qpdf_e_system, name_, "", at, "read error");
            return false;
        }
        window_start_ = at;
        window_length_ = static_cast<std::size_t>(std::min<qpdf_offset_t>(got, size_ - at));
        const auto reached = static_cast<std::uint64_t>(at + got);
        if (control_ && reached > control_->done.load(std::memory_order_relaxed))
            control_->done.store(reached, std::memory_order_relaxed);
        return true;
    }

    std::string name_;
    LoadControl* control_;
    std::ifstream file_;
    qpdf_offset_t size_ = 0;
    qpdf_offset_t position_ = 0;
    std::vector<char> window_;
    qpdf_offset_t window_start_ = 0;
    std::size_t window_length_ = 0;
    std::uint64_t limit_ = 0;
    std::uint64_t served_ = 0;
};

}  // namespace

std::shared_ptr<InputSource> open_pdf_input(const fs::path& path, LoadControl* control, std::uint64_t limit,
                                            std::uint64_t length) {
    return std::make_shared<WindowedFile>(path, control, limit, length);
}

std::uint64_t end_after_last_eof_marker(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::error_code error;
    const std::uint64_t size = fs::file_size(path, error);
    if (!file || error) return 0;
    // Backwards a block at a time; blocks overlap by the marker's length so that none is missed.
    constexpr std::string_view MARKER = "%%EOF";
    constexpr std::uint64_t BLOCK = 64 * 1024;
    std::string block;
    std::uint64_t end = size;
    bool only_blank = true;  // so far, after the blocks already seen
    while (end > 0) {
        const std::uint64_t start = end > BLOCK ? end - BLOCK : 0;
        block.resize(static_cast<std::size_t>(std::min(size, end + MARKER.size() - 1) - start));
        file.clear();
        file.seekg(static_cast<std::streamoff>(start));
        file.read(block.data(), static_cast<std::streamsize>(block.size()));
        if (file.gcount() != static_cast<std::streamsize>(block.size())) return 0;
        const auto at = block.rfind(MARKER);
        const auto blank = [](char c) {
            return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\0';
        };
        if (at != std::string::npos) {
            std::uint64_t cut = start + at + MARKER.size();
            const auto after = block.begin() + static_cast<std::ptrdiff_t>(at + MARKER.size());
            only_blank = only_blank && std::all_of(after, block.end(), blank);
            if (only_blank) return 0;
            // The line break that ends the marker's line belongs to it.
            for (auto it = after;
                 it != block.end() && (*it == '\r' || *it == '\n') && cut < start + at + MARKER.size() + 2; ++it)
                ++cut;
            return cut;
        }
        only_blank =
            only_blank && std::all_of(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(end - start), blank);
        end = start;
    }
    return 0;
}

}  // namespace kolvaro::reader

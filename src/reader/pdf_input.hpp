#pragma once
// A PDF file as qpdf reads it. qpdf asks for the position and reads a hundred bytes at a time;
// through a plain file each of those is a system call, which turns the repair scan of a large
// damaged file into minutes. This source reads the file through a window of its own, reports
// how far it got and stops the reading once its load is cancelled.
//
// It also bounds how much is read: the repair scan goes over the rest of the file once for every
// line of comments it finds, so a file of nothing but comment lines would be read for hours. A
// sound file is read about once, its short tokens a few dozen times over; past that the file
// is taken as damaged. Private to the reader.

#include <qpdf/InputSource.hh>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "reader/load_control.hpp"

namespace kolvaro::reader {

class PdfReadLimitExceeded : public std::runtime_error {
public:
    PdfReadLimitExceeded() : std::runtime_error("the PDF reader went over the file too often") {}
};

// Bytes read before a file of `size` bytes is taken as damaged.
inline std::uint64_t pdf_read_limit(std::uint64_t size) {
    return 16 * size + (std::uint64_t{256} << 20);
}

// Throws QPDFExc (qpdf_e_system) when the file cannot be opened; reading throws it on a read
// error, PdfReadLimitExceeded past `limit` bytes (default: pdf_read_limit of the file's size) and
// LoadCancelled once `control` (which may be null) is cancelled. The furthest position read is
// the control's progress, against the file's size as its total. A `length` above 0 shows only the
// file's first `length` bytes, as if it ended there.
std::shared_ptr<InputSource> open_pdf_input(const std::filesystem::path& path, LoadControl* control,
                                            std::uint64_t limit = 0, std::uint64_t length = 0);

// Where the file would end after its last "%%EOF" marker (and the line break after it); 0 when
// it has none or nothing but white space follows it. qpdf looks for the cross-reference table
// only in the file's last kilobyte, so data appended after the marker makes it rebuild the table
// from a scan, which can go wrong.
std::uint64_t end_after_last_eof_marker(const std::filesystem::path& path);

}  // namespace kolvaro::reader

#pragma once
// Turning untrusted bytes into an element tree, and bytes into display text.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "reader/packed_bytes.hpp"
#include "reader/xml_tree.hpp"

namespace kolvaro::reader {

inline constexpr std::size_t MAX_XML_BYTES = 52'428'800;
inline constexpr std::size_t DTD_SCAN_BYTES = 20'000;
// Deepest nesting that is parsed, the root being level 1. The window's trees lay out nested rows
// by recursion; on a 1 MiB stack (the main thread's on Windows) they survive about three times
// this, and real invoices nest 10 to 15 levels.
inline constexpr std::size_t MAX_XML_DEPTH = 1'000;

// True when the bytes start with a UTF-16 byte-order mark, or when their first byte that is no
// UTF-8 byte-order mark, zero byte or XML white space is "<".
bool looks_like_xml(std::string_view data);

// Parses the whole byte string. Refuses empty and oversized data, any document type declaration
// (by a byte test over the first 20,000 bytes and inside the parser, which also covers UTF-16),
// nesting deeper than MAX_XML_DEPTH and malformed XML, each with InvoiceReadError. No entity is
// ever expanded or fetched. Running out of memory is not the document's fault and throws
// std::bad_alloc. Encodings beyond expat's own four come from ICU: single-byte ones, and
// double-byte ones such as Shift_JIS.
// `after_slice`, when given, runs after each slice of about a megabyte with the bytes of that
// slice; an exception it throws stops the parse and leaves it.
std::shared_ptr<const XmlTree> safe_parse_xml(std::string_view data,
                                              const std::function<void(std::size_t)>& after_slice = {});
// The same over bytes that are still arriving: `next_piece()` waits for the next piece, front to
// back, and returns it, valid until it is called again; an empty piece is the end. `expected` is
// the size to prepare for.
std::shared_ptr<const XmlTree> safe_parse_arriving_xml(const std::function<std::string_view()>& next_piece,
                                                       std::size_t expected,
                                                       const std::function<void(std::size_t)>& after_slice = {});

// The text of the raw XML view: the declared encoding, then UTF-8, UTF-16, Windows-1252, all
// strict; as a last resort UTF-8 with U+FFFD for every invalid sequence. Result is UTF-8.
std::string decode_xml(std::string_view data);
// The same text, or nullopt exactly when it equals `data` byte for byte (the usual UTF-8 file),
// so that a caller can show the stored bytes instead of holding a second copy.
std::optional<std::string> decode_xml_if_changed(std::string_view data);
// The same for packed bytes, read block by block for the usual UTF-8 file: nullopt when the text
// is the bytes themselves from `skip` on, which is set to 3 after a UTF-8 byte-order mark and to
// 0 otherwise.
std::optional<std::string> decode_xml_if_changed(const PackedBytes& data, std::size_t& skip);

}  // namespace kolvaro::reader

#pragma once
// German descriptions of the XML parser's errors. Private to the reader.

#include <string>

namespace kolvaro::reader {

// `code` is an expat XML_Error; an unknown code gets a text with its number.
std::string xml_error_text(int code);

}  // namespace kolvaro::reader

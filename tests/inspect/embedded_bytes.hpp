#pragma once

#include <filesystem>
#include <string>

namespace kolvaro::inspect::test {

// The content of one embedded file as qpdf itself reads it, independent of our reader; empty
// when there is no such file.
std::string embedded_bytes(const std::filesystem::path& pdf_path, const std::string& name);

}  // namespace kolvaro::inspect::test

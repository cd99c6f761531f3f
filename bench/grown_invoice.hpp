#pragma once
// Inputs the benchmarks share: a file's bytes, and a real invoice grown to a chosen size.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kolvaro::bench {

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The invoice with its block from the first `open` to the last `close` (its lines) repeated
// until the text reaches `target` bytes; unchanged when it has no such block.
inline std::string grown(const std::string& xml, const std::string& open, const std::string& close,
                         std::size_t target) {
    const auto first = xml.find(open);
    const auto last = xml.rfind(close);
    if (first == std::string::npos || last == std::string::npos) return xml;
    const auto end = last + close.size();
    const std::string block = xml.substr(first, end - first);
    std::string out = xml.substr(0, end);
    out.reserve(target + xml.size());
    while (out.size() < target) out += block;
    out += xml.substr(end);
    return out;
}

}  // namespace kolvaro::bench

#pragma once
// Fixtures for the kolvaro-inspect tests; the folders, bytes and PDFs come from the shared ones.

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "embedded_bytes.hpp"
#include "inspect/describe.hpp"
#include "inspect/inspect_cli.hpp"
#include "test_fixtures.hpp"

namespace kolvaro::inspect::test {

namespace fs = std::filesystem;
using kolvaro::test::blank_pdf;
using kolvaro::test::read_bytes;
using kolvaro::test::TempDir;

inline const fs::path EXAMPLES_DIR = KOLVARO_EXAMPLES_DIR;
inline const fs::path CORPUS_DIR = KOLVARO_CORPUS_DIR;

// What one run of kolvaro-inspect gave, in this process or as a program of its own.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// run_inspect in this process, with its two streams caught.
inline Outcome invoke(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    Outcome r;
    r.status = run_inspect(args, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// The records, one a line; `J` chooses whether the order of keys counts when compared.
template <class J = Json>
std::vector<J> json_lines(const std::string& text) {
    std::vector<J> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(J::parse(line));
    return lines;
}

}  // namespace kolvaro::inspect::test

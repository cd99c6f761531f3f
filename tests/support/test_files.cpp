/*
 * Reads and writes whole files as raw bytes and gives a test a temporary folder that lives as long
 * as its TempDir. TempDir::file goes through write_bytes, so a failed write there throws as well.
 */
#include "test_files.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace kolvaro::test {

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A path that cannot be opened gives an empty string, the same as an empty file.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fs::path write_bytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state too, so this check also catches a missing
    // folder.
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
    return path;
}

TempDir::TempDir() {
    std::random_device rd;
    // A name nobody holds yet: create_directory is false for a folder that was there.
    do {
        path_ = fs::temp_directory_path() / ("kolvaro-test-" + std::to_string(rd()));
    } while (!fs::create_directory(path_));
    // Owner-only like mkdtemp: some suites keep keys and logs in here.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::replace);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ec);
}

fs::path TempDir::file(std::string_view name, std::string_view content) const {
    return write_bytes(path_ / name, content);
}

std::vector<std::string> TempDir::entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order, so tests can compare the list only once it is
    // sorted.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace kolvaro::test

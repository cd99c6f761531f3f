#pragma once
// What every test suite shares, without qpdf or Qt (the Windows build uses it as well): file bytes
// and temporary folders. PDFs made with qpdf: test_fixtures.hpp.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kolvaro::test {

namespace fs = std::filesystem;

std::string read_bytes(const fs::path& path);
// Replaces whatever is at `path`; returns `path`. Throws std::runtime_error when it cannot write.
fs::path write_bytes(const fs::path& path, std::string_view bytes);

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }
    fs::path file(std::string_view name, std::string_view content) const;
    // The names of the entries, sorted.
    std::vector<std::string> entries() const;

private:
    fs::path path_;
};

}  // namespace kolvaro::test

// Untrusted containers through the inbox's scanner: a ZIP archive, a saved mail, a winmail.dat or
// an Outlook message, chosen by the first byte. Nothing worse than a problem reported to the
// observer; members are unpacked into a workspace of their own and removed with it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "inbox/scanner.hpp"
#include "inbox/workspace.hpp"

namespace {

class Quiet : public kolvaro::inbox::ScanObserver {
public:
    void other(const kolvaro::inbox::ContainerPath&, bool) override {}
    void problem(const kolvaro::inbox::ContainerPath&, const std::string&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size < 1) return 0;
    static const char* const NAMES[] = {"f.zip", "f.eml", "winmail.dat", "f.msg"};
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kolvaro-fuzz-containers-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / NAMES[bytes[0] % 4];
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes + 1), static_cast<std::streamsize>(size - 1));
    }
    kolvaro::inbox::Workspace workspace;
    Quiet quiet;
    kolvaro::inbox::Limits limits;
    limits.total_bytes = 64 << 20;  // the fuzzer's memory, not the program's bound
    kolvaro::inbox::scan_paths(
        {path}, workspace, quiet, [](kolvaro::inbox::Candidate) {}, 1, limits);
    std::filesystem::remove(path);
    return 0;
}

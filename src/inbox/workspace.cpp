#include "inbox/workspace.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <random>
#endif

#include "inbox/limits.hpp"
#include "outlook_drop/payloads.hpp"
#include "outlook_drop/text.hpp"

namespace kolvaro::inbox {

namespace fs = std::filesystem;

namespace {

std::string lower_ascii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

std::string bare_name(std::string_view outside_name) {
    const std::size_t cut = outside_name.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? outside_name : outside_name.substr(cut + 1));
}

}  // namespace

Workspace::Workspace() {
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) throw ContainerError("Kein Ordner für temporäre Dateien:\n" + ec.message());
#ifndef _WIN32
    std::string pattern = (base / (std::string(WORKSPACE_PREFIX) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)  // mode 0700
        throw ContainerError("Der temporäre Ordner des Posteingangs konnte nicht angelegt werden:\n" +
                             std::generic_category().message(errno));
    folder_ = pattern;
#else
    std::random_device random;
    for (int attempt = 0; attempt < 100 && folder_.empty(); ++attempt) {
        const fs::path candidate = base / (WORKSPACE_PREFIX + std::to_string(random()));
        if (fs::create_directory(candidate, ec)) folder_ = candidate;  // user-only by the profile's ACL
    }
    if (folder_.empty())
        throw ContainerError("Der temporäre Ordner des Posteingangs konnte nicht angelegt werden:\n" + ec.message());
#endif
}

Workspace::~Workspace() {
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

Workspace::NewFile Workspace::create(std::string_view outside_name, std::string_view suffix) {
    const unsigned long number = next_.fetch_add(1) + 1;
    std::string name = outlook_drop::safe_attachment_filename(bare_name(outside_name), number - 1);
    if (!suffix.empty() && !lower_ascii(name).ends_with(suffix)) name += suffix;
    const fs::path own = folder_ / std::to_string(number);
#ifndef _WIN32
    if (::mkdir(own.c_str(), 0700) != 0)
        throw ContainerError("Ein temporärer Ordner des Posteingangs konnte nicht angelegt werden:\n" +
                             std::generic_category().message(errno));
#else
    std::error_code made;
    if (!fs::create_directory(own, made))
        throw ContainerError("Ein temporärer Ordner des Posteingangs konnte nicht angelegt werden:\n" + made.message());
#endif
    const fs::path path = own / outlook_drop::text::path_from_utf8(name);
#ifndef _WIN32
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    std::FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (fd >= 0 && file == nullptr) ::close(fd);
#else
    std::FILE* file = _wfopen(path.c_str(), L"wbx");
#endif
    if (file == nullptr)
        throw ContainerError("Eine temporäre Datei des Posteingangs konnte nicht angelegt werden:\n" +
                             std::generic_category().message(errno));
    return {path, file};
}

void Workspace::discard(const fs::path& made) {
    std::error_code ec;
    fs::remove(made, ec);
    fs::remove(made.parent_path(), ec);
}

}  // namespace kolvaro::inbox

// ZIP archives through libarchive; its headers only here.
#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <string>

#include "inbox/container_readers.hpp"
#include "inbox/limits.hpp"

namespace kolvaro::inbox {

namespace {

struct ArchiveCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};

std::string reason(archive* a) {
    const char* text = archive_error_string(a);
    return text ? text : "unbekannter Fehler";
}

}  // namespace

void read_zip(const std::filesystem::path& file, ContainerSink& sink) {
    std::unique_ptr<archive, ArchiveCloser> zip(archive_read_new());
    if (!zip) throw std::bad_alloc();
    archive_read_support_format_zip(zip.get());
#ifdef _WIN32
    const int opened = archive_read_open_filename_w(zip.get(), file.c_str(), 65'536);
#else
    const int opened = archive_read_open_filename(zip.get(), file.c_str(), 65'536);
#endif
    if (opened != ARCHIVE_OK) throw ContainerError("Das ZIP-Archiv kann nicht geöffnet werden: " + reason(zip.get()));
    for (;;) {
        sink.check_cancelled();
        archive_entry* entry = nullptr;
        const int next = archive_read_next_header(zip.get(), &entry);
        if (next == ARCHIVE_EOF) break;
        if (next < ARCHIVE_WARN) throw ContainerError("Das ZIP-Archiv ist beschädigt: " + reason(zip.get()));
        if (archive_entry_filetype(entry) != AE_IFREG) continue;  // folders, links
        const char* utf8 = archive_entry_pathname_utf8(entry);
        const char* raw = archive_entry_pathname(entry);
        const std::string name = utf8 ? utf8 : raw ? raw : "";
        std::optional<std::uint64_t> declared;
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) >= 0)
            declared = static_cast<std::uint64_t>(archive_entry_size(entry));
        if (archive_entry_is_encrypted(entry)) {
            // Counted as what it is to the user: a file we cannot look into.
            sink.member(name + " (verschlüsselt)", "application/octet-stream", declared);
            continue;
        }
        std::unique_ptr<MemberOutput> output = sink.member(name, "", declared);
        if (!output) continue;
        try {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            for (;;) {
                const int read = archive_read_data_block(zip.get(), &block, &size, &offset);
                if (read == ARCHIVE_EOF) break;
                if (read < ARCHIVE_WARN)
                    throw ContainerError("Das ZIP-Archiv ist beschädigt (" + name + "): " + reason(zip.get()));
                output->write(std::string_view(static_cast<const char*>(block), size));
            }
        } catch (const MemberSkipped&) {
            continue;
        }
        output->finish();
    }
}

}  // namespace kolvaro::inbox

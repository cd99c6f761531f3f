// Outlook messages (.msg, an OLE compound file) through libgsf; its headers only here. An
// attachment is a storage "__attach_version1.0_#XXXXXXXX" holding its long file name
// (property 3707), its media type (370E) and either its bytes (stream 37010102) or, for a message
// attached to the message, a storage of its own (3701000D) laid out like the outer message.
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "inbox/container_readers.hpp"
#include "inbox/limits.hpp"
#include "text/utf.hpp"

namespace kolvaro::inbox {

namespace {

struct Unref {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};
using InputRef = std::unique_ptr<GsfInput, Unref>;

constexpr gsf_off_t MAX_PROPERTY_BYTES = 65'536;
constexpr int MAX_ATTACHMENTS = 10'000;

InputRef child(GsfInfile* storage, const std::string& name) {
    return InputRef(gsf_infile_child_by_name(storage, name.c_str()));
}

std::string read_small(GsfInput* input) {
    const gsf_off_t size = std::min(gsf_input_size(input), MAX_PROPERTY_BYTES);
    std::string bytes(static_cast<std::size_t>(std::max<gsf_off_t>(size, 0)), '\0');
    if (!bytes.empty() &&
        gsf_input_read(input, static_cast<size_t>(bytes.size()), reinterpret_cast<guint8*>(bytes.data())) == nullptr)
        return {};
    return bytes;
}

// A string property by its id ("3707"): Unicode (001F) or 8-bit (001E).
std::string string_property(GsfInfile* storage, const char* id) {
    if (InputRef wide = child(storage, std::string("__substg1.0_") + id + "001F")) {
        const std::string bytes = read_small(wide.get());
        std::u16string units;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const auto unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                    (static_cast<unsigned char>(bytes[i + 1]) << 8));
            if (unit == 0) break;
            units.push_back(unit);
        }
        return text::utf16_to_utf8(units);
    }
    if (InputRef narrow = child(storage, std::string("__substg1.0_") + id + "001E")) {
        std::string bytes = read_small(narrow.get());
        if (const auto end = bytes.find('\0'); end != std::string::npos) bytes.resize(end);
        if (text::is_valid_utf8(bytes)) return bytes;
        std::string out;
        for (unsigned char c : bytes) text::append_utf8(out, c);
        return out;
    }
    return {};
}

void walk_message(GsfInfile* message, ContainerSink& sink);

void copy_stream(GsfInput* data, MemberOutput& output, const ContainerSink& sink) {
    std::array<guint8, 65'536> buffer;
    for (gsf_off_t left = gsf_input_remaining(data); left > 0;) {
        sink.check_cancelled();
        const auto piece = static_cast<size_t>(std::min<gsf_off_t>(left, static_cast<gsf_off_t>(buffer.size())));
        if (gsf_input_read(data, piece, buffer.data()) == nullptr)
            throw ContainerError("Ein Anhang der Outlook-Nachricht kann nicht gelesen werden.");
        output.write(std::string_view(reinterpret_cast<const char*>(buffer.data()), piece));
        left -= static_cast<gsf_off_t>(piece);
    }
}

void attachment(GsfInfile* storage, ContainerSink& sink) {
    std::string name = string_property(storage, "3707");
    if (name.empty()) name = string_property(storage, "3704");
    if (name.empty()) name = string_property(storage, "3001");
    if (InputRef data = child(storage, "__substg1.0_37010102")) {
        std::unique_ptr<MemberOutput> output =
            sink.member(name, string_property(storage, "370E"), static_cast<std::uint64_t>(gsf_input_size(data.get())));
        if (!output) return;
        try {
            copy_stream(data.get(), *output, sink);
        } catch (const MemberSkipped&) {
            return;
        }
        output->finish();
        return;
    }
    if (InputRef inner = child(storage, "__substg1.0_3701000D"); inner && GSF_IS_INFILE(inner.get())) {
        GsfInfile* nested_storage = GSF_INFILE(inner.get());
        if (name.empty()) name = string_property(nested_storage, "0037");
        if (name.empty()) name = "Angehängte Nachricht";
        if (!name.ends_with(".msg")) name += ".msg";
        if (auto nested = sink.nested_message(name)) walk_message(nested_storage, *nested);
    }
}

void walk_message(GsfInfile* message, ContainerSink& sink) {
    std::string sender = string_property(message, "0C1A");
    std::string address = string_property(message, "5D01");
    if (address.empty()) address = string_property(message, "0C1F");
    if (!address.empty()) sender = sender.empty() ? address : sender + " <" + address + ">";
    sink.message_details(string_property(message, "0037"), sender);
    std::vector<std::string> names;
    const int count = gsf_infile_num_children(message);
    for (int i = 0; i < count && static_cast<int>(names.size()) < MAX_ATTACHMENTS; ++i) {
        const char* name = gsf_infile_name_by_index(message, i);
        if (name && std::string_view(name).starts_with("__attach_version1.0_#")) names.emplace_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        sink.check_cancelled();
        InputRef storage = child(message, name);
        if (storage && GSF_IS_INFILE(storage.get())) attachment(GSF_INFILE(storage.get()), sink);
    }
}

}  // namespace

void read_outlook_message(const std::filesystem::path& file, ContainerSink& sink) {
    static std::once_flag initialised;
    std::call_once(initialised, [] {
        gsf_init();
        // A damaged file is reported as a ContainerError; the library's own notes on it would
        // only reach standard error, in English.
        const auto quiet = static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING |
                                                       G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG);
        for (const char* domain : {"libgsf", "libgsf:msole"})
            g_log_set_handler(
                domain, quiet, [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    });
    GError* error = nullptr;
    InputRef input(gsf_input_stdio_new(file.string().c_str(), &error));
    if (error) g_error_free(error);
    error = nullptr;
    if (!input) throw ContainerError("Die Outlook-Nachricht kann nicht geöffnet werden.");
    std::unique_ptr<GsfInfile, Unref> ole(gsf_infile_msole_new(input.get(), &error));
    if (error) g_error_free(error);
    if (!ole) throw ContainerError("Die Datei ist keine lesbare Outlook-Nachricht.");
    walk_message(ole.get(), sink);
}

}  // namespace kolvaro::inbox

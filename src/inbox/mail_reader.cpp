// Saved mails (MIME, .eml) through GMime; its headers only here. The mail stays on disk: the
// parser is told to keep every part's content in the file, and a part is decoded piece by piece
// on its way to the sink, so that a huge attachment never sits in memory.
#include <gmime/gmime.h>

#include <fcntl.h>

#include <array>
#include <memory>
#include <mutex>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "inbox/container_readers.hpp"
#include "inbox/limits.hpp"

namespace kolvaro::inbox {

namespace {

struct Unref {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};
template <typename T>
using Ref = std::unique_ptr<T, Unref>;

std::string text_of(const char* text) {
    return text ? text : "";
}

std::string media_type_of(GMimeObject* object) {
    GMimeContentType* type = g_mime_object_get_content_type(object);
    if (!type) return {};
    return text_of(g_mime_content_type_get_media_type(type)) + "/" +
           text_of(g_mime_content_type_get_media_subtype(type));
}

void copy_decoded(GMimePart* part, MemberOutput& output, const ContainerSink& sink) {
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content) return;
    GMimeStream* raw = g_mime_data_wrapper_get_stream(content);
    if (!raw) return;
    g_mime_stream_reset(raw);
    Ref<GMimeStream> filtered(g_mime_stream_filter_new(raw));
    const GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
    if (encoding != GMIME_CONTENT_ENCODING_DEFAULT) {
        Ref<GMimeFilter> decoder(g_mime_filter_basic_new(encoding, FALSE));
        g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered.get()), decoder.get());
    }
    std::array<char, 65'536> buffer;
    for (;;) {
        sink.check_cancelled();
        const ssize_t read = g_mime_stream_read(filtered.get(), buffer.data(), buffer.size());
        if (read < 0) throw ContainerError("Ein Anhang der E-Mail kann nicht gelesen werden.");
        if (read == 0) break;
        output.write(std::string_view(buffer.data(), static_cast<std::size_t>(read)));
    }
}

void walk_message(GMimeMessage* message, ContainerSink& sink, int depth);

// Parts inside parts, forwarded mails included; a real mail needs a handful of levels.
constexpr int MAX_PART_DEPTH = 100;

void walk(GMimeObject* object, ContainerSink& sink, int depth) {
    sink.check_cancelled();
    if (depth > MAX_PART_DEPTH)
        throw ContainerError("Die E-Mail ist zu tief verschachtelt (mehr als " + std::to_string(MAX_PART_DEPTH) +
                             " Ebenen); der Rest wird nicht gelesen.");
    if (GMIME_IS_MESSAGE_PART(object)) {
        GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
        if (!inner) return;
        std::string name = text_of(g_mime_object_get_content_disposition_parameter(object, "filename"));
        if (name.empty()) {
            name = text_of(g_mime_message_get_subject(inner));
            if (name.empty()) name = "Weitergeleitete Nachricht";
            name += ".eml";
        }
        if (auto nested = sink.nested_message(name)) walk_message(inner, *nested, depth + 1);
        return;
    }
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        const int count = g_mime_multipart_get_count(multipart);
        for (int i = 0; i < count; ++i) walk(g_mime_multipart_get_part(multipart, i), sink, depth + 1);
        return;
    }
    if (!GMIME_IS_PART(object)) return;
    GMimePart* part = GMIME_PART(object);
    const std::string name = text_of(g_mime_part_get_filename(part));
    const std::string type = media_type_of(object);
    const bool attachment = g_mime_part_is_attachment(part);
    // The text of the mail itself is no attachment.
    if (name.empty() && !attachment && (type.rfind("text/plain", 0) == 0 || type.rfind("text/html", 0) == 0)) return;
    std::unique_ptr<MemberOutput> output = sink.member(name, type, std::nullopt);
    if (!output) return;
    try {
        copy_decoded(part, *output, sink);
    } catch (const MemberSkipped&) {
        return;
    }
    output->finish();
}

void walk_message(GMimeMessage* message, ContainerSink& sink, int depth) {
    std::string sender;
    if (InternetAddressList* from = g_mime_message_get_from(message)) {
        if (char* text = internet_address_list_to_string(from, nullptr, FALSE)) {
            sender = text;
            g_free(text);
        }
    }
    sink.message_details(text_of(g_mime_message_get_subject(message)), sender);
    if (GMimeObject* body = g_mime_message_get_mime_part(message)) walk(body, sink, depth + 1);
}

}  // namespace

void read_mail(const std::filesystem::path& file, ContainerSink& sink) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { g_mime_init(); });
#ifdef _WIN32
    const int fd = _wopen(file.c_str(), _O_RDONLY | _O_BINARY);
#else
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
#endif
    if (fd < 0) throw ContainerError("Die E-Mail kann nicht geöffnet werden.");
    Ref<GMimeStream> stream(g_mime_stream_fs_new(fd));  // owns fd
    Ref<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    g_mime_parser_set_persist_stream(parser.get(), TRUE);
    g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
    Ref<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!message) throw ContainerError("Die Datei ist keine lesbare E-Mail.");
    walk_message(message.get(), sink, 0);
}

}  // namespace kolvaro::inbox

// winmail.dat (TNEF, Outlook's rich-text wrapper) through libytnef; its headers only here. The
// library parses from memory, so the file is read whole; the scanner bounds it (MAX_TNEF_BYTES).
#include <cstddef>
#include <cstdio>
extern "C" {
#include <ytnef.h>
}

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "inbox/container_readers.hpp"
#include "inbox/limits.hpp"
#include "text/utf.hpp"

namespace kolvaro::inbox {

namespace {

bool found(const variableLength* value) {
    return value != nullptr && value != MAPI_UNDEFINED && value->data != nullptr && value->size > 0;
}

std::string terminated(const BYTE* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    if (const auto end = text.find('\0'); end != std::string::npos) text.resize(end);
    return text;
}

// Windows-1252 as Outlook writes 8-bit names, taken as Latin-1 beyond ASCII when not UTF-8.
std::string eight_bit_text(std::string bytes) {
    if (text::is_valid_utf8(bytes)) return bytes;
    std::string out;
    for (unsigned char c : bytes) text::append_utf8(out, c);
    return out;
}

std::string attachment_name(Attachment* attachment) {
    if (const variableLength* wide = MAPIFindProperty(&attachment->MAPI, PROP_TAG(PT_UNICODE, PR_ATTACH_LONG_FILENAME));
        found(wide)) {
        std::u16string units;
        for (std::size_t i = 0; i + 1 < static_cast<std::size_t>(wide->size); i += 2) {
            const char16_t unit = static_cast<char16_t>(wide->data[i] | (wide->data[i + 1] << 8));
            if (unit == 0) break;
            units.push_back(unit);
        }
        if (!units.empty()) return text::utf16_to_utf8(units);
    }
    if (const variableLength* narrow =
            MAPIFindProperty(&attachment->MAPI, PROP_TAG(PT_STRING8, PR_ATTACH_LONG_FILENAME));
        found(narrow))
        return eight_bit_text(terminated(narrow->data, static_cast<std::size_t>(narrow->size)));
    if (found(&attachment->Title))
        return eight_bit_text(terminated(attachment->Title.data, static_cast<std::size_t>(attachment->Title.size)));
    return {};
}

struct Parsed {
    TNEFStruct tnef{};
    Parsed() {
        TNEFInitialize(&tnef);
        tnef.Debug = 0;  // the library prints every step to standard output otherwise
    }
    ~Parsed() { TNEFFree(&tnef); }
    Parsed(const Parsed&) = delete;
    Parsed& operator=(const Parsed&) = delete;
};

}  // namespace

void read_tnef(const std::filesystem::path& file, ContainerSink& sink) {
    std::ifstream in(file, std::ios::binary);
    std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && in.fail()) throw ContainerError("Die Datei winmail.dat kann nicht gelesen werden.");
    if (bytes.size() < 6) throw ContainerError("Die Datei winmail.dat ist leer oder beschädigt.");
    Parsed parsed;
    if (TNEFParseMemory(bytes.data(), static_cast<long>(bytes.size()), &parsed.tnef) < 0)
        throw ContainerError("Die Datei winmail.dat ist beschädigt und kann nicht gelesen werden.");
    for (Attachment* attachment = parsed.tnef.starting_attach.next; attachment != nullptr;
         attachment = attachment->next) {
        sink.check_cancelled();
        const variableLength* data = &attachment->FileData;
        if (!found(data)) {
            const variableLength* object = MAPIFindProperty(&attachment->MAPI, PROP_TAG(PT_BINARY, PR_ATTACH_DATA_OBJ));
            if (!found(object)) continue;
            data = object;
        }
        std::unique_ptr<MemberOutput> output =
            sink.member(attachment_name(attachment), "", static_cast<std::uint64_t>(data->size));
        if (!output) continue;
        try {
            output->write(
                std::string_view(reinterpret_cast<const char*>(data->data), static_cast<std::size_t>(data->size)));
        } catch (const MemberSkipped&) {
            continue;
        }
        output->finish();
    }
}

}  // namespace kolvaro::inbox

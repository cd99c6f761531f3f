#include "container_builders.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <memory>
#include <stdexcept>

namespace kolvaro::test {

namespace {

struct ArchiveWriter {
    archive* a = archive_write_new();
    explicit ArchiveWriter(const std::filesystem::path& target) {
        archive_write_set_format_zip(a);
        if (archive_write_open_filename(a, target.c_str()) != ARCHIVE_OK) throw std::runtime_error("zip open");
    }
    ~ArchiveWriter() {
        archive_write_close(a);
        archive_write_free(a);
    }
    void add(const std::string& name, const std::string& bytes, bool announce) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        if (announce) archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
        archive_write_header(a, entry);
        archive_write_data(a, bytes.data(), bytes.size());
        archive_entry_free(entry);
    }
};

}  // namespace

void write_zip(const std::filesystem::path& target, const std::vector<ZipMember>& members) {
    ArchiveWriter writer(target);
    for (const auto& member : members) writer.add(member.name, member.bytes, member.announce_size);
}

void write_many_member_zip(const std::filesystem::path& target, std::size_t count) {
    ArchiveWriter writer(target);
    std::string name;
    for (std::size_t i = 0; i < count; ++i) {
        name.assign(1, 'n');
        name.append(std::to_string(i)).append(".txt");
        writer.add(name, "x", true);
    }
}

void write_zero_zip(const std::filesystem::path& target, const std::string& name, std::uint64_t size,
                    bool announce_size) {
    ArchiveWriter writer(target);
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    if (announce_size) archive_entry_set_size(entry, static_cast<la_int64_t>(size));
    archive_write_header(writer.a, entry);
    const std::string block(1 << 20, '\0');
    for (std::uint64_t left = size; left > 0;) {
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
        archive_write_data(writer.a, block.data(), piece);
        left -= piece;
    }
    archive_entry_free(entry);
}

std::string base64(const std::string& bytes) {
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t line = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const unsigned a = static_cast<unsigned char>(bytes[i]);
        const unsigned b = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        const unsigned c = i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0;
        out += ALPHABET[a >> 2];
        out += ALPHABET[((a & 3) << 4) | (b >> 4)];
        out += i + 1 < bytes.size() ? ALPHABET[((b & 15) << 2) | (c >> 6)] : '=';
        out += i + 2 < bytes.size() ? ALPHABET[c & 63] : '=';
        if ((line += 4) >= 76) {
            out += "\r\n";
            line = 0;
        }
    }
    return out + "\r\n";
}

std::string quoted_printable(const std::string& bytes) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    std::size_t line = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const bool plain = (c >= 33 && c <= 126 && c != '=') || c == ' ';
        const std::size_t width = plain ? 1 : 3;
        if (line + width > 72) {
            out += "=\r\n";
            line = 0;
        }
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('=');
            out.push_back(HEX[c >> 4]);
            out.push_back(HEX[c & 15]);
        }
        line += width;
    }
    return out;  // the line break before the next boundary belongs to the boundary
}

std::string mime_part(const std::string& headers, const std::string& body) {
    return headers + "\r\n\r\n" + body;
}

std::string multipart(const std::string& subtype, const std::string& boundary, const std::vector<std::string>& parts) {
    std::string out = "Content-Type: multipart/" + subtype + "; boundary=\"" + boundary + "\"\r\n\r\n";
    for (const auto& part : parts) out += "--" + boundary + "\r\n" + part + "\r\n";
    return out + "--" + boundary + "--\r\n";
}

std::string mail(const std::string& subject, const std::string& body_part) {
    return "From: Lieferant <rechnung@lieferant.example>\r\nTo: buchhaltung@kunde.example\r\nSubject: " + subject +
           "\r\nDate: Mon, 4 Jan 2027 10:00:00 +0100\r\nMIME-Version: 1.0\r\n" + body_part;
}

std::string attachment_part(const std::string& media_type, const std::string& disposition_parameter,
                            const std::string& bytes) {
    return mime_part("Content-Type: " + media_type +
                         "\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; " +
                         disposition_parameter,
                     base64(bytes));
}

namespace {

void put16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

void attribute(std::string& out, char level, std::uint32_t id, const std::string& data) {
    out += level;
    put32(out, id);
    put32(out, static_cast<std::uint32_t>(data.size()));
    out += data;
    unsigned sum = 0;
    for (unsigned char c : data) sum += c;
    put16(out, sum & 0xFFFF);
}

}  // namespace

std::string tnef(const std::vector<TnefAttachment>& attachments) {
    std::string out;
    put32(out, 0x223E9F78);
    put16(out, 0x0001);
    std::string version;
    put32(version, 0x00010000);
    attribute(out, 1, 0x00089006, version);               // attTnefVersion
    attribute(out, 1, 0x00069007, std::string(8, '\0'));  // attOemCodepage
    attribute(out, 1, 0x00078008, std::string("IPM.Microsoft Mail.Note") + '\0');
    for (const auto& attachment : attachments) {
        attribute(out, 2, 0x00069002, std::string(14, '\0'));   // attAttachRenddata
        attribute(out, 2, 0x00018010, attachment.name + '\0');  // attAttachTitle
        attribute(out, 2, 0x0006800F, attachment.bytes);        // attAttachData
    }
    return out;
}

namespace {

struct Unref {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};

void put_stream(GsfOutfile* storage, const std::string& name, const std::string& bytes) {
    GsfOutput* stream = gsf_outfile_new_child(storage, name.c_str(), FALSE);
    gsf_output_write(stream, bytes.size(), reinterpret_cast<const guint8*>(bytes.data()));
    gsf_output_close(stream);
    g_object_unref(stream);
}

std::string utf16le(const std::string& ascii_or_utf8) {
    std::string out;
    // The tests' names are ASCII or Latin-1 code points in UTF-8.
    for (std::size_t i = 0; i < ascii_or_utf8.size(); ++i) {
        unsigned c = static_cast<unsigned char>(ascii_or_utf8[i]);
        if ((c & 0xE0) == 0xC0 && i + 1 < ascii_or_utf8.size())
            c = ((c & 0x1F) << 6) | (static_cast<unsigned char>(ascii_or_utf8[++i]) & 0x3F);
        put16(out, c);
    }
    put16(out, 0);
    return out;
}

void write_message(GsfOutfile* message, const std::string& subject, const std::vector<MsgAttachment>& attachments) {
    put_stream(message, "__substg1.0_0037001F", utf16le(subject));
    put_stream(message, "__substg1.0_0C1A001F", utf16le("Lieferant"));
    char name[40];
    for (std::size_t i = 0; i < attachments.size(); ++i) {
        std::snprintf(name, sizeof name, "__attach_version1.0_#%08zX", i);
        GsfOutput* storage = gsf_outfile_new_child(message, name, TRUE);
        GsfOutfile* attachment = GSF_OUTFILE(storage);
        const MsgAttachment& a = attachments[i];
        if (!a.name.empty()) put_stream(attachment, "__substg1.0_3707001F", utf16le(a.name));
        if (a.subject) {
            GsfOutput* inner = gsf_outfile_new_child(attachment, "__substg1.0_3701000D", TRUE);
            write_message(GSF_OUTFILE(inner), *a.subject, a.attachments);
            gsf_output_close(inner);
            g_object_unref(inner);
        } else {
            put_stream(attachment, "__substg1.0_37010102", a.bytes);
        }
        gsf_output_close(storage);
        g_object_unref(storage);
    }
}

}  // namespace

void write_msg(const std::filesystem::path& target, const std::string& subject,
               const std::vector<MsgAttachment>& attachments) {
    gsf_init();
    GError* error = nullptr;
    std::unique_ptr<GsfOutput, Unref> file(gsf_output_stdio_new(target.c_str(), &error));
    if (!file) throw std::runtime_error("msg open");
    std::unique_ptr<GsfOutfile, Unref> ole(gsf_outfile_msole_new(file.get()));
    write_message(ole.get(), subject, attachments);
    gsf_output_close(GSF_OUTPUT(ole.get()));  // closes the file beneath as well
}

}  // namespace kolvaro::test

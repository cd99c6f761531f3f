#pragma once
// Containers made by the tests themselves: ZIP archives (libarchive's writer), mails (MIME
// written out by hand, so that each encoding is exactly the one under test), winmail.dat (TNEF)
// and Outlook messages (an OLE compound file through libgsf's writer).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kolvaro::test {

struct ZipMember {
    std::string name;
    std::string bytes;
    bool announce_size = true;  // false: streamed, the size only after the data
};
void write_zip(const std::filesystem::path& target, const std::vector<ZipMember>& members);
// `count` tiny stored members, without holding them all in memory.
void write_many_member_zip(const std::filesystem::path& target, std::size_t count);
// A member of `size` zero bytes, deflated while it is written (a ZIP bomb in small).
void write_zero_zip(const std::filesystem::path& target, const std::string& name, std::uint64_t size,
                    bool announce_size);

std::string base64(const std::string& bytes);
// Every line break encoded as well (=0A), so that the decoded bytes are exactly these.
std::string quoted_printable(const std::string& bytes);

// A MIME part with its headers; `body` already encoded as the headers say.
std::string mime_part(const std::string& headers, const std::string& body);
// A multipart body of the given subtype with the parts.
std::string multipart(const std::string& subtype, const std::string& boundary, const std::vector<std::string>& parts);
// A whole mail: From, To, Subject (as given, may be an encoded word), then `body_part`.
std::string mail(const std::string& subject, const std::string& body_part);
// An attachment part, base64, with a Content-Disposition filename parameter as given
// (e.g. "filename=\"a.xml\"" or "filename*=UTF-8''M%C3%A4rz.xml").
std::string attachment_part(const std::string& media_type, const std::string& disposition_parameter,
                            const std::string& bytes);

struct TnefAttachment {
    std::string name;
    std::string bytes;
};
std::string tnef(const std::vector<TnefAttachment>& attachments);

struct MsgAttachment {
    std::string name;                    // long file name
    std::string bytes;                   // when not a message
    std::optional<std::string> subject;  // set: an attached message with these attachments
    std::vector<MsgAttachment> attachments;
};
void write_msg(const std::filesystem::path& target, const std::string& subject,
               const std::vector<MsgAttachment>& attachments);

}  // namespace kolvaro::test

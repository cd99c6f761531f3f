#pragma once
// What the readers of the container formats hand their members to. A reader walks its container
// front to back and never writes a file itself: the scanner decides what is kept and where.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kolvaro::inbox {

// Where a member's bytes go, piece by piece. write throws (ContainerError, ScanStopped) when a
// bound is reached; the reader lets that pass.
class MemberOutput {
public:
    virtual ~MemberOutput() = default;
    virtual void write(std::string_view bytes) = 0;
    // Every byte has arrived; the member is looked at now (a container inside is opened).
    virtual void finish() = 0;
};

class ContainerSink {
public:
    virtual ~ContainerSink() = default;
    // A member called `name` (UTF-8; for an archive its path inside) of the media type the
    // container gives ("" when none). Null when its bytes are not wanted; it is then only counted.
    virtual std::unique_ptr<MemberOutput> member(std::string_view name, std::string_view media_type,
                                                 std::optional<std::uint64_t> declared_size) = 0;
    // A message carried as an object inside this one (a forwarded mail, a message attached to an
    // Outlook message): its members go to the returned sink.
    virtual std::unique_ptr<ContainerSink> nested_message(std::string_view name) = 0;
    // Subject and sender of the message this sink stands for, for showing where a row came from.
    virtual void message_details(std::string_view subject, std::string_view sender) = 0;
    // Throws LoadCancelled once the opening was called off.
    virtual void check_cancelled() const = 0;
};

}  // namespace kolvaro::inbox

namespace kolvaro::inbox {

// Thrown by MemberOutput::write when this one member is over its bound (already reported): the
// reader leaves the member and goes on with the next one.
class MemberSkipped : public std::exception {
public:
    const char* what() const noexcept override { return "member skipped"; }
};

}  // namespace kolvaro::inbox

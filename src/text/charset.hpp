#pragma once
// Legacy character sets by name (ISO-8859-15, Shift_JIS, …), through ICU's converters.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kolvaro::text {

// Strict: bytes that do not decode are an error, never a replacement character.
class Charset {
public:
    // nullopt when ICU knows no character set by that name or alias.
    static std::optional<Charset> open(const std::string& name);

    Charset(Charset&&) noexcept;
    Charset& operator=(Charset&&) noexcept;
    ~Charset();

    // ICU's own name for it, the same for every alias.
    std::string canonical_name() const;
    // The longest byte sequence of one character.
    int max_bytes_per_char() const;
    // The one code point that `bytes` decode to, or -1: also for more than one, or for a code
    // point outside the Basic Multilingual Plane.
    int decode_one(std::string_view bytes);
    // The whole of `bytes` as UTF-8, or nullopt when any of it does not decode.
    std::optional<std::string> to_utf8(std::string_view bytes);

private:
    struct Converter;
    explicit Charset(Converter* converter);
    std::unique_ptr<Converter> converter_;
};

}  // namespace kolvaro::text

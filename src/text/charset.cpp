/*
 * Decodes bytes of a legacy encoding through the one ICU converter that each Charset owns. Opening
 * makes that converter strict, and both decoding calls then reset it before use, so no shift state
 * or half-read character carries over from one call to the next. Because that state is shared, one
 * object must not decode on two threads at once.
 */
#include "text/charset.hpp"

#include <unicode/ucnv.h>
#include <unicode/utf16.h>

#include <array>
#include <cstdint>
#include <memory>

namespace kolvaro::text {

struct Charset::Converter {
    // Takes ownership of the handle; copying is deleted because two owners would close it twice.
    explicit Converter(UConverter* c) : handle(c) {}
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() { ucnv_close(handle); }
    UConverter* handle;
};

std::optional<Charset> Charset::open(const std::string& name) {
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<UConverter, decltype(&ucnv_close)> handle(ucnv_open(name.c_str(), &err), ucnv_close);
    if (U_FAILURE(err) || handle == nullptr) return std::nullopt;
    // The unique_ptr keeps the handle until release(), so a failed allocation here still closes
    // it; afterwards the Charset does, also on the error return below.
    Charset charset(new Converter(handle.get()));
    UConverter* const converter = handle.release();
    // By default ICU substitutes U+FFFD for undecodable bytes and reports success.
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    if (U_FAILURE(err)) return std::nullopt;
    return charset;
}

Charset::Charset(Converter* converter) : converter_(converter) {}
Charset::Charset(Charset&&) noexcept = default;
Charset& Charset::operator=(Charset&&) noexcept = default;
Charset::~Charset() = default;

std::string Charset::canonical_name() const {
    UErrorCode err = U_ZERO_ERROR;
    const char* name = ucnv_getName(converter_->handle, &err);
    return U_SUCCESS(err) && name != nullptr ? std::string(name) : std::string();
}

int Charset::max_bytes_per_char() const {
    return ucnv_getMaxCharSize(converter_->handle);
}

int Charset::decode_one(std::string_view bytes) {
    UConverter* const conv = converter_->handle;
    ucnv_reset(conv);
    UChar out[4];
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(conv, out, 4, bytes.data(), static_cast<int32_t>(bytes.size()), &err);
    // A character beyond the BMP gives two UTF-16 units and empty input gives none, so both fail
    // the test for n.
    if (U_FAILURE(err) || n != 1 || U16_IS_SURROGATE(out[0])) return -1;
    return out[0];
}

std::optional<std::string> Charset::to_utf8(std::string_view bytes) {
    UErrorCode err = U_ZERO_ERROR;
    UConverter* const utf8 = ucnv_open("UTF-8", &err);
    if (U_FAILURE(err)) return std::nullopt;
    const Converter utf8_owner(utf8);
    std::string result;
    result.reserve(bytes.size());
    std::array<char, 65536> buffer;
    std::array<UChar, 4096> pivot;
    UChar* pivot_source = pivot.data();
    UChar* pivot_target = pivot.data();
    const char* s = bytes.data();
    const char* const s_end = bytes.data() + bytes.size();
    bool reset = true;
    for (;;) {
        char* t = buffer.data();
        // ICU functions return at once when handed a failed status, so the overflow of the last
        // round must be cleared.
        err = U_ZERO_ERROR;
        ucnv_convertEx(utf8, converter_->handle, &t, buffer.data() + buffer.size(), &s, s_end, pivot.data(),
                       &pivot_source, &pivot_target, pivot.data() + pivot.size(), reset, true, &err);
        reset = false;
        // A full buffer is still good output, so it is kept before the status is examined: 70000
        // ASCII bytes arrive as 65536 and then 4464.
        result.append(buffer.data(), static_cast<std::size_t>(t - buffer.data()));
        if (err == U_BUFFER_OVERFLOW_ERROR) continue;
        if (U_FAILURE(err)) return std::nullopt;
        break;
    }
    return result;
}

}  // namespace kolvaro::text

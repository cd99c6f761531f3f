#pragma once
// An exact decimal number as an invoice writes it: amounts, quantities, prices, percentages.
//
// A Decimal is an arbitrary-precision integer coefficient and a count of fraction digits
// (value = coefficient × 10^-scale), so every sum, difference and product is exact; nothing in
// the checks ever goes through binary floating point. It also keeps the text it was parsed from,
// so a check can quote a value that is not a number and count the decimals as written.
//
// Parsing accepts the xs:decimal lexical form: optional surrounding whitespace, an optional
// sign, digits with at most one decimal point and at least one digit ("1", "-0.50", ".5",
// "5."); no exponent, no thousands separator, no comma. Anything else (including the empty
// text) gives a Decimal that is not a number. Arithmetic with a value that is not a number
// gives a value that is not a number; comparisons with one are unordered. Nothing here throws
// except std::bad_alloc.
//
// Values are small (an int64 coefficient inline) unless a number needs more digits; then the
// coefficient lives in the text and the arithmetic is done by GMP. Thread-compatible:
// a const Decimal may be read from any number of threads.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace kolvaro::model {

class Decimal {
public:
    // Not a number, with an empty text.
    Decimal() = default;

    // Parses `text` as written (the text is kept unchanged, surrounding whitespace included).
    static Decimal parse(std::string_view text);
    static Decimal from_integer(std::int64_t value);

    bool is_number() const { return kind_ != Kind::NotANumber; }
    explicit operator bool() const = delete;  // say is_number() or compare a value

    // The text this value was parsed from; for computed values the exact result with all the
    // fraction digits of its scale ("1.50" + "1.00" → "2.50").
    const std::string& text() const { return text_; }

    // Digits after the decimal point as written, trailing zeros included ("10.50" → 2,
    // "7" → 0, "7." → 0); for computed values the digits of the exact result's scale.
    // 0 for a value that is not a number.
    int fraction_digits() const;

    // -1, 0 or 1; 0 for a value that is not a number.
    int sign() const;
    bool is_zero() const { return is_number() && sign() == 0; }

    Decimal operator+(const Decimal& other) const;
    Decimal operator-(const Decimal& other) const;
    Decimal operator*(const Decimal& other) const;
    Decimal operator-() const;
    Decimal abs() const;

    // value × 10^places, exactly (percentages: `rate.shifted(-2)` is rate / 100).
    Decimal shifted(int places) const;

    // XPath round(x × 10^places) div 10^places: the nearest value with `places` fraction
    // digits, halves towards positive infinity (2.345 → 2.35, -2.345 → -2.34). The default is
    // the round(x * 100) div 100 of the amount rules.
    Decimal round_xpath(int places = 2) const;
    // Commercial rounding, halves away from zero (-2.345 → -2.35), for display.
    Decimal round_half_away(int places) const;

    // this / divisor, rounded half away from zero to `places` fraction digits; not a number
    // when the divisor is zero.
    Decimal divided(const Decimal& divisor, int places) const;

    // The shortest exact form: no exponent, no trailing fraction zeros, no "+", "-0" → "0"
    // ("0010.500" → "10.5"). Empty for a value that is not a number.
    std::string to_string() const;
    // Exactly `places` fraction digits after rounding half away from zero ("10.5", 2 → "10.50").
    std::string to_fixed(int places) const;

    // By value: 10.50 == 10.5. A value that is not a number equals nothing, itself included.
    friend bool operator==(const Decimal& a, const Decimal& b);
    friend std::partial_ordering operator<=>(const Decimal& a, const Decimal& b);

private:
    enum class Kind : std::uint8_t { NotANumber, Small, Big };

    Kind kind_ = Kind::NotANumber;
    bool negative_ = false;   // Big only; Small carries its sign in small_
    std::int32_t scale_ = 0;  // fraction digits of the coefficient, never negative
    std::int64_t small_ = 0;  // the coefficient when Small; Big keeps its digits in text_
    std::string text_;

    friend struct DecimalAccess;
};

}  // namespace kolvaro::model

#include "model/decimal.hpp"

#include <gmp.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace kolvaro::model {

namespace {
__extension__ typedef __int128 int128;  // GCC and Clang; -Wpedantic would flag the bare keyword
__extension__ typedef unsigned __int128 uint128;
}  // namespace

// Two representations of one exact value. Small covers every amount an invoice really writes
// (up to 18 significant digits) and is computed in 128-bit integers, whose range holds every
// intermediate below with room to spare; anything else goes through GMP. Either way no digit is
// ever lost, so results are exact by construction.
struct DecimalAccess {
    // Owns one mpz_t.
    class Big {
    public:
        Big() { mpz_init(v_); }
        ~Big() { mpz_clear(v_); }
        Big(const Big&) = delete;
        Big& operator=(const Big&) = delete;
        mpz_ptr get() { return v_; }
        mpz_srcptr get() const { return v_; }

    private:
        mpz_t v_;
    };

    static constexpr int SMALL_DIGITS = 18;  // every 18-digit coefficient fits in int64
    // A power of ten up to 10^36 times a small coefficient (below 10^19) fits in 128 bits
    // (about 1.7 × 10^38) with a factor of two to spare.
    static constexpr int WIDE_DIGITS = 18;

    static void coefficient(const Decimal& d, Big& out) {
        if (d.kind_ == Decimal::Kind::Small) {
            // int64 through two halves: GMP's long is 32 bits on some targets.
            const bool negative = d.small_ < 0;
            unsigned long long magnitude =
                negative ? 0ULL - static_cast<unsigned long long>(d.small_) : static_cast<unsigned long long>(d.small_);
            mpz_set_ui(out.get(), static_cast<unsigned long>(magnitude >> 32));
            mpz_mul_2exp(out.get(), out.get(), 32);
            mpz_add_ui(out.get(), out.get(), static_cast<unsigned long>(magnitude & 0xFFFFFFFFULL));
            if (negative) mpz_neg(out.get(), out.get());
        } else {
            mpz_set_str(out.get(), big_digits(d).c_str(), 10);
            if (d.negative_) mpz_neg(out.get(), out.get());
        }
    }

    static void pow10(Big& out, unsigned long exponent) { mpz_ui_pow_ui(out.get(), 10, exponent); }

    static constexpr int128 pow10_small(int exponent) {
        int128 p = 1;
        for (int i = 0; i < exponent; ++i) p *= 10;
        return p;
    }

    // Digits of |v| in decimal.
    static std::string digits(int128 v) {
        uint128 m = v < 0 ? static_cast<uint128>(0) - static_cast<uint128>(v) : static_cast<uint128>(v);
        std::string s;
        do {
            s.push_back(static_cast<char>('0' + static_cast<int>(m % 10)));
            m /= 10;
        } while (m != 0);
        std::reverse(s.begin(), s.end());
        return s;
    }

    static Decimal make(int128 coefficient, std::int32_t scale) {
        Decimal d;
        d.scale_ = scale;
        if (coefficient >= std::numeric_limits<std::int64_t>::min() &&
            coefficient <= std::numeric_limits<std::int64_t>::max()) {
            d.kind_ = Decimal::Kind::Small;
            d.small_ = static_cast<std::int64_t>(coefficient);
        } else {
            d.kind_ = Decimal::Kind::Big;
            d.negative_ = coefficient < 0;
            d.text_ = render(digits(coefficient), d.negative_, scale, scale);
            return d;
        }
        d.text_ = render_small(d.small_, scale);
        return d;
    }

    // render(d, scale) of a small coefficient, built in place: one string, and none on the
    // heap for the usual amounts.
    static std::string render_small(std::int64_t v, std::int32_t scale) {
        constexpr int MAX_SCALE = 64;
        if (scale > MAX_SCALE) return render(digits(v), v < 0, scale, scale);
        char buffer[MAX_SCALE + 24];
        char* end = buffer + sizeof buffer;
        char* p = end;
        unsigned long long m = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        // Every fraction digit, then the integer digits, at least one.
        for (std::int32_t i = 0; i < scale; ++i) {
            *--p = static_cast<char>('0' + static_cast<int>(m % 10));
            m /= 10;
        }
        if (scale > 0) *--p = '.';
        do {
            *--p = static_cast<char>('0' + static_cast<int>(m % 10));
            m /= 10;
        } while (m != 0);
        if (v < 0) *--p = '-';  // a zero coefficient is never negative
        return std::string(p, static_cast<std::size_t>(end - p));
    }

    static Decimal make(const Big& coefficient, std::int32_t scale) {
        Decimal d;
        d.scale_ = scale;
        if (mpz_sizeinbase(coefficient.get(), 10) <= SMALL_DIGITS) {
            // At most 18 digits (sizeinbase may overshoot by one, never undershoot).
            char buffer[24];
            mpz_get_str(buffer, 10, coefficient.get());
            d.kind_ = Decimal::Kind::Small;
            d.small_ = std::stoll(buffer);
        } else {
            d.kind_ = Decimal::Kind::Big;
            d.negative_ = mpz_sgn(coefficient.get()) < 0;
            std::string s(mpz_sizeinbase(coefficient.get(), 10) + 2, '\0');
            mpz_get_str(s.data(), 10, coefficient.get());
            s.resize(std::char_traits<char>::length(s.c_str()));
            if (!s.empty() && s[0] == '-') s.erase(0, 1);
            d.text_ = render(s, d.negative_, scale, scale);
            return d;
        }
        d.text_ = render_small(d.small_, scale);
        return d;
    }

    static bool negative(const Decimal& d) { return d.kind_ == Decimal::Kind::Small ? d.small_ < 0 : d.negative_; }

    // A large value keeps its coefficient only in its text, parsed or rendered: every digit
    // there is one of the coefficient, in order.
    static std::string big_digits(const Decimal& d) {
        std::string out;
        out.reserve(d.text_.size());
        for (char c : d.text_)
            if (c >= '0' && c <= '9' && (!out.empty() || c != '0')) out.push_back(c);
        return out;
    }

    static std::string magnitude_digits(const Decimal& d) {
        return d.kind_ == Decimal::Kind::Small ? digits(d.small_) : big_digits(d);
    }

    static std::string render(const Decimal& d, int places) {
        return render(magnitude_digits(d), negative(d), d.scale_, places);
    }

    // Exactly `places` fraction digits (places >= scale: zeros appended), or, with places < 0,
    // the shortest form.
    static std::string render(std::string m, bool is_negative, std::int32_t scale_digits, int places) {
        const auto scale = static_cast<std::size_t>(scale_digits);
        if (m.size() <= scale) m.insert(0, scale - m.size() + 1, '0');
        std::string integer = m.substr(0, m.size() - scale);
        std::string fraction = m.substr(m.size() - scale);
        if (places < 0) {
            while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
        } else if (fraction.size() < static_cast<std::size_t>(places)) {
            fraction.append(static_cast<std::size_t>(places) - fraction.size(), '0');
        }
        const bool zero =
            integer.find_first_not_of('0') == std::string::npos && fraction.find_first_not_of('0') == std::string::npos;
        std::string out = (is_negative && !zero) ? "-" : "";
        out += integer;
        if (!fraction.empty()) out += "." + fraction;
        return out;
    }

    // Both coefficients at the larger scale, when that fits in 128 bits.
    static bool align_small(const Decimal& a, const Decimal& b, int128& ca, int128& cb, std::int32_t& scale) {
        if (a.kind_ != Decimal::Kind::Small || b.kind_ != Decimal::Kind::Small) return false;
        scale = std::max(a.scale_, b.scale_);
        const std::int64_t da = scale - a.scale_;
        const std::int64_t db = scale - b.scale_;
        if (da > SMALL_DIGITS || db > SMALL_DIGITS) return false;
        ca = static_cast<int128>(a.small_) * pow10_small(static_cast<int>(da));
        cb = static_cast<int128>(b.small_) * pow10_small(static_cast<int>(db));
        return true;
    }

    static void align_big(const Decimal& a, const Decimal& b, Big& ca, Big& cb, std::int32_t& scale) {
        scale = std::max(a.scale_, b.scale_);
        coefficient(a, ca);
        coefficient(b, cb);
        Big p;
        if (scale > a.scale_) {
            pow10(p, static_cast<unsigned long>(scale - a.scale_));
            mpz_mul(ca.get(), ca.get(), p.get());
        }
        if (scale > b.scale_) {
            pow10(p, static_cast<unsigned long>(scale - b.scale_));
            mpz_mul(cb.get(), cb.get(), p.get());
        }
    }

    static Decimal add(const Decimal& a, const Decimal& b, bool subtract) {
        if (!a.is_number() || !b.is_number()) return Decimal();
        int128 ca = 0, cb = 0;
        std::int32_t scale = 0;
        if (align_small(a, b, ca, cb, scale)) return make(subtract ? ca - cb : ca + cb, scale);
        Big x, y;
        align_big(a, b, x, y, scale);
        if (subtract)
            mpz_sub(x.get(), x.get(), y.get());
        else
            mpz_add(x.get(), x.get(), y.get());
        return make(x, scale);
    }

    static int compare(const Decimal& a, const Decimal& b) {
        int128 ca = 0, cb = 0;
        std::int32_t scale = 0;
        if (align_small(a, b, ca, cb, scale)) return ca < cb ? -1 : (ca > cb ? 1 : 0);
        Big x, y;
        align_big(a, b, x, y, scale);
        const int c = mpz_cmp(x.get(), y.get());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }

    enum class Halves { TowardsPositive, AwayFromZero };

    // The coefficient divided by 10^drop, rounded to an integer.
    static Decimal round(const Decimal& d, int places, Halves halves) {
        if (!d.is_number()) return Decimal();
        places = std::max(places, 0);
        if (d.scale_ <= places) return d;
        const std::int64_t drop = static_cast<std::int64_t>(d.scale_) - places;
        if (d.kind_ == Decimal::Kind::Small && drop <= WIDE_DIGITS) {
            // |coefficient| < 10^19 and 10^drop <= 10^36: 2r < 2 × 10^36 stays inside 128 bits.
            const int128 p = pow10_small(static_cast<int>(drop));
            int128 c = d.small_;
            const bool neg = c < 0;
            if (halves == Halves::AwayFromZero && neg) c = -c;
            int128 q = c / p;
            int128 r = c % p;
            if (r < 0) {  // truncation towards zero; floor for the halves towards positive infinity
                q -= 1;
                r += p;
            }
            if (2 * r >= p) q += 1;
            if (halves == Halves::AwayFromZero && neg) q = -q;
            return make(q, static_cast<std::int32_t>(places));
        }
        Big c, p, q, r;
        coefficient(d, c);
        pow10(p, static_cast<unsigned long>(drop));
        if (halves == Halves::TowardsPositive) {
            // floor(c / p) with remainder r in [0, p): up when 2r >= p.
            mpz_fdiv_qr(q.get(), r.get(), c.get(), p.get());
            mpz_mul_2exp(r.get(), r.get(), 1);
            if (mpz_cmp(r.get(), p.get()) >= 0) mpz_add_ui(q.get(), q.get(), 1);
        } else {
            const bool neg = mpz_sgn(c.get()) < 0;
            mpz_abs(c.get(), c.get());
            mpz_tdiv_qr(q.get(), r.get(), c.get(), p.get());
            mpz_mul_2exp(r.get(), r.get(), 1);
            if (mpz_cmp(r.get(), p.get()) >= 0) mpz_add_ui(q.get(), q.get(), 1);
            if (neg) mpz_neg(q.get(), q.get());
        }
        return make(q, static_cast<std::int32_t>(places));
    }
};

namespace {

bool is_xml_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

Decimal Decimal::parse(std::string_view text) {
    Decimal d;
    d.text_ = std::string(text);
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && is_xml_space(text[begin])) ++begin;
    while (end > begin && is_xml_space(text[end - 1])) --end;
    std::string_view body = text.substr(begin, end - begin);

    bool negative = false;
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    // Significant digits are counted and, while they fit, added up on the way; a longer
    // coefficient stays in text_ (Big).
    std::int64_t v = 0;
    std::size_t significant = 0;
    std::size_t fraction = 0;
    bool point = false;
    bool any_digit = false;
    for (char c : body) {
        if (c >= '0' && c <= '9') {
            any_digit = true;
            if (point) ++fraction;
            if (significant != 0 || c != '0') {
                if (++significant <= static_cast<std::size_t>(DecimalAccess::SMALL_DIGITS)) v = v * 10 + (c - '0');
            }
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return d;  // not a number: kind_ stays NotANumber
        }
    }
    if (!any_digit || fraction > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return d;

    d.scale_ = static_cast<std::int32_t>(fraction);
    if (significant <= static_cast<std::size_t>(DecimalAccess::SMALL_DIGITS)) {
        d.kind_ = Kind::Small;
        d.small_ = negative ? -v : v;
    } else {
        d.kind_ = Kind::Big;  // the digits stay in text_
        d.negative_ = negative;
    }
    return d;
}

Decimal Decimal::from_integer(std::int64_t value) {
    return DecimalAccess::make(value, 0);
}

int Decimal::fraction_digits() const {
    return is_number() ? scale_ : 0;
}

int Decimal::sign() const {
    if (kind_ == Kind::Small) return small_ < 0 ? -1 : (small_ > 0 ? 1 : 0);
    if (kind_ == Kind::Big) return negative_ ? -1 : 1;  // a Big coefficient has no leading zero
    return 0;
}

Decimal Decimal::operator+(const Decimal& other) const {
    return DecimalAccess::add(*this, other, false);
}

Decimal Decimal::operator-(const Decimal& other) const {
    return DecimalAccess::add(*this, other, true);
}

Decimal Decimal::operator*(const Decimal& other) const {
    if (!is_number() || !other.is_number()) return Decimal();
    const std::int64_t scale = static_cast<std::int64_t>(scale_) + other.scale_;
    if (scale > std::numeric_limits<std::int32_t>::max()) return Decimal();
    if (kind_ == Kind::Small && other.kind_ == Kind::Small)
        return DecimalAccess::make(static_cast<int128>(small_) * other.small_, static_cast<std::int32_t>(scale));
    DecimalAccess::Big x, y;
    DecimalAccess::coefficient(*this, x);
    DecimalAccess::coefficient(other, y);
    mpz_mul(x.get(), x.get(), y.get());
    return DecimalAccess::make(x, static_cast<std::int32_t>(scale));
}

Decimal Decimal::operator-() const {
    if (!is_number()) return Decimal();
    return Decimal::from_integer(0) - *this;
}

Decimal Decimal::abs() const {
    return sign() < 0 ? -*this : *this;
}

Decimal Decimal::shifted(int places) const {
    if (!is_number()) return Decimal();
    const std::int64_t scale = static_cast<std::int64_t>(scale_) - places;
    if (scale > std::numeric_limits<std::int32_t>::max()) return Decimal();
    if (kind_ == Kind::Small) {
        if (scale >= 0) return DecimalAccess::make(static_cast<int128>(small_), static_cast<std::int32_t>(scale));
        if (-scale <= DecimalAccess::WIDE_DIGITS)
            return DecimalAccess::make(
                static_cast<int128>(small_) * DecimalAccess::pow10_small(static_cast<int>(-scale)), 0);
    }
    DecimalAccess::Big c;
    DecimalAccess::coefficient(*this, c);
    if (scale < 0) {
        DecimalAccess::Big p;
        DecimalAccess::pow10(p, static_cast<unsigned long>(-scale));
        mpz_mul(c.get(), c.get(), p.get());
        return DecimalAccess::make(c, 0);
    }
    return DecimalAccess::make(c, static_cast<std::int32_t>(scale));
}

Decimal Decimal::round_xpath(int places) const {
    return DecimalAccess::round(*this, places, DecimalAccess::Halves::TowardsPositive);
}

Decimal Decimal::round_half_away(int places) const {
    return DecimalAccess::round(*this, places, DecimalAccess::Halves::AwayFromZero);
}

Decimal Decimal::divided(const Decimal& divisor, int places) const {
    if (!is_number() || !divisor.is_number() || divisor.sign() == 0) return Decimal();
    places = std::max(places, 0);
    // a/b × 10^places = ca × 10^(sb - sa + places) / cb
    const std::int64_t e = static_cast<std::int64_t>(divisor.scale_) - scale_ + places;
    int128 n = small_;
    int128 dn = divisor.small_;
    // The scaled side below 10^37 keeps twice the remainder inside 128 bits.
    constexpr int128 limit = DecimalAccess::pow10_small(37);
    if (kind_ == Kind::Small && divisor.kind_ == Kind::Small && e >= -DecimalAccess::WIDE_DIGITS && e <= 37 &&
        !__builtin_mul_overflow(e >= 0 ? n : dn, DecimalAccess::pow10_small(static_cast<int>(e < 0 ? -e : e)),
                                e >= 0 ? &n : &dn) &&
        n < limit && n > -limit) {
        const bool negative = (n < 0) != (dn < 0);
        if (n < 0) n = -n;
        if (dn < 0) dn = -dn;
        int128 q = n / dn;
        const int128 r = n % dn;
        if (2 * r >= dn) q += 1;
        return DecimalAccess::make(negative ? -q : q, static_cast<std::int32_t>(places));
    }
    DecimalAccess::Big num, den, p, q, r;
    DecimalAccess::coefficient(*this, num);
    DecimalAccess::coefficient(divisor, den);
    DecimalAccess::pow10(p, static_cast<unsigned long>(e < 0 ? -e : e));
    if (e >= 0)
        mpz_mul(num.get(), num.get(), p.get());
    else
        mpz_mul(den.get(), den.get(), p.get());
    const bool negative = (mpz_sgn(num.get()) < 0) != (mpz_sgn(den.get()) < 0);
    mpz_abs(num.get(), num.get());
    mpz_abs(den.get(), den.get());
    mpz_tdiv_qr(q.get(), r.get(), num.get(), den.get());
    mpz_mul_2exp(r.get(), r.get(), 1);
    if (mpz_cmp(r.get(), den.get()) >= 0) mpz_add_ui(q.get(), q.get(), 1);
    if (negative) mpz_neg(q.get(), q.get());
    return DecimalAccess::make(q, static_cast<std::int32_t>(places));
}

std::string Decimal::to_string() const {
    if (!is_number()) return {};
    return DecimalAccess::render(*this, -1);
}

std::string Decimal::to_fixed(int places) const {
    if (!is_number()) return {};
    places = std::max(places, 0);
    return DecimalAccess::render(round_half_away(places), places);
}

bool operator==(const Decimal& a, const Decimal& b) {
    return a.is_number() && b.is_number() && DecimalAccess::compare(a, b) == 0;
}

std::partial_ordering operator<=>(const Decimal& a, const Decimal& b) {
    if (!a.is_number() || !b.is_number()) return std::partial_ordering::unordered;
    const int c = DecimalAccess::compare(a, b);
    return c < 0 ? std::partial_ordering::less
                 : (c > 0 ? std::partial_ordering::greater : std::partial_ordering::equivalent);
}

}  // namespace kolvaro::model

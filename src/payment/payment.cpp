#include "payment/payment.hpp"

#include "payment/discount.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

#include <qrencode.h>

namespace kolvaro::payment {
namespace {

// EPC069-12 limits, in characters, and the whole payload in bytes.
constexpr std::size_t NAME_LIMIT = 70;
constexpr std::size_t TEXT_LIMIT = 140;
constexpr std::size_t REFERENCE_LIMIT = 35;
constexpr std::size_t PAYLOAD_LIMIT = 331;

bool is_upper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

std::string upper_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Blanks (also no-break and other Unicode spaces are not expected inside an account) removed.
std::string compact(std::string_view text) {
    std::string out;
    for (const char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') out.push_back(c);
    return upper_ascii(out);
}

// ISO 7064 mod 97-10 over "rest + first four", letters counting A = 10 … Z = 35.
bool mod97_is_one(std::string_view text) {
    if (text.size() < 5) return false;
    const std::string moved = std::string(text.substr(4)) + std::string(text.substr(0, 4));
    unsigned remainder = 0;
    for (const char c : moved) {
        if (is_digit(c)) {
            remainder = (remainder * 10 + static_cast<unsigned>(c - '0')) % 97;
        } else if (is_upper(c)) {
            const unsigned value = static_cast<unsigned>(c - 'A') + 10;
            remainder = (remainder * 100 + value) % 97;
        } else {
            return false;
        }
    }
    return remainder == 1;
}

// IBAN lengths of the registry's countries; a country not listed is judged by structure alone.
int iban_length(std::string_view country) {
    struct Entry {
        const char* country;
        int length;
    };
    static constexpr Entry table[] = {
        {"AD", 24}, {"AE", 23}, {"AL", 28}, {"AT", 20}, {"AZ", 28}, {"BA", 20}, {"BE", 16}, {"BG", 22}, {"BH", 22},
        {"BR", 29}, {"BY", 28}, {"CH", 21}, {"CR", 22}, {"CY", 28}, {"CZ", 24}, {"DE", 22}, {"DK", 18}, {"DO", 28},
        {"EE", 20}, {"EG", 29}, {"ES", 24}, {"FI", 18}, {"FO", 18}, {"FR", 27}, {"GB", 22}, {"GE", 22}, {"GI", 23},
        {"GL", 18}, {"GR", 27}, {"GT", 28}, {"HR", 21}, {"HU", 28}, {"IE", 22}, {"IL", 23}, {"IQ", 23}, {"IS", 26},
        {"IT", 27}, {"JO", 30}, {"KW", 30}, {"KZ", 20}, {"LB", 28}, {"LC", 32}, {"LI", 21}, {"LT", 20}, {"LU", 20},
        {"LV", 21}, {"LY", 25}, {"MC", 27}, {"MD", 24}, {"ME", 22}, {"MK", 19}, {"MR", 27}, {"MT", 31}, {"MU", 30},
        {"NL", 18}, {"NO", 15}, {"PK", 24}, {"PL", 28}, {"PS", 29}, {"PT", 25}, {"QA", 29}, {"RO", 24}, {"RS", 22},
        {"SA", 24}, {"SC", 31}, {"SD", 18}, {"SE", 24}, {"SI", 19}, {"SK", 24}, {"SM", 27}, {"ST", 25}, {"SV", 28},
        {"TL", 23}, {"TN", 24}, {"TR", 26}, {"UA", 29}, {"VA", 22}, {"VG", 24}, {"XK", 20},
    };
    for (const Entry& e : table)
        if (country == e.country) return e.length;
    return 0;
}

bool bic_is_valid(std::string_view bic) {
    if (bic.size() != 8 && bic.size() != 11) return false;
    for (std::size_t i = 0; i < bic.size(); ++i) {
        const char c = bic[i];
        if (i < 6 ? !is_upper(c) : !(is_upper(c) || is_digit(c))) return false;
    }
    return true;
}

// ISO 11649: "RF", two check digits, 1 to 21 letters or digits, mod 97 == 1.
bool is_creditor_reference(std::string_view reference) {
    if (reference.size() < 5 || reference.size() > 25 || !reference.starts_with("RF")) return false;
    if (!is_digit(reference[2]) || !is_digit(reference[3])) return false;
    return std::all_of(reference.begin(), reference.end(), [](char c) { return is_upper(c) || is_digit(c); }) &&
           mod97_is_one(reference);
}

// One line of the payload: control characters (a line break would start the next field) become
// spaces, runs of spaces one, the ends trimmed.
std::string one_line(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const bool space = static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == ' ';
        if (space) {
            if (!out.empty() && out.back() != ' ') out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::size_t characters(std::string_view utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The first `limit` characters, never splitting one; trailing blanks dropped.
std::string cut(std::string_view utf8, std::size_t limit) {
    std::size_t seen = 0;
    std::size_t end = 0;
    for (; end < utf8.size(); ++end) {
        if ((static_cast<unsigned char>(utf8[end]) & 0xC0) != 0x80) {
            if (seen == limit) break;
            ++seen;
        }
    }
    std::string out(utf8.substr(0, end));
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

bool is_transfer(std::string_view code) {
    return code == "30" || code == "58";
}

// The first credit transfer to an IBAN: the account the invoice asks to be paid to. Wrong check
// digits there are not mended by taking another account; an identifier that is no IBAN at all
// (a national account number) is passed over, a code could not name it anyway.
const model::PaymentMeans* chosen_means(const model::PaymentInstructions& pay) {
    for (const auto& m : pay.means)
        if (is_transfer(m.type_code.text) && iban_is_shaped(compact(m.credit_transfer.account_identifier.text)))
            return &m;
    for (const auto& m : pay.means)
        if (!m.credit_transfer.account_identifier.blank()) return &m;
    return pay.means.empty() ? nullptr : &pay.means.front();
}

std::string joined(const std::array<std::string, 11>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out.push_back('\n');
        out += lines[i];
    }
    return out;
}

}  // namespace

bool iban_is_shaped(std::string_view iban) {
    if (iban.size() < 5 || iban.size() > 34) return false;
    if (!is_upper(iban[0]) || !is_upper(iban[1]) || !is_digit(iban[2]) || !is_digit(iban[3])) return false;
    if (!std::all_of(iban.begin() + 4, iban.end(), [](char c) { return is_upper(c) || is_digit(c); })) return false;
    const int expected = iban_length(iban.substr(0, 2));
    return expected == 0 || static_cast<int>(iban.size()) == expected;
}

bool iban_is_valid(std::string_view iban) {
    return iban_is_shaped(iban) && mod97_is_one(iban);
}

std::string iban_grouped(std::string_view iban) {
    std::string out;
    for (std::size_t i = 0; i < iban.size(); ++i) {
        if (i > 0 && i % 4 == 0) out.push_back(' ');
        out.push_back(iban[i]);
    }
    return out;
}

std::optional<Payment> payment_of(const model::Invoice& invoice, const PaymentContext& context) {
    const model::PaymentInstructions& pay = invoice.payment;
    const model::DirectDebit& dd = pay.direct_debit;
    const bool names_payment = !pay.means.empty() || !pay.remittance_information.blank() ||
                               !dd.mandate_reference.blank() || !dd.creditor_identifier.blank() ||
                               !dd.debited_account.blank() || invoice.payment_due_date.present() ||
                               !invoice.payment_terms.blank();
    if (!names_payment) return std::nullopt;

    Payment p;
    const model::Amount& due = invoice.totals.amount_due;
    p.amount_due = due.text;
    p.amount_due_value = due.value;
    p.currency = !due.currency.text.empty() ? due.currency.text : invoice.currency_code.text;
    p.due_date = invoice.payment_due_date.iso;
    p.due_date_text = invoice.payment_due_date.text;
    p.payee = !invoice.payee.name.blank() ? invoice.payee.name.text : invoice.seller.name.text;
    if (const model::PaymentMeans* m = chosen_means(pay)) {
        p.means_code = m->type_code.text;
        p.means_text = m->type_text.text;
        p.account_name = m->credit_transfer.account_name.text;
        p.iban = compact(m->credit_transfer.account_identifier.text);
        p.bic = compact(m->credit_transfer.service_provider_identifier.text);
        p.debited_account = m->debited_account.text;
    }
    p.iban_valid = iban_is_valid(p.iban);
    p.remittance = pay.remittance_information.text;
    p.terms = invoice.payment_terms.text;
    p.mandate_reference = dd.mandate_reference.text;
    p.creditor_identifier = dd.creditor_identifier.text;
    if (p.debited_account.empty()) p.debited_account = dd.debited_account.text;
    for (const auto& m : pay.means) {
        const model::CreditTransfer& ct = m.credit_transfer;
        if (ct.account_identifier.blank()) continue;
        Account account;
        account.iban = compact(ct.account_identifier.text);
        account.bic = compact(ct.service_provider_identifier.text);
        account.name = ct.account_name.text;
        account.iban_valid = iban_is_valid(account.iban);
        account.means_code = m.type_code.text;
        p.accounts.push_back(std::move(account));
    }

    p.credit_note = invoice.syntax == model::Syntax::UblCreditNote || is_credit_note_code(invoice.type_code.text);
    p.nothing_to_pay = p.credit_note || (p.amount_due_value.is_number() && p.amount_due_value.sign() <= 0);
    const std::string today = context.today.empty() ? today_iso() : context.today;
    p.discounts = detail::discounts_of(invoice);
    for (const Discount& d : p.discounts) {
        if (!d.until.empty() && today <= d.until) {
            p.discount = d;
            p.discount_running = true;
            break;
        }
    }
    if (!p.discount && !p.discounts.empty()) p.discount = p.discounts.back();
    if (p.nothing_to_pay) return p;

    if (is_transfer(p.means_code) && !p.iban.empty()) {
        const auto contradiction = std::find_if(context.contradicted.begin(), context.contradicted.end(),
                                                [&](const auto& c) { return compact(c.iban) == p.iban; });
        if (!p.iban_valid) {
            p.no_code_reason =
                "Kein GiroCode: Die Prüfziffern der IBAN stimmen nicht. Bitte die Bankverbindung "
                "beim Rechnungssteller erfragen.";
            return p;
        }
        if (contradiction != context.contradicted.end()) {
            p.no_code_reason = contradiction->page_iban.empty()
                                   ? "Kein GiroCode: Die IBAN der XML steht nirgends auf den Rechnungsseiten. Bitte "
                                     "vor der Zahlung beim Rechnungssteller nachfragen."
                                   : "Kein GiroCode: Die Rechnungsseite nennt die IBAN " + contradiction->page_iban +
                                         ", die XML " + iban_grouped(p.iban) +
                                         ". Bitte vor der Zahlung beim Rechnungssteller nachfragen.";
            return p;
        }
        if (upper_ascii(p.currency) != "EUR") {
            p.no_code_reason = "Kein GiroCode: Er gilt nur für Überweisungen in Euro.";
            return p;
        }
    }
    p.epc_qr = epc_payload(p);
    if (p.epc_qr && p.discount_running && p.discount->amount_due_with_discount.is_number()) {
        Payment discounted = p;
        discounted.amount_due_value = p.discount->amount_due_with_discount;
        p.epc_qr_discounted = epc_payload(discounted);
    }
    return p;
}

bool is_credit_note_code(std::string_view code) {
    static constexpr std::string_view CODES[] = {"381", "261", "262", "296", "308", "396", "420", "458", "532"};
    return std::find(std::begin(CODES), std::end(CODES), code) != std::end(CODES);
}

std::string today_iso() {
    return detail::local_today();
}

std::optional<std::string> epc_payload(const Payment& payment) {
    if (upper_ascii(payment.currency) != "EUR") return std::nullopt;
    if (payment.means_code != "30" && payment.means_code != "58") return std::nullopt;
    const std::string iban = compact(payment.iban);
    if (!iban_is_valid(iban)) return std::nullopt;
    const model::Decimal& due = payment.amount_due_value;
    if (!due.is_number() || due.sign() <= 0) return std::nullopt;
    const model::Decimal amount = due.round_half_away(2);
    if (amount < model::Decimal::parse("0.01") || amount > model::Decimal::parse("999999999.99")) return std::nullopt;
    std::string name = cut(one_line(payment.payee), NAME_LIMIT);
    if (name.empty()) return std::nullopt;

    const std::string bic = compact(payment.bic);
    std::string reference;
    std::string text;
    const std::string remittance = one_line(payment.remittance);
    if (is_creditor_reference(compact(remittance))) {
        reference = compact(remittance);
    } else {
        text = cut(remittance, TEXT_LIMIT);
    }
    std::array<std::string, 11> lines = {
        "BCD", "002",     "1", "SCT", bic_is_valid(bic) ? bic : std::string(), name, iban, "EUR" + amount.to_fixed(2),
        "",    reference, text};
    static_assert(REFERENCE_LIMIT >= 25, "a creditor reference has at most 25 characters");
    // Multi-byte characters can push a full name and text past the byte limit: the free text
    // gives way first, then the name.
    std::string payload = joined(lines);
    while (payload.size() > PAYLOAD_LIMIT && !lines[10].empty()) {
        lines[10] = cut(lines[10], characters(lines[10]) - 1);
        payload = joined(lines);
    }
    while (payload.size() > PAYLOAD_LIMIT && characters(lines[5]) > 1) {
        lines[5] = cut(lines[5], characters(lines[5]) - 1);
        payload = joined(lines);
    }
    return payload;
}

QrMatrix qr_matrix(std::string_view payload) {
    struct Free {
        void operator()(QRcode* code) const { QRcode_free(code); }
    };
    const std::unique_ptr<QRcode, Free> code(QRcode_encodeData(
        static_cast<int>(payload.size()), reinterpret_cast<const unsigned char*>(payload.data()), 0, QR_ECLEVEL_M));
    if (!code) {
        throw PaymentCodeError(errno == ERANGE ? "Die Zahlungsdaten sind zu lang für einen QR-Code."
                                               : "Der QR-Code für die Überweisung konnte nicht erstellt werden.");
    }
    QrMatrix matrix;
    matrix.size = code->width;
    const auto cells = static_cast<std::size_t>(code->width) * static_cast<std::size_t>(code->width);
    matrix.modules.resize(cells);
    for (std::size_t i = 0; i < cells; ++i) matrix.modules[i] = code->data[i] & 1u;
    return matrix;
}

}  // namespace kolvaro::payment

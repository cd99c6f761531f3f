#include "inbox/inbox_entry.hpp"

#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <memory>

#include "checks/checks.hpp"
#include "model/invoice.hpp"
#include "payment/payment.hpp"
#include "pdf_consistency/consistency.hpp"
#include "reader/errors.hpp"

namespace kolvaro::inbox {

namespace {

VerdictTone tone_of(const checks::ValidationResult& result) {
    if (!result.checked) return VerdictTone::not_checked;
    if (!result.conformant) return VerdictTone::failed;
    if (result.count(checks::Level::warning) > 0) return VerdictTone::warnings;
    return VerdictTone::passed;
}

std::string decimal_text(const model::Decimal& value, int places) {
    if (!value.is_number()) return {};
    return places < 0 ? value.to_string() : value.to_fixed(places);
}

// Percentages as written, amounts with two decimals, the date as YYYY-MM-DD.
std::optional<DiscountTerms> discount_of(const payment::Payment& payment) {
    if (!payment.discount) return std::nullopt;
    DiscountTerms terms;
    terms.percent = decimal_text(payment.discount->percent, -1);
    terms.amount = decimal_text(payment.discount->amount, 2);
    terms.until = payment.discount->until;
    terms.amount_due_with_discount = decimal_text(payment.discount->amount_due_with_discount, 2);
    // Not running with a known end has passed it; without an end nothing can be said.
    terms.expired = !payment.discount_running && !terms.until.empty();
    return terms;
}

}  // namespace

std::string file_sha256(const std::filesystem::path& file) {
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
#ifdef _WIN32
    std::unique_ptr<std::FILE, Closer> in(_wfopen(file.c_str(), L"rb"));
#else
    std::unique_ptr<std::FILE, Closer> in(std::fopen(file.c_str(), "rb"));
#endif
    if (!in) return {};
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return {};
    std::array<char, 65'536> buffer;
    for (;;) {
        const std::size_t read = std::fread(buffer.data(), 1, buffer.size(), in.get());
        if (read > 0 && EVP_DigestUpdate(context.get(), buffer.data(), read) != 1) return {};
        if (read < buffer.size()) break;
    }
    if (std::ferror(in.get())) return {};
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest;
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1) return {};
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += DIGITS[digest[i] >> 4];
        hex += DIGITS[digest[i] & 15];
    }
    return hex;
}

InboxEntry entry_of(const Candidate& candidate, const reader::InvoiceDocument& document) {
    InboxEntry entry;
    entry.source = candidate;
    entry.format = document.format_name();
    const model::Invoice invoice = model::build_invoice(document.root(), 0);
    entry.seller = invoice.seller.name.text;
    if (entry.seller.empty()) entry.seller = invoice.seller.trading_name.text;
    entry.invoice_number = invoice.number.text;
    entry.issue_date = invoice.issue_date.iso;
    entry.currency = invoice.currency_code.text;
    entry.gross = invoice.totals.total_with_vat.text;
    entry.gross_value = invoice.totals.total_with_vat.value;
    entry.due_date = invoice.payment_due_date.iso;
    if (const auto payment = payment::payment_of(invoice)) {
        if (entry.due_date.empty()) entry.due_date = payment->due_date;
        entry.discount = discount_of(*payment);
    }
    const checks::ValidationResult result = checks::check_invoice(document);
    entry.verdict = checks::verdict_text(result);
    entry.tone = tone_of(result);
    entry.conformant = result.conformant;
    // A check that has not judged it leaves the reason empty: then the row says nothing either.
    if (!result.e_invoice.reason.empty()) entry.e_invoice = result.e_invoice.is_e_invoice;
    entry.e_invoice_reason = result.e_invoice.reason;
    // The pages against the XML, as the header of an opened PDF counts them.
    for (const auto& finding : pdf_consistency::findings_of(pdf_consistency::check_document(document, invoice)))
        entry.pdf_differences.push_back(finding.message);
    entry.sha256 = file_sha256(candidate.file);
    return entry;
}

Examined examine(const Candidate& candidate, reader::LoadControl* control) {
    Examined examined;
    try {
        const reader::InvoiceDocument document = reader::load_invoice(candidate.file, control);
        if (!document.has_xml()) {
            examined.problem = "Keine Rechnungs-XML.";
            examined.not_invoice = true;
            return examined;
        }
        if (!reader::is_invoice_root(document.root())) {
            examined.problem = "Keine Rechnung.";
            examined.not_invoice = true;
            return examined;
        }
        examined.entry = entry_of(candidate, document);
    } catch (const reader::InvoiceReadError& error) {
        examined.problem = error.what();
    }
    return examined;
}

}  // namespace kolvaro::inbox

// The payment box: amount due, due date, payee and account, remittance, direct debit, and the
// EPC QR code when a banking app can take the transfer over unchanged.

#include <string>
#include <utility>

#include "payment/payment.hpp"
#include "readable/build_support.hpp"
#include "readable/codes.hpp"
#include "readable/german_format.hpp"

namespace kolvaro::readable::detail {
namespace {

std::string due_date_text(const payment::Payment& payment) {
    return format_date(payment.due_date, payment.due_date_text);
}

std::string means_text(const payment::Payment& payment) {
    std::string text = payment.means_code.empty() ? std::string() : payment_means_text(payment.means_code);
    const auto dash = text.find(" – ");
    const std::string meaning = dash == std::string::npos ? std::string() : text.substr(dash + 5);
    if (!payment.means_text.empty() && payment.means_text != meaning) {
        if (!text.empty()) text += " · ";
        text += payment.means_text;
    }
    return text;
}

std::string with_currency(const model::Decimal& value, const std::string& currency) {
    std::string text = german_decimal(value.to_fixed(2), 2);
    if (!currency.empty()) text += " " + currency;
    return text;
}

// "2 % Skonto bei Zahlung bis 28.03.2025: 3.267,42 EUR"
std::string discount_text(const payment::Payment& payment, const payment::Discount& discount) {
    std::string text =
        german_percent(discount.percent.text().empty() ? discount.percent.to_string() : discount.percent.text()) +
        " Skonto";
    if (!discount.until.empty()) text += " bei Zahlung bis " + format_date(discount.until, discount.until);
    if (discount.amount_due_with_discount.is_number())
        text += ": " + with_currency(discount.amount_due_with_discount, payment.currency);
    else
        text += ": " + with_currency(discount.amount, payment.currency) + " Nachlass";
    return text;
}

const payment::PaymentContext::Contradiction* contradiction_of(const payment::PaymentContext* context,
                                                               const std::string& iban) {
    if (!context) return nullptr;
    for (const auto& c : context->contradicted)
        if (c.iban == iban) return &c;
    return nullptr;
}

void add_warning(std::vector<Field>& fields, std::string label, std::string text, std::string term = {}) {
    add_field(fields, std::move(label), std::move(text), std::move(term));
    fields.back().warning = true;
}

// The account's IBAN, and beside it what is wrong with it: check digits, or the invoice's pages.
void add_account(std::vector<Field>& fields, const payment::Account& account, const Context& context, bool first) {
    if (first) {
        add_field(fields, "Kontoinhaber", account.name, "BT-85");
        add_field(fields, account.iban_valid ? "IBAN" : "Konto", group_iban(account.iban), "BT-84");
        fields.back().copy_text = account.iban;
        add_field(fields, "BIC", account.bic, "BT-86");
    } else {
        std::string text = group_iban(account.iban);
        if (!account.bic.empty()) text += " · BIC " + account.bic;
        if (!account.name.empty()) text += " · " + account.name;
        add_field(fields, "Weiteres Konto", std::move(text), "BT-84");
        fields.back().copy_text = account.iban;
    }
    const bool looks_like_iban = account.iban.size() >= 15 && account.iban[0] >= 'A' && account.iban[0] <= 'Z' &&
                                 account.iban[1] >= 'A' && account.iban[1] <= 'Z';
    if (!account.iban_valid && looks_like_iban)
        add_warning(fields, "Achtung", "Die Prüfziffern dieser IBAN stimmen nicht.", "BT-84");
    if (const auto* c = contradiction_of(context.payment, account.iban)) {
        add_warning(fields, "Abgleich mit der PDF",
                    c->page_iban.empty() ? "Diese IBAN steht nirgends auf den Rechnungsseiten."
                                         : "Die Rechnungsseite nennt die IBAN " + c->page_iban + ", die XML " +
                                               group_iban(account.iban) + ".",
                    "BT-84");
    }
}

PaymentCode code_of(const std::string& payload, std::string caption) {
    PaymentCode code;
    const payment::QrMatrix matrix = payment::qr_matrix(payload);
    code.size = matrix.size;
    code.modules.reserve(matrix.modules.size());
    for (const auto module : matrix.modules) code.modules.push_back(module != 0);
    code.caption = std::move(caption);
    return code;
}

}  // namespace

std::optional<PaymentBox> payment_box(const Context& context) {
    const model::Invoice& invoice = context.invoice;
    const payment::PaymentContext no_context;
    const auto payment = payment::payment_of(invoice, context.payment ? *context.payment : no_context);
    PaymentBox box;
    box.block = titled_block("Zahlung", "BG-16");
    std::vector<Field>& fields = box.block.fields;
    if (payment) {
        if (payment->nothing_to_pay) {
            const bool credit = payment->credit_note || payment->amount_due_value.sign() < 0;
            add_field(fields, "Zu zahlen", credit ? "Gutschrift – nichts zu zahlen" : "Nichts zu zahlen", "BT-115");
            fields.back().emphasis = true;
            const model::Decimal& due = payment->amount_due_value;
            const model::Decimal credited =
                due.is_number() && !due.is_zero() ? due.abs() : invoice.totals.total_with_vat.value.abs();
            if (credit && credited.is_number())
                add_field(fields, "Gutgeschriebener Betrag", with_currency(credited, payment->currency), "BT-115");
        } else if (!payment->amount_due.empty()) {
            std::string amount = german_decimal(payment->amount_due, 2);
            if (!payment->currency.empty()) amount += " " + payment->currency;
            add_field(fields, "Zu zahlender Betrag", std::move(amount), "BT-115");
            fields.back().emphasis = true;
        }
        if (!payment->nothing_to_pay) {
            for (const auto& discount : payment->discounts) {
                std::string text = discount_text(*payment, discount);
                const bool expired = !discount.until.empty() &&
                                     (!payment->discount_running || discount.until < payment->discount->until);
                if (expired) text += " (abgelaufen)";
                add_field(fields, "Skonto", std::move(text), "BT-20");
            }
        }
        add_field(fields, "Fällig am", due_date_text(*payment), "BT-9");
        // A credit note's money goes to the buyer: the seller as payee would invite a transfer.
        const bool credit = payment->nothing_to_pay && (payment->credit_note || payment->amount_due_value.sign() < 0);
        if (!credit)
            add_field(fields, "Zahlungsempfänger", payment->payee, invoice.payee.name.blank() ? "BT-27" : "BT-59");
        add_field(fields, "Zahlungsart", means_text(*payment), "BT-81");
        // The chosen account first, as the code pays it; then the others in the invoice's order.
        bool first = true;
        for (const auto& account : payment->accounts) {
            if (account.iban != payment->iban) continue;
            add_account(fields, account, context, true);
            first = false;
            break;
        }
        if (first && !payment->iban.empty()) {
            payment::Account chosen;
            chosen.iban = payment->iban;
            chosen.bic = payment->bic;
            chosen.name = payment->account_name;
            chosen.iban_valid = payment->iban_valid;
            add_account(fields, chosen, context, true);
        }
        bool chosen_seen = false;
        for (const auto& account : payment->accounts) {
            if (account.iban == payment->iban && !chosen_seen) {
                chosen_seen = true;
                continue;
            }
            add_account(fields, account, context, false);
        }
        add_field(fields, "Verwendungszweck", payment->remittance, "BT-83");
        add_field(fields, "Mandatsreferenz", payment->mandate_reference, "BT-89");
        add_field(fields, "Gläubiger-ID", payment->creditor_identifier, "BT-90");
        add_field(fields, "Belastetes Konto", group_iban(payment->debited_account), "BT-91");
    }
    for (const auto& means : invoice.payment.means) {
        if (means.card.primary_account_number.blank()) continue;
        add_field(fields, "Karte", means.card.primary_account_number);
        add_field(fields, "Karteninhaber", means.card.holder_name);
        break;
    }
    add_field(fields, "Zahlungsbedingungen", invoice.payment_terms);
    if (payment && !payment->no_code_reason.empty()) add_warning(fields, "GiroCode", payment->no_code_reason);

    if (payment && payment->epc_qr) {
        try {
            if (payment->epc_qr_discounted) {
                const payment::Discount& d = *payment->discount;
                box.codes.push_back(code_of(*payment->epc_qr_discounted,
                                            "GiroCode mit Skonto (bis " + format_date(d.until, d.until) +
                                                "): " + with_currency(d.amount_due_with_discount, payment->currency)));
                box.codes.push_back(
                    code_of(*payment->epc_qr,
                            "GiroCode ohne Skonto: " + with_currency(payment->amount_due_value, payment->currency)));
            } else {
                box.codes.push_back(code_of(*payment->epc_qr, "GiroCode – mit der Banking-App scannen"));
            }
        } catch (const payment::PaymentCodeError&) {
            // Without a code the box still says everything needed to pay by hand.
            box.codes.clear();
        }
    }
    if (fields.empty()) return std::nullopt;
    return box;
}

}  // namespace kolvaro::readable::detail

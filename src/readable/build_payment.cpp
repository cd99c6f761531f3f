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
    std::string text = payment.means_code.empty() ? std::string() : explained_code(payment.means_code);
    if (!payment.means_text.empty() && payment.means_text != code_meaning(payment.means_code)) {
        if (!text.empty()) text += " · ";
        text += payment.means_text;
    }
    return text;
}

}  // namespace

std::optional<PaymentBox> payment_box(const Context& context) {
    const model::Invoice& invoice = context.invoice;
    const auto payment = payment::payment_of(invoice);
    PaymentBox box;
    box.block = titled_block("Zahlung", "BG-16");
    std::vector<Field>& fields = box.block.fields;
    if (payment) {
        if (!payment->amount_due.empty()) {
            std::string amount = german_decimal(payment->amount_due, 2);
            if (!payment->currency.empty()) amount += " " + payment->currency;
            add_field(fields, "Zu zahlender Betrag", std::move(amount), "BT-115");
            fields.back().emphasis = true;
        }
        add_field(fields, "Fällig am", due_date_text(*payment), "BT-9");
        add_field(fields, "Zahlungsempfänger", payment->payee, invoice.payee.name.blank() ? "BT-27" : "BT-59");
        add_field(fields, "Zahlungsart", means_text(*payment), "BT-81");
        add_field(fields, "Kontoinhaber", payment->account_name, "BT-85");
        if (!payment->iban.empty()) {
            add_field(fields, payment->iban_valid ? "IBAN" : "Konto", group_iban(payment->iban), "BT-84");
            fields.back().copy_text = payment->iban;
        }
        add_field(fields, "BIC", payment->bic, "BT-86");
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

    if (payment && payment->epc_qr) {
        try {
            const payment::QrMatrix matrix = payment::qr_matrix(*payment->epc_qr);
            box.qr_size = matrix.size;
            box.qr_modules.reserve(matrix.modules.size());
            for (const auto module : matrix.modules) box.qr_modules.push_back(module != 0);
            box.qr_caption = "GiroCode – mit der Banking-App scannen";
        } catch (const payment::PaymentCodeError&) {
            // Without a code the box still says everything needed to pay by hand.
        }
    }
    if (fields.empty()) return std::nullopt;
    return box;
}

}  // namespace kolvaro::readable::detail

// UBL 2.1 Invoice and CreditNote to business terms, after the UBL binding of the semantic model.

#include "model/build_cii.hpp"
#include "model/build_support.hpp"

#include <algorithm>

namespace kolvaro::model::build {

namespace {

std::string trimmed_attribute(Element e, std::string_view local) {
    return std::string(trimmed(reader::attribute_by_local_name(e, local)));
}

// cac:X/cbc:ID with a scheme: SEPA marks the creditor identifier (BT-90) among a seller's or
// payee's identifications.
bool is_sepa(Element id) {
    return trimmed_attribute(id, "schemeID") == "SEPA";
}

class UblBuilder {
public:
    UblBuilder(Invoice& invoice, bool credit_note, std::size_t max_lines)
        : inv_(invoice), credit_note_(credit_note), max_lines_(max_lines) {}

    void build(Element root) {
        take(inv_.process.specification_identifier, root, "CustomizationID");
        take(inv_.process.business_process_type, root, "ProfileID");
        if (inv_.process.specification_identifier.present())
            inv_.process.element = inv_.process.specification_identifier.element;
        else if (inv_.process.business_process_type.present())
            inv_.process.element = inv_.process.business_process_type.element;

        take(inv_.number, root, "ID");
        take_date(inv_.issue_date, root, "IssueDate");
        if (!credit_note_) take_date(inv_.payment_due_date, root, "DueDate");
        take(inv_.type_code, root, credit_note_ ? "CreditNoteTypeCode" : "InvoiceTypeCode");
        each(root, "Note", [&](Element e) { inv_.notes.push_back(note(e)); });
        take_date(inv_.vat_point_date, root, "TaxPointDate");
        take(inv_.currency_code, root, "DocumentCurrencyCode");
        take(inv_.vat_accounting_currency_code, root, "TaxCurrencyCode");
        take(inv_.buyer_accounting_reference, root, "AccountingCost");
        take(inv_.buyer_reference, root, "BuyerReference");

        Element period = first(root, "InvoicePeriod");
        if (period) {
            this->period(inv_.invoicing_period, period);
            take(inv_.vat_point_date_code, period, "DescriptionCode");
        }

        Element order = first(root, "OrderReference");
        take(inv_.purchase_order_reference, order, "ID");
        take(inv_.sales_order_reference, order, "SalesOrderID");
        each(root, "BillingReference", [&](Element e) {
            Element ref = first(e, "InvoiceDocumentReference");
            if (!ref) return;
            PrecedingInvoice p;
            p.element = ref;
            take(p.reference, ref, "ID");
            take_date(p.issue_date, ref, "IssueDate");
            inv_.preceding_invoices.push_back(std::move(p));
        });
        take(inv_.despatch_advice_reference, first(root, "DespatchDocumentReference"), "ID");
        each(root, "DespatchDocumentReference", [&](Element e) {
            DeliveryNote& note = inv_.delivery_notes.emplace_back();
            note.element = e;
            take(note.number, e, "ID");
        });
        take(inv_.receiving_advice_reference, first(root, "ReceiptDocumentReference"), "ID");
        take(inv_.tender_or_lot_reference, first(root, "OriginatorDocumentReference"), "ID");
        take(inv_.contract_reference, first(root, "ContractDocumentReference"), "ID");
        each(root, "AdditionalDocumentReference", [&](Element e) { additional_document(e); });
        if (!credit_note_) take(inv_.project_reference, first(root, "ProjectReference"), "ID");

        seller(first(first(root, "AccountingSupplierParty"), "Party"));
        buyer(first(first(root, "AccountingCustomerParty"), "Party"));
        payee(first(root, "PayeeParty"));
        tax_representative(first(root, "TaxRepresentativeParty"));
        delivery(first(root, "Delivery"));

        each(root, "PaymentMeans", [&](Element e) { payment_means(e); });
        each(root, "PaymentTerms", [&](Element e) {
            Element n = first(e, "Note");
            if (!n) return;
            if (!inv_.payment_terms.present())
                load(inv_.payment_terms, n);
            else
                count_again(inv_.payment_terms);
        });
        each(root, "PrepaidPayment", [&](Element e) {
            ThirdPartyPayment p;
            p.element = e;
            take(p.type, e, "ID");
            take(p.amount, e, "PaidAmount");
            take(p.description, e, "InstructionID");
            inv_.third_party_payments.push_back(std::move(p));
        });
        each(root, "AllowanceCharge",
             [&](Element e) { push_allowance_charge(inv_.allowances, inv_.charges, e, false); });
        each(root, "TaxTotal", [&](Element e) { tax_total(e); });
        totals(first(root, "LegalMonetaryTotal"));

        const std::string_view line_name = credit_note_ ? "CreditNoteLine" : "InvoiceLine";
        // Lines are large: filled where they stay, never moved.
        inv_.lines.reserve(std::min<std::size_t>(count_children(root, line_name), max_lines_));
        each(root, line_name, [&](Element e) {
            if (inv_.lines.size() < max_lines_) {
                line(inv_.lines.emplace_back(), e, credit_note_ ? "CreditedQuantity" : "InvoicedQuantity");
            } else {
                inv_.rows_left_out += line_rows(e, "SubInvoiceLine");
            }
        });

        DirectDebit& dd = inv_.payment.direct_debit;
        for (const Text* v :
             {static_cast<const Text*>(&dd.mandate_reference), static_cast<const Text*>(&dd.creditor_identifier),
              static_cast<const Text*>(&dd.debited_account)})
            if (!dd.present() && v->present()) dd.element = v->element;
    }

    // One line element into a default line.
    void read_line(InvoiceLine& l, Element e) { line(l, e, credit_note_ ? "CreditedQuantity" : "InvoicedQuantity"); }

private:
    Invoice& inv_;
    bool credit_note_;
    std::size_t max_lines_;

    void take_date(Date& d, Element parent, std::string_view local) {
        Element e = first(parent, local);
        if (!e) return;
        load_ubl_date(d, e);
        d.count = count_children(parent, local);
    }

    void period(Period& p, Element e) {
        p.element = e;
        take_date(p.start, e, "StartDate");
        take_date(p.end, e, "EndDate");
    }

    // UBL writes the subject code (BT-21) into the note itself: "#AAC#Text".
    Note note(Element e) {
        Note n;
        n.element = e;
        load(n.text, e);
        const std::string& t = n.text.text;
        if (t.size() > 2 && t[0] == '#') {
            const auto end = t.find('#', 1);
            if (end != std::string::npos && end > 1) {
                n.subject_code.element = e;
                n.subject_code.count = 1;
                n.subject_code.text = t.substr(1, end - 1);
                n.text.text = std::string(trimmed(std::string_view(t).substr(end + 1)));
            }
        }
        return n;
    }

    // An invoiced object (BT-18, BT-128): a document reference of type 130, its scheme the ID's
    // schemeID. The first counts; others are counted.
    void object_identifier(Identifier& id, Element doc) {
        if (id.present())
            count_again(id);
        else
            take(id, doc, "ID");
    }

    void additional_document(Element e) {
        const std::string type(trimmed(reader::child(e, "DocumentTypeCode").text()));
        if (type == "130") {
            object_identifier(inv_.invoiced_object_identifier, e);
            return;
        }
        if (credit_note_ && type == "50") {
            // A credit note has no ProjectReference: the project is a document of type 50.
            if (!inv_.project_reference.present())
                take(inv_.project_reference, e, "ID");
            else
                count_again(inv_.project_reference);
            return;
        }
        SupportingDocument d;
        d.element = e;
        take(d.reference, e, "ID");
        take(d.type_code, e, "DocumentTypeCode");
        take(d.description, e, "DocumentDescription");
        Element attachment = first(e, "Attachment");
        take(d.external_location, first(attachment, "ExternalReference"), "URI");
        take(d.attachment, attachment, "EmbeddedDocumentBinaryObject");
        inv_.documents.push_back(std::move(d));
    }

    void address(Address& a, Element e) {
        if (!e) return;
        a.element = e;
        take(a.line1, e, "StreetName");
        take(a.line2, e, "AdditionalStreetName");
        take(a.line3, first(e, "AddressLine"), "Line");
        take(a.city, e, "CityName");
        take(a.post_code, e, "PostalZone");
        take(a.subdivision, e, "CountrySubentity");
        take(a.country_code, first(e, "Country"), "IdentificationCode");
    }

    void contact(Contact& c, Element party) {
        Element e = first(party, "Contact");
        if (!e) return;
        c.element = e;
        take(c.point, e, "Name");
        take(c.telephone, e, "Telephone");
        take(c.email, e, "ElectronicMail");
    }

    // PartyTaxScheme/CompanyID: the VAT identifier when the scheme is VAT, otherwise the tax
    // registration (BT-32).
    void tax_schemes(Identifier* vat, Identifier* other, Element party) {
        each(party, "PartyTaxScheme", [&](Element s) {
            Element id = first(s, "CompanyID");
            if (!id) return;
            const bool is_vat = trimmed(first(first(s, "TaxScheme"), "ID").text()) == "VAT";
            Identifier* target = is_vat ? vat : other;
            if (!target) return;
            if (!target->present()) {
                load(*target, id);
                target->scheme = {};  // CompanyID's schemeID is no business term here
            } else {
                count_again(*target);
            }
        });
    }

    void creditor_identifier(Element party) {
        each(party, "PartyIdentification", [&](Element pi) {
            Element id = first(pi, "ID");
            if (!id || !is_sepa(id)) return;
            Identifier& v = inv_.payment.direct_debit.creditor_identifier;
            if (!v.present()) {
                load(v, id);
                v.scheme = {};  // "SEPA" marks the term; it is not the identifier's scheme
            } else {
                count_again(v);
            }
        });
    }

    void seller(Element party) {
        if (!party) return;
        Seller& s = inv_.seller;
        s.element = party;
        take(s.electronic_address, party, "EndpointID");
        each(party, "PartyIdentification", [&](Element pi) {
            Element id = first(pi, "ID");
            if (!id || is_sepa(id)) return;
            Identifier v = detail::term<Identifier>("BT-29", "BT-29-1");
            load(v, id);
            s.identifiers.push_back(std::move(v));
        });
        creditor_identifier(party);
        take(s.trading_name, first(party, "PartyName"), "Name");
        address(s.address, first(party, "PostalAddress"));
        tax_schemes(&s.vat_identifier, &s.tax_registration_id, party);
        Element legal = first(party, "PartyLegalEntity");
        take(s.name, legal, "RegistrationName");
        take(s.legal_registration_id, legal, "CompanyID");
        take(s.additional_legal_information, legal, "CompanyLegalForm");
        contact(s.contact, party);
    }

    void buyer(Element party) {
        if (!party) return;
        Buyer& b = inv_.buyer;
        b.element = party;
        take(b.electronic_address, party, "EndpointID");
        take(b.identifier, first(party, "PartyIdentification"), "ID");
        if (b.identifier.present()) b.identifier.count = count_children(party, "PartyIdentification");
        take(b.trading_name, first(party, "PartyName"), "Name");
        address(b.address, first(party, "PostalAddress"));
        tax_schemes(&b.vat_identifier, nullptr, party);
        Element legal = first(party, "PartyLegalEntity");
        take(b.name, legal, "RegistrationName");
        take(b.legal_registration_id, legal, "CompanyID");
        contact(b.contact, party);
    }

    void payee(Element party) {
        if (!party) return;
        Payee& p = inv_.payee;
        p.element = party;
        each(party, "PartyIdentification", [&](Element pi) {
            Element id = first(pi, "ID");
            if (!id || is_sepa(id)) return;
            if (!p.identifier.present())
                load(p.identifier, id);
            else
                count_again(p.identifier);
        });
        creditor_identifier(party);
        take(p.name, first(party, "PartyName"), "Name");
        take(p.legal_registration_id, first(party, "PartyLegalEntity"), "CompanyID");
    }

    void tax_representative(Element party) {
        if (!party) return;
        TaxRepresentative& t = inv_.tax_representative;
        t.element = party;
        take(t.name, first(party, "PartyName"), "Name");
        address(t.address, first(party, "PostalAddress"));
        tax_schemes(&t.vat_identifier, nullptr, party);
    }

    void delivery(Element e) {
        if (!e) return;
        Delivery& d = inv_.delivery;
        d.element = e;
        take_date(d.actual_delivery_date, e, "ActualDeliveryDate");
        Element location = first(e, "DeliveryLocation");
        take(d.location_identifier, location, "ID");
        address(d.address, first(location, "Address"));
        take(d.party_name, first(first(e, "DeliveryParty"), "PartyName"), "Name");
    }

    void payment_means(Element e) {
        PaymentInstructions& pay = inv_.payment;
        PaymentMeans m;
        m.element = e;
        Element code = first(e, "PaymentMeansCode");
        take(m.type_code, e, "PaymentMeansCode");
        // The means' text (BT-82) is the code's name attribute.
        if (code) {
            for (std::size_t i = 0, n = code.attribute_count(); i < n; ++i) {
                const reader::XmlAttribute a = code.attribute(i);
                if (reader::local_name(a.name) != "name") continue;
                m.type_text.element = code;
                m.type_text.count = 1;
                m.type_text.text = std::string(trimmed(a.value));
            }
        }
        each(e, "PaymentID", [&](Element id) {
            if (!pay.remittance_information.present())
                load(pay.remittance_information, id);
            else
                count_again(pay.remittance_information);
        });
        Element card = first(e, "CardAccount");
        if (card) {
            m.card.element = card;
            take(m.card.primary_account_number, card, "PrimaryAccountNumberID");
            take(m.card.holder_name, card, "HolderName");
        }
        Element account = first(e, "PayeeFinancialAccount");
        if (account) {
            CreditTransfer& ct = m.credit_transfer;
            ct.element = account;
            take(ct.account_identifier, account, "ID");
            take(ct.account_name, account, "Name");
            take(ct.service_provider_identifier, first(account, "FinancialInstitutionBranch"), "ID");
        }
        Element mandate = first(e, "PaymentMandate");
        if (mandate) {
            take(m.debited_account, first(mandate, "PayerFinancialAccount"), "ID");
            DirectDebit& dd = pay.direct_debit;
            Element id = first(mandate, "ID");
            if (id) {
                if (!dd.mandate_reference.present())
                    load(dd.mandate_reference, id);
                else
                    count_again(dd.mandate_reference);
            }
            if (m.debited_account.present() && !dd.debited_account.present()) dd.debited_account = m.debited_account;
        }
        if (credit_note_) {
            Element due = first(e, "PaymentDueDate");
            if (due) {
                if (!inv_.payment_due_date.present())
                    load_ubl_date(inv_.payment_due_date, due);
                else
                    count_again(inv_.payment_due_date);
            }
        }
        if (!pay.present()) pay.element = e;
        pay.means.push_back(std::move(m));
    }

    void allowance_charge(AllowanceCharge& a, Element e, bool line_level) {
        a.element = e;
        take(a.charge_indicator, e, "ChargeIndicator");
        set_allowance_terms(a, a.charge_indicator.text == "true", line_level);
        take(a.reason_code, e, "AllowanceChargeReasonCode");
        take(a.reason, e, "AllowanceChargeReason");
        take(a.percentage, e, "MultiplierFactorNumeric");
        take(a.amount, e, "Amount");
        take(a.base_amount, e, "BaseAmount");
        if (!line_level) {
            Element tax = first(e, "TaxCategory");
            take(a.vat_category_code, tax, "ID");
            take(a.vat_rate, tax, "Percent");
            take(a.tax_scheme, first(tax, "TaxScheme"), "ID");
        }
    }

    void push_allowance_charge(std::vector<AllowanceCharge>& allowances, std::vector<AllowanceCharge>& charges,
                               Element e, bool line_level) {
        AllowanceCharge a;
        allowance_charge(a, e, line_level);
        (a.is_charge ? charges : allowances).push_back(std::move(a));
    }

    // TaxTotal/TaxAmount is BT-110 in the invoice currency and BT-111 in the VAT accounting
    // currency; the breakdowns are its TaxSubtotals.
    void tax_total(Element e) {
        if (Element amount = first(e, "TaxAmount")) add_vat_total(inv_, amount);
        each(e, "TaxSubtotal", [&](Element t) {
            VatBreakdown v;
            v.element = t;
            take(v.taxable_amount, t, "TaxableAmount");
            take(v.tax_amount, t, "TaxAmount");
            Element category = first(t, "TaxCategory");
            take(v.category_code, category, "ID");
            take(v.rate, category, "Percent");
            take(v.exemption_reason_code, category, "TaxExemptionReasonCode");
            take(v.exemption_reason, category, "TaxExemptionReason");
            take(v.tax_scheme, first(category, "TaxScheme"), "ID");
            inv_.vat_breakdowns.push_back(std::move(v));
        });
    }

    void totals(Element e) {
        if (!e) return;
        DocumentTotals& s = inv_.totals;
        s.element = e;
        take(s.line_net_total, e, "LineExtensionAmount");
        take(s.total_without_vat, e, "TaxExclusiveAmount");
        take(s.total_with_vat, e, "TaxInclusiveAmount");
        take(s.allowance_total, e, "AllowanceTotalAmount");
        take(s.charge_total, e, "ChargeTotalAmount");
        take(s.paid_amount, e, "PrepaidAmount");
        take(s.rounding_amount, e, "PayableRoundingAmount");
        take(s.amount_due, e, "PayableAmount");
    }

    void line(InvoiceLine& l, Element e, std::string_view quantity) {
        l.element = e;
        take(l.id, e, "ID");
        take(l.note, e, "Note");
        take(l.quantity, e, quantity);
        take(l.net_amount, e, "LineExtensionAmount");
        take(l.buyer_accounting_reference, e, "AccountingCost");
        Element period = first(e, "InvoicePeriod");
        if (period) this->period(l.period, period);
        take(l.order_line_reference, first(e, "OrderLineReference"), "LineID");
        each(e, "DocumentReference", [&](Element d) {
            if (trimmed(reader::child(d, "DocumentTypeCode").text()) == "130")
                object_identifier(l.object_identifier, d);
        });
        each(e, "AllowanceCharge", [&](Element a) { push_allowance_charge(l.allowances, l.charges, a, true); });

        Element item = first(e, "Item");
        Item& it = l.item;
        if (item) {
            it.element = item;
            take(it.description, item, "Description");
            take(it.name, item, "Name");
            take(it.buyers_identifier, first(item, "BuyersItemIdentification"), "ID");
            take(it.sellers_identifier, first(item, "SellersItemIdentification"), "ID");
            take(it.standard_identifier, first(item, "StandardItemIdentification"), "ID");
            take(it.country_of_origin, first(item, "OriginCountry"), "IdentificationCode");
            each(item, "CommodityClassification", [&](Element c) {
                Element code = first(c, "ItemClassificationCode");
                if (!code) return;
                Identifier id = detail::term<Identifier>("BT-158", "BT-158-1");
                id.scheme_version.term = "BT-158-2";
                load_identifier(id, code, "listID", "listVersionID");
                it.classifications.push_back(std::move(id));
            });
            Element tax = first(item, "ClassifiedTaxCategory");
            if (tax) {
                l.vat.element = tax;
                take(l.vat.category_code, tax, "ID");
                take(l.vat.rate, tax, "Percent");
                take(l.vat.tax_scheme, first(tax, "TaxScheme"), "ID");
                l.vat.category_code.count = count_children(item, "ClassifiedTaxCategory");
            }
            each(item, "AdditionalItemProperty", [&](Element p) {
                ItemAttribute a;
                a.element = p;
                take(a.name, p, "Name");
                take(a.value, p, "Value");
                it.attributes.push_back(std::move(a));
            });
        }

        Element price = first(e, "Price");
        if (price) {
            PriceDetails& p = l.price;
            p.element = price;
            take(p.net_price, price, "PriceAmount");
            take(p.base_quantity, price, "BaseQuantity");
            Element discount = first(price, "AllowanceCharge");
            take(p.discount, discount, "Amount");
            take(p.gross_price, discount, "BaseAmount");
        }

        // The extension's sub-lines always write InvoicedQuantity.
        each(e, "SubInvoiceLine", [&](Element sub) { line(l.sub_lines.emplace_back(), sub, "InvoicedQuantity"); });
    }
};

}  // namespace

void build_ubl(Invoice& invoice, reader::Element root, bool credit_note, std::size_t max_lines) {
    UblBuilder(invoice, credit_note, max_lines).build(root);
}

void each_ubl_line(reader::Element root, bool credit_note, const std::function<void(const InvoiceLine&)>& visit) {
    Invoice unused;
    UblBuilder builder(unused, credit_note, ALL_LINES);
    each(root, credit_note ? "CreditNoteLine" : "InvoiceLine", [&](Element e) {
        InvoiceLine line;
        builder.read_line(line, e);
        visit(line);
    });
}

}  // namespace kolvaro::model::build

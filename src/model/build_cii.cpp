// CII (CrossIndustryInvoice D16B) to business terms, after the CII binding of the semantic model.
// ZUGFeRD 1.0 comes through here too, with its own names (build_zugferd1.cpp).

#include "model/build_cii.hpp"
#include "model/build_support.hpp"

#include <algorithm>
#include <utility>

namespace kolvaro::model::build {

const CiiNames CII_NAMES{
    "ExchangedDocumentContext",
    "ExchangedDocument",
    "SupplyChainTradeTransaction",
    "ApplicableHeaderTradeAgreement",
    "ApplicableHeaderTradeDelivery",
    "ApplicableHeaderTradeSettlement",
    "SpecifiedTradeSettlementHeaderMonetarySummation",
    "SpecifiedLineTradeAgreement",
    "SpecifiedLineTradeDelivery",
    "SpecifiedLineTradeSettlement",
    "SpecifiedTradeSettlementLineMonetarySummation",
    "RateApplicablePercent",
    "IssuerAssignedID",
};

namespace {

class CiiBuilder {
public:
    CiiBuilder(Invoice& invoice, const CiiNames& names, std::size_t max_lines)
        : inv_(invoice), n_(names), max_lines_(max_lines) {}

    void build(Element root) {
        Element context = first(root, n_.context);
        if (context) {
            inv_.process.element = context;
            take(inv_.process.business_process_type, first(context, "BusinessProcessSpecifiedDocumentContextParameter"),
                 "ID");
            take(inv_.process.specification_identifier, first(context, "GuidelineSpecifiedDocumentContextParameter"),
                 "ID");
            // A second parameter of either kind is another offer of the same term.
            for (auto [v, local] :
                 {std::pair{&inv_.process.business_process_type, "BusinessProcessSpecifiedDocumentContextParameter"},
                  std::pair{&inv_.process.specification_identifier, "GuidelineSpecifiedDocumentContextParameter"}}) {
                const auto n = count_children(context, local);
                if (v->present() && n > v->count) v->count = n;
            }
        }

        Element doc = first(root, n_.document);
        take(inv_.number, doc, "ID");
        take(inv_.type_code, doc, "TypeCode");
        load_cii_date(inv_.issue_date, first(doc, "IssueDateTime"));
        if (inv_.issue_date.present()) inv_.issue_date.count = count_children(doc, "IssueDateTime");
        each(doc, "IncludedNote", [&](Element e) {
            Note note;
            note.element = e;
            take(note.subject_code, e, "SubjectCode");
            take(note.text, e, "Content");
            inv_.notes.push_back(std::move(note));
        });

        Element transaction = first(root, n_.transaction);
        agreement(first(transaction, n_.agreement));
        delivery(first(transaction, n_.delivery));
        settlement(first(transaction, n_.settlement));

        // Lines are large: filled where they stay, never moved.
        inv_.lines.reserve(
            std::min<std::size_t>(count_children(transaction, "IncludedSupplyChainTradeLineItem"), max_lines_));
        each(transaction, "IncludedSupplyChainTradeLineItem", [&](Element e) {
            if (inv_.lines.size() < max_lines_) {
                line(inv_.lines.emplace_back(), e);
            } else {
                inv_.rows_left_out += line_rows(e, "IncludedSubordinateTradeLineItem");
            }
        });
        nest_sub_lines(inv_.lines);
        delivery_notes(root);
    }

    // One line element into a default line.
    void read_line(InvoiceLine& l, Element e) { line(l, e); }

private:
    Invoice& inv_;
    const CiiNames& n_;
    std::size_t max_lines_;

    void address(Address& a, Element e) {
        if (!e) return;
        a.element = e;
        take(a.line1, e, "LineOne");
        take(a.line2, e, "LineTwo");
        take(a.line3, e, "LineThree");
        take(a.city, e, "CityName");
        take(a.post_code, e, "PostcodeCode");
        take(a.subdivision, e, "CountrySubDivisionName");
        take(a.country_code, e, "CountryID");
    }

    void contact(Contact& c, Element party) {
        Element e = first(party, "DefinedTradeContact");
        if (!e) return;
        c.element = e;
        // The contact point is the person or, failing a name, the department.
        take(c.point, e, "PersonName");
        if (c.point.blank()) {
            Text department = c.point;
            take(department, e, "DepartmentName");
            if (!department.blank()) c.point = std::move(department);
        }
        take(c.telephone, first(e, "TelephoneUniversalCommunication"), "CompleteNumber");
        take(c.email, first(e, "EmailURIUniversalCommunication"), "URIID");
    }

    // ID and GlobalID both identify a party; in document order.
    template <class F>
    void party_ids(Element party, F&& f) {
        for (Element c = party.first_child(); c; c = c.next_sibling())
            if (c.local() == "ID" || c.local() == "GlobalID") f(c);
    }

    void first_party_id(Identifier& id, Element party) {
        party_ids(party, [&](Element e) {
            if (!id.present()) {
                load(id, e);
                id.count = 0;
            }
            ++id.count;
        });
    }

    // SpecifiedTaxRegistration/ID by its schemeID: VA is the VAT identifier, FC the tax number.
    void tax_registration(Identifier& id, Element party, std::string_view scheme) {
        each(party, "SpecifiedTaxRegistration", [&](Element reg) {
            Element e = first(reg, "ID");
            if (!e || trimmed(reader::attribute_by_local_name(e, "schemeID")) != scheme) return;
            if (!id.present())
                load(id, e);
            else
                count_again(id);
        });
    }

    void electronic_address(Identifier& id, Element party) {
        take(id, first(party, "URIUniversalCommunication"), "URIID");
    }

    // An invoiced object (BT-18, BT-128): a referenced document of type 130, its scheme the
    // ReferenceTypeCode beside the ID. The first counts; others are counted.
    void object_identifier(Identifier& id, Element doc) {
        if (id.present()) {
            count_again(id);
            return;
        }
        const char* const scheme_term = id.scheme.term;
        take(id, doc, n_.document_id);
        id.scheme = {};
        id.scheme.term = scheme_term;
        Element scheme = first(doc, "ReferenceTypeCode");
        if (scheme) {
            id.scheme.present = true;
            id.scheme.text = std::string(trimmed(scheme.text()));
        }
    }

    void agreement(Element e) {
        if (!e) return;
        take(inv_.buyer_reference, e, "BuyerReference");

        Element seller = first(e, "SellerTradeParty");
        Seller& s = inv_.seller;
        if (seller) {
            s.element = seller;
            party_ids(seller, [&](Element id) {
                Identifier v = detail::term<Identifier>("BT-29", "BT-29-1");
                load(v, id);
                s.identifiers.push_back(std::move(v));
            });
            take(s.name, seller, "Name");
            take(s.additional_legal_information, seller, "Description");
            Element legal = first(seller, "SpecifiedLegalOrganization");
            take(s.legal_registration_id, legal, "ID");
            take(s.trading_name, legal, "TradingBusinessName");
            contact(s.contact, seller);
            address(s.address, first(seller, "PostalTradeAddress"));
            electronic_address(s.electronic_address, seller);
            tax_registration(s.vat_identifier, seller, "VA");
            tax_registration(s.tax_registration_id, seller, "FC");
        }

        Element buyer = first(e, "BuyerTradeParty");
        Buyer& b = inv_.buyer;
        if (buyer) {
            b.element = buyer;
            first_party_id(b.identifier, buyer);
            take(b.name, buyer, "Name");
            Element legal = first(buyer, "SpecifiedLegalOrganization");
            take(b.legal_registration_id, legal, "ID");
            take(b.trading_name, legal, "TradingBusinessName");
            contact(b.contact, buyer);
            address(b.address, first(buyer, "PostalTradeAddress"));
            electronic_address(b.electronic_address, buyer);
            tax_registration(b.vat_identifier, buyer, "VA");
        }

        Element rep = first(e, "SellerTaxRepresentativeTradeParty");
        if (rep) {
            TaxRepresentative& t = inv_.tax_representative;
            t.element = rep;
            take(t.name, rep, "Name");
            address(t.address, first(rep, "PostalTradeAddress"));
            tax_registration(t.vat_identifier, rep, "VA");
        }

        take(inv_.sales_order_reference, first(e, "SellerOrderReferencedDocument"), n_.document_id);
        take(inv_.purchase_order_reference, first(e, "BuyerOrderReferencedDocument"), n_.document_id);
        take(inv_.contract_reference, first(e, "ContractReferencedDocument"), n_.document_id);
        take(inv_.project_reference, first(e, "SpecifiedProcuringProject"), "ID");

        // AdditionalReferencedDocument is three terms told apart by TypeCode: 50 the tender or
        // lot, 130 the invoiced object, 916 a supporting document.
        each(e, "AdditionalReferencedDocument", [&](Element doc) {
            const std::string type(trimmed(reader::child(doc, "TypeCode").text()));
            if (type == "50") {
                Text& t = inv_.tender_or_lot_reference;
                if (!t.present())
                    take(t, doc, n_.document_id);
                else
                    count_again(t);
            } else if (type == "130") {
                object_identifier(inv_.invoiced_object_identifier, doc);
            } else {
                SupportingDocument d;
                d.element = doc;
                take(d.reference, doc, n_.document_id);
                take(d.type_code, doc, "TypeCode");
                take(d.description, doc, "Name");
                take(d.external_location, doc, "URIID");
                take(d.attachment, doc, "AttachmentBinaryObject");
                inv_.documents.push_back(std::move(d));
            }
        });
    }

    void delivery(Element e) {
        if (!e) return;
        Delivery& d = inv_.delivery;
        d.element = e;
        Element ship_to = first(e, "ShipToTradeParty");
        if (ship_to) {
            first_party_id(d.location_identifier, ship_to);
            take(d.party_name, ship_to, "Name");
            address(d.address, first(ship_to, "PostalTradeAddress"));
        }
        load_cii_date(d.actual_delivery_date, first(first(e, "ActualDeliverySupplyChainEvent"), "OccurrenceDateTime"));
        take(inv_.despatch_advice_reference, first(e, "DespatchAdviceReferencedDocument"), n_.document_id);
        take(inv_.receiving_advice_reference, first(e, "ReceivingAdviceReferencedDocument"), n_.document_id);
    }

    // Wherever they stand: the header's, the lines' and the sub-lines'. One pass over the nodes.
    void delivery_notes(Element root) {
        const reader::XmlTree& tree = *root.tree();
        for (std::uint32_t i = root.index() + 1, end = tree.node(root.index()).subtree_end; i < end; ++i) {
            if (tree.local_of(tree.node(i).name) != "DeliveryNoteReferencedDocument") continue;
            DeliveryNote& note = inv_.delivery_notes.emplace_back();
            note.element = tree.element(i);
            take(note.number, note.element, n_.document_id);
            load_cii_date(note.date, first(note.element, "FormattedIssueDateTime"));
        }
    }

    void allowance_charge(AllowanceCharge& a, Element e, bool line_level) {
        a.element = e;
        take(a.charge_indicator, first(e, "ChargeIndicator"), "Indicator");
        set_allowance_terms(a, a.charge_indicator.text == "true", line_level);
        take(a.amount, e, "ActualAmount");
        take(a.base_amount, e, "BasisAmount");
        take(a.percentage, e, "CalculationPercent");
        take(a.reason, e, "Reason");
        take(a.reason_code, e, "ReasonCode");
        if (!line_level) {
            Element tax = first(e, "CategoryTradeTax");
            take(a.vat_category_code, tax, "CategoryCode");
            take(a.vat_rate, tax, n_.rate);
            take(a.tax_scheme, tax, "TypeCode");
        }
    }

    void push_allowance_charge(std::vector<AllowanceCharge>& allowances, std::vector<AllowanceCharge>& charges,
                               Element e, bool line_level) {
        AllowanceCharge a;
        allowance_charge(a, e, line_level);
        (a.is_charge ? charges : allowances).push_back(std::move(a));
    }

    void settlement(Element e) {
        if (!e) return;
        take(inv_.vat_accounting_currency_code, e, "TaxCurrencyCode");
        take(inv_.currency_code, e, "InvoiceCurrencyCode");

        PaymentInstructions& pay = inv_.payment;
        take(pay.remittance_information, e, "PaymentReference");
        take(pay.direct_debit.creditor_identifier, e, "CreditorReferenceID");

        Element payee = first(e, "PayeeTradeParty");
        if (payee) {
            Payee& p = inv_.payee;
            p.element = payee;
            first_party_id(p.identifier, payee);
            take(p.name, payee, "Name");
            take(p.legal_registration_id, first(payee, "SpecifiedLegalOrganization"), "ID");
        }

        each(e, "SpecifiedTradeSettlementPaymentMeans", [&](Element m) {
            PaymentMeans means;
            means.element = m;
            take(means.type_code, m, "TypeCode");
            take(means.type_text, m, "Information");
            Element card = first(m, "ApplicableTradeSettlementFinancialCard");
            if (card) {
                means.card.element = card;
                take(means.card.primary_account_number, card, "ID");
                take(means.card.holder_name, card, "CardholderName");
            }
            take(means.debited_account, first(m, "PayerPartyDebtorFinancialAccount"), "IBANID");
            Element account = first(m, "PayeePartyCreditorFinancialAccount");
            if (account) {
                CreditTransfer& ct = means.credit_transfer;
                ct.element = account;
                take(ct.account_identifier, account, "IBANID");
                if (!ct.account_identifier.present()) take(ct.account_identifier, account, "ProprietaryID");
                take(ct.account_name, account, "AccountName");
                take(ct.service_provider_identifier, first(m, "PayeeSpecifiedCreditorFinancialInstitution"), "BICID");
            }
            if (!pay.present()) pay.element = m;
            pay.means.push_back(std::move(means));
        });

        each(e, "ApplicableTradeTax", [&](Element t) {
            VatBreakdown v;
            v.element = t;
            take(v.tax_amount, t, "CalculatedAmount");
            take(v.tax_scheme, t, "TypeCode");
            take(v.exemption_reason, t, "ExemptionReason");
            take(v.taxable_amount, t, "BasisAmount");
            take(v.category_code, t, "CategoryCode");
            take(v.exemption_reason_code, t, "ExemptionReasonCode");
            load_cii_date(v.tax_point_date, first(t, "TaxPointDate"));
            take(v.due_date_type_code, t, "DueDateTypeCode");
            take(v.rate, t, n_.rate);
            inv_.vat_breakdowns.push_back(std::move(v));
        });
        // BT-7 and BT-8 are one value for the invoice, written into every breakdown.
        for (const VatBreakdown& v : inv_.vat_breakdowns) {
            if (v.tax_point_date.present()) {
                if (!inv_.vat_point_date.present())
                    inv_.vat_point_date = v.tax_point_date;
                else
                    count_again(inv_.vat_point_date);
            }
            if (v.due_date_type_code.present()) {
                if (!inv_.vat_point_date_code.present())
                    inv_.vat_point_date_code = v.due_date_type_code;
                else
                    count_again(inv_.vat_point_date_code);
            }
        }

        Element period = first(e, "BillingSpecifiedPeriod");
        if (period) {
            inv_.invoicing_period.element = period;
            load_cii_date(inv_.invoicing_period.start, first(period, "StartDateTime"));
            load_cii_date(inv_.invoicing_period.end, first(period, "EndDateTime"));
        }

        each(e, "SpecifiedTradeAllowanceCharge",
             [&](Element a) { push_allowance_charge(inv_.allowances, inv_.charges, a, false); });

        // Terms may repeat (EXTENDED: one per instalment); each term keeps its first.
        each(e, "SpecifiedTradePaymentTerms", [&](Element t) {
            auto first_of = [&](Text& v, Element value) {
                if (!value) return;
                if (!v.present())
                    load(v, value);
                else
                    count_again(v);
            };
            first_of(inv_.payment_terms, first(t, "Description"));
            Element due = first(t, "DueDateDateTime");
            if (due) {
                if (!inv_.payment_due_date.present())
                    load_cii_date(inv_.payment_due_date, due);
                else
                    count_again(inv_.payment_due_date);
            }
            first_of(pay.direct_debit.mandate_reference, first(t, "DirectDebitMandateID"));
            each(t, "ApplicableTradePaymentDiscountTerms", [&](Element d) {
                PaymentDiscountTerms discount;
                discount.element = d;
                load_cii_date(discount.basis_date, first(d, "BasisDateTime"));
                take(discount.basis_period, d, "BasisPeriodMeasure");
                take(discount.basis_amount, d, "BasisAmount");
                take(discount.percent, d, "CalculationPercent");
                take(discount.actual_amount, d, "ActualDiscountAmount");
                load_cii_date(discount.term_due_date, due);
                inv_.payment_discounts.push_back(std::move(discount));
            });
        });

        Element sums = first(e, n_.header_summation);
        if (sums) {
            DocumentTotals& s = inv_.totals;
            s.element = sums;
            take(s.line_net_total, sums, "LineTotalAmount");
            take(s.charge_total, sums, "ChargeTotalAmount");
            take(s.allowance_total, sums, "AllowanceTotalAmount");
            take(s.total_without_vat, sums, "TaxBasisTotalAmount");
            take(s.total_with_vat, sums, "GrandTotalAmount");
            take(s.rounding_amount, sums, "RoundingAmount");
            take(s.paid_amount, sums, "TotalPrepaidAmount");
            take(s.amount_due, sums, "DuePayableAmount");
            each(sums, "TaxTotalAmount", [&](Element t) { add_vat_total(inv_, t); });
        }

        each(e, "InvoiceReferencedDocument", [&](Element r) {
            PrecedingInvoice p;
            p.element = r;
            take(p.reference, r, n_.document_id);
            load_cii_date(p.issue_date, first(r, "FormattedIssueDateTime"));
            inv_.preceding_invoices.push_back(std::move(p));
        });

        take(inv_.buyer_accounting_reference, first(e, "ReceivableSpecifiedTradeAccountingAccount"), "ID");

        // BG-19 holds the first debited account; each means keeps its own.
        for (const PaymentMeans& m : pay.means)
            if (m.debited_account.present() && !pay.direct_debit.debited_account.present()) {
                pay.direct_debit.debited_account = m.debited_account;
            }
        DirectDebit& dd = pay.direct_debit;
        for (const Text* v :
             {static_cast<const Text*>(&dd.mandate_reference), static_cast<const Text*>(&dd.creditor_identifier),
              static_cast<const Text*>(&dd.debited_account)})
            if (!dd.present() && v->present()) dd.element = v->element;
    }

    void line(InvoiceLine& l, Element e) {
        l.element = e;
        Element doc = first(e, "AssociatedDocumentLineDocument");
        take(l.id, doc, "LineID");
        take(l.parent_line_id, doc, "ParentLineID");
        take(l.line_status_reason_code, doc, "LineStatusReasonCode");
        Element note = first(doc, "IncludedNote");
        if (note) {
            take(l.note, note, "Content");
            l.note.count = count_children(doc, "IncludedNote");
        }

        Element product = first(e, "SpecifiedTradeProduct");
        Item& item = l.item;
        if (product) {
            item.element = product;
            take(item.standard_identifier, product, "GlobalID");
            take(item.sellers_identifier, product, "SellerAssignedID");
            take(item.buyers_identifier, product, "BuyerAssignedID");
            take(item.name, product, "Name");
            take(item.description, product, "Description");
            each(product, "ApplicableProductCharacteristic", [&](Element c) {
                ItemAttribute a;
                a.element = c;
                take(a.name, c, "Description");
                take(a.value, c, "Value");
                item.attributes.push_back(std::move(a));
            });
            each(product, "DesignatedProductClassification", [&](Element c) {
                Element code = first(c, "ClassCode");
                if (!code) return;
                Identifier id = detail::term<Identifier>("BT-158", "BT-158-1");
                id.scheme_version.term = "BT-158-2";
                load_identifier(id, code, "listID", "listVersionID");
                item.classifications.push_back(std::move(id));
            });
            take(item.country_of_origin, first(product, "OriginTradeCountry"), "ID");
        }

        Element agreement = first(e, n_.line_agreement);
        take(l.order_line_reference, first(agreement, "BuyerOrderReferencedDocument"), "LineID");
        Element gross = first(agreement, "GrossPriceProductTradePrice");
        Element net = first(agreement, "NetPriceProductTradePrice");
        PriceDetails& price = l.price;
        if (net || gross) {
            price.element = net ? net : gross;
            take(price.net_price, net, "ChargeAmount");
            take(price.gross_price, gross, "ChargeAmount");
            take(price.discount, first(gross, "AppliedTradeAllowanceCharge"), "ActualAmount");
            take(price.base_quantity, net, "BasisQuantity");
            if (!price.base_quantity.present()) take(price.base_quantity, gross, "BasisQuantity");
        }

        Element line_delivery = first(e, n_.line_delivery);
        take(l.quantity, line_delivery, "BilledQuantity");
        take(l.delivery_note, first(line_delivery, "DeliveryNoteReferencedDocument"), n_.document_id);

        Element settlement = first(e, n_.line_settlement);
        Element tax = first(settlement, "ApplicableTradeTax");
        if (tax) {
            l.vat.element = tax;
            take(l.vat.category_code, tax, "CategoryCode");
            take(l.vat.rate, tax, n_.rate);
            take(l.vat.tax_scheme, tax, "TypeCode");
            l.vat.category_code.count = count_children(settlement, "ApplicableTradeTax");
        }
        Element period = first(settlement, "BillingSpecifiedPeriod");
        if (period) {
            l.period.element = period;
            load_cii_date(l.period.start, first(period, "StartDateTime"));
            load_cii_date(l.period.end, first(period, "EndDateTime"));
        }
        each(settlement, "SpecifiedTradeAllowanceCharge",
             [&](Element a) { push_allowance_charge(l.allowances, l.charges, a, true); });
        take(l.net_amount, first(settlement, n_.line_summation), "LineTotalAmount");
        each(settlement, "AdditionalReferencedDocument", [&](Element doc) {
            if (trimmed(reader::child(doc, "TypeCode").text()) != "130") return;
            object_identifier(l.object_identifier, doc);
        });
        take(l.buyer_accounting_reference, first(settlement, "ReceivableSpecifiedTradeAccountingAccount"), "ID");

        each(e, "IncludedSubordinateTradeLineItem", [&](Element sub) { line(l.sub_lines.emplace_back(), sub); });
    }
};

}  // namespace

void build_cii(Invoice& invoice, reader::Element root, const CiiNames& names, std::size_t max_lines) {
    CiiBuilder(invoice, names, max_lines).build(root);
}

void each_cii_line(reader::Element root, const std::function<void(const InvoiceLine&)>& visit) {
    Invoice unused;
    CiiBuilder builder(unused, CII_NAMES, ALL_LINES);
    const reader::XmlTree& tree = *root.tree();
    for (std::uint32_t i = root.index() + 1, end = tree.node(root.index()).subtree_end; i < end; ++i) {
        if (tree.local_of(tree.node(i).name) != "IncludedSupplyChainTradeLineItem") continue;
        // One line at a time, in the same place: a huge invoice's lines are never all held.
        InvoiceLine line;
        builder.read_line(line, tree.element(i));
        visit(line);
    }
}

}  // namespace kolvaro::model::build

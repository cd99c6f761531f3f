// The XRechnung rules over a CII invoice.

#include <algorithm>
#include <map>

#include "checks/rules_xrechnung.hpp"
#include "checks/xml_names.hpp"

namespace kolvaro::checks::xrechnung {

namespace {

using reader::Element;
using xml::all;
using xml::filled;
using xml::kid;
using xml::kids;
using xml::normalize_space;
using xml::value;

// Tests for the attribute itself, whatever its value, so schemeID="" counts as present. The scheme
// rules of the extension rest on that: an identifier without the attribute is left alone, one with
// an empty scheme is checked.
bool has_attribute(Element e, std::string_view name) {
    for (std::size_t i = 0; i < e.attribute_count(); ++i)
        if (e.attribute(i).name == name) return true;
    return false;
}

// The places in the invoice where the header rules start, looked up once by read_document and then
// shared read-only by the rule functions. A group may be absent here; the rule functions hand it
// on to further lookups and test absent() where a missing group changes the outcome.
struct Document {
    Element root, transaction, agreement, delivery, settlement;
    // Direct debit has no group of its own in CII: its three terms stand for it.
    bool mandate = false;   // BT-89
    // Sits directly in the settlement, whereas the mandate is sought in each payment terms group
    // and the debited account under each payment means.
    bool creditor = false;  // BT-90
    bool debited = false;   // BT-91, under any payment means
};

// Fills the direct debit flags by presence alone: an empty ram:DirectDebitMandateID still sets
// mandate. Whether an account number is well formed is left to payment_rules.
Document read_document(Element root) {
    Document d;
    d.root = root;
    d.transaction = kid(root, "rsm:SupplyChainTradeTransaction");
    d.agreement = kid(d.transaction, "ram:ApplicableHeaderTradeAgreement");
    d.delivery = kid(d.transaction, "ram:ApplicableHeaderTradeDelivery");
    d.settlement = kid(d.transaction, "ram:ApplicableHeaderTradeSettlement");
    // Payment terms may repeat, so the flag is accumulated: one group with a mandate sets it for
    // the whole invoice.
    for (Element terms : kids(d.settlement, "ram:SpecifiedTradePaymentTerms"))
        d.mandate = d.mandate || !kid(terms, "ram:DirectDebitMandateID").absent();
    d.creditor = !kid(d.settlement, "ram:CreditorReferenceID").absent();
    // Invoice-wide on purpose of BR-DE-31, which accepts an account under any payment means.
    // payment_rules must not use this flag for a single means and works out its own value there.
    for (Element means : kids(d.settlement, "ram:SpecifiedTradeSettlementPaymentMeans"))
        d.debited = d.debited || !kid(kid(means, "ram:PayerPartyDebtorFinancialAccount"), "ram:IBANID").absent();
    return d;
}

// Goes through the codes in list order and stops at the first one that `wanted` accepts. `at` may
// be null; without a match it keeps its old value, so a caller can try a second list with the same
// variable. The text is compared as written, without normalize_space.
bool contains_code(const std::vector<Element>& codes, bool (*wanted)(std::string_view), Element* at) {
    for (Element code : codes)
        if (wanted(code.text())) {
            if (at) *at = code;
            return true;
        }
    return false;
}

// The rules on the invoice as a whole. Findings go to the offending element where there is one,
// and to the root or an enclosing group where the finding is that something is missing.
void document_rules(const Document& d, Reporter& r) {
    const bool any_direct_debit = d.mandate || d.creditor || d.debited;
    // Each rule asks for its own term plus one of the other two. With only a mandate both rules
    // report; with mandate and creditor only BR-DE-31 does; with mandate and debited account only
    // BR-DE-30. Creditor and debited account together satisfy both conditions, and with none of
    // the three neither rule applies.
    if (any_direct_debit && !((d.mandate || d.debited) && d.creditor)) r.report("BR-DE-30", d.settlement);
    if (any_direct_debit && !((d.mandate || d.creditor) && d.debited)) r.report("BR-DE-31", d.settlement);
    if (kid(d.settlement, "ram:SpecifiedTradeSettlementPaymentMeans").absent()) r.report("BR-DE-1", d.root);
    // One reference that passes filled() is enough, even beside others that do not; presence of
    // the element alone does not count.
    bool buyer_reference = false;
    for (Element e : kids(d.agreement, "ram:BuyerReference")) buyer_reference = buyer_reference || filled(e);
    if (!buyer_reference) r.report("BR-DE-15", d.root);

    // BR-DE-16 as the binding reads it: some line tax of type VAT and some line category of the
    // set (not necessarily the same tax), or an allowance tax whose whole text is "VAT".
    std::vector<Element> line_types, line_codes, allowance_codes;
    bool allowance_vat = false;
    for (Element line : kids(d.transaction, "ram:IncludedSupplyChainTradeLineItem"))
        for (Element settlement : kids(line, "ram:SpecifiedLineTradeSettlement"))
            for (Element tax : kids(settlement, "ram:ApplicableTradeTax")) {
                for (Element t : kids(tax, "ram:TypeCode")) line_types.push_back(t);
                for (Element c : kids(tax, "ram:CategoryCode")) line_codes.push_back(c);
            }
    for (Element ac : kids(d.settlement, "ram:SpecifiedTradeAllowanceCharge"))
        for (Element tax : kids(ac, "ram:CategoryTradeTax")) {
            allowance_vat = allowance_vat || xml::string_value(tax) == "VAT";
            for (Element c : kids(tax, "ram:CategoryCode")) allowance_codes.push_back(c);
        }
    const bool line_vat =
        std::any_of(line_types.begin(), line_types.end(), [](Element t) { return t.text() == "VAT"; });
    Element used_at;
    // Lines come before allowances: the second half runs only when the first fails, and used_at
    // then still has no element from the first. It ends up at the first matching category, which
    // is where the finding is placed.
    const bool used = (line_vat && contains_code(line_codes, vat_code_needs_seller_id, &used_at)) ||
                      (allowance_vat && contains_code(allowance_codes, vat_code_needs_seller_id, &used_at));
    if (used) {
        // A tax representative settles the rule by being present, whatever it contains. Otherwise
        // the seller needs a registration whose scheme is VA or FC and whose ID is filled; an ID
        // under another scheme does not help.
        bool seller_id = !kid(d.agreement, "ram:SellerTaxRepresentativeTradeParty").absent();
        for (Element registration : kids(kid(d.agreement, "ram:SellerTradeParty"), "ram:SpecifiedTaxRegistration"))
            for (Element id : kids(registration, "ram:ID")) {
                const std::string scheme = normalize_space(reader::attribute_by_local_name(id, "schemeID"));
                if ((scheme == "VA" || scheme == "FC") && filled(id)) seller_id = true;
            }
        if (!seller_id) r.report("BR-DE-16", used_at, {std::string(used_at.text())});
    }

    Element type = kid(kid(d.root, "rsm:ExchangedDocument"), "ram:TypeCode");
    // A missing type code has no element to point at, so its finding goes to the root with an
    // empty value.
    if (!xrechnung_type_code(type.text()))
        r.report("BR-DE-17", type.absent() ? d.root : type, {normalize_space(type.text())});

    // Each payment terms group is judged separately and gives at most one finding, since
    // skonto_error stops at the first bad line. That line becomes the message's value. Terms
    // without a description are passed over, because the discount syntax applies to the text
    // alone.
    for (Element terms : kids(d.settlement, "ram:SpecifiedTradePaymentTerms")) {
        Element description = kid(terms, "ram:Description");
        if (description.absent()) continue;
        if (auto line = skonto_error(xml::string_value(description))) r.report("BR-DE-18", description, {*line});
    }

    // BR-DE-22: a file name that an earlier sibling reference already carried.
    std::map<std::uint32_t, std::vector<std::string>> seen;  // by parent
    // The search covers references at any depth, so header and line references come through the
    // same loop. Keying the earlier names by the parent's index keeps them apart: the same file
    // name in the header and in a line is no duplicate.
    for (Element reference : all(d.root, "ram:AdditionalReferencedDocument")) {
        std::vector<std::string>& before = seen[reference.parent().index()];
        std::vector<std::string> names;
        for (Element object : kids(reference, "ram:AttachmentBinaryObject"))
            for (std::size_t i = 0; i < object.attribute_count(); ++i)
                if (object.attribute(i).name == "filename") names.emplace_back(object.attribute(i).value);
        // With a.pdf in the first reference and a.pdf and b.pdf in the second, the second gets one
        // finding, naming a.pdf. The break keeps it at one per reference however many names recur.
        for (const std::string& name : names)
            if (std::find(before.begin(), before.end(), name) != before.end()) {
                r.report("BR-DE-22", reference, {name});
                break;
            }
        // Added only after the comparison, so a reference is measured against earlier siblings and
        // not against its own names.
        before.insert(before.end(), names.begin(), names.end());
    }

    // The text can equal 384 only if the type code exists, so the finding needs no fallback to the
    // root here.
    if (normalize_space(type.text()) == "384" && kid(d.settlement, "ram:InvoiceReferencedDocument").absent())
        r.report("BR-DE-26", type);

    Element context = kid(d.root, "rsm:ExchangedDocumentContext");
    // Without a context group BR-DE-21 reports nothing. With one, a single matching ID among
    // several is enough. The comparison takes the text without normalize_space, and the message
    // shows the first ID that is not empty.
    if (!context.absent()) {
        bool known = false;
        std::string written;
        for (Element parameter : kids(context, "ram:GuidelineSpecifiedDocumentContextParameter"))
            for (Element id : kids(parameter, "ram:ID")) {
                const std::string_view t = id.text();
                if (written.empty()) written = std::string(t);
                known = known || t == CIUS_ID || t == EXTENSION_ID || t == CVD_ID;
            }
        if (!known) r.report("BR-DE-21", context, {written});
    }
}

// Rules about a part of a group run only inside that group. A seller without a postal address, for
// example, gives neither BR-DE-3 nor BR-DE-4, while an address without a city gives BR-DE-3.
void party_rules(const Document& d, Reporter& r) {
    for (Element seller : kids(d.agreement, "ram:SellerTradeParty")) {
        if (kid(seller, "ram:DefinedTradeContact").absent()) r.report("BR-DE-2", seller);
        for (Element address : kids(seller, "ram:PostalTradeAddress")) {
            if (!filled(kid(address, "ram:CityName"))) r.report("BR-DE-3", address);
            if (!filled(kid(address, "ram:PostcodeCode"))) r.report("BR-DE-4", address);
        }
        for (Element contact : kids(seller, "ram:DefinedTradeContact")) {
            // Either a person or a department name serves as the contact point, so both lists feed
            // one flag before BR-DE-5 is decided.
            bool point = false;
            for (Element name : kids(contact, "ram:PersonName")) point = point || filled(name);
            for (Element name : kids(contact, "ram:DepartmentName")) point = point || filled(name);
            if (!point) r.report("BR-DE-5", contact);
            Element telephone = kid(kid(contact, "ram:TelephoneUniversalCommunication"), "ram:CompleteNumber");
            Element email = kid(kid(contact, "ram:EmailURIUniversalCommunication"), "ram:URIID");
            if (!filled(telephone)) r.report("BR-DE-6", contact);
            if (!filled(email)) r.report("BR-DE-7", contact);
            // The presence rule and the form rule are independent. A contact without a telephone
            // number gets BR-DE-6 and also BR-DE-27, because an empty text has no three digits.
            // The second finding then falls back to the contact as its place.
            if (!telephone_valid(normalize_space(telephone.text())))
                r.report("BR-DE-27", telephone.absent() ? contact : telephone, {normalize_space(telephone.text())});
            // The address is tested as written and normalised just for the message, unlike the
            // telephone number above, which is normalised before the test.
            if (!email_valid(email.text()))
                r.report("BR-DE-28", email.absent() ? contact : email, {normalize_space(email.text())});
        }
    }
    for (Element buyer : kids(d.agreement, "ram:BuyerTradeParty"))
        for (Element address : kids(buyer, "ram:PostalTradeAddress")) {
            if (!filled(kid(address, "ram:CityName"))) r.report("BR-DE-8", address);
            if (!filled(kid(address, "ram:PostcodeCode"))) r.report("BR-DE-9", address);
        }
    // The delivery address is optional: both rules stay silent unless a ship-to party with an
    // address is given.
    for (Element ship_to : kids(d.delivery, "ram:ShipToTradeParty"))
        for (Element address : kids(ship_to, "ram:PostalTradeAddress")) {
            if (!filled(kid(address, "ram:CityName"))) r.report("BR-DE-10", address);
            if (!filled(kid(address, "ram:PostcodeCode"))) r.report("BR-DE-11", address);
        }
    // Only references of the header agreement with type code 916 are examined. One without a URI
    // is accepted here; the URL test needs an element to judge.
    for (Element reference : kids(d.agreement, "ram:AdditionalReferencedDocument")) {
        bool external = false;
        for (Element t : kids(reference, "ram:TypeCode")) external = external || t.text() == "916";
        if (!external) continue;
        Element uri = kid(reference, "ram:URIID");
        if (!uri.absent() && !url_valid(uri.text())) r.report("BR-TMP-2", uri, {std::string(uri.text())});
    }
}

// Judges each payment means by its own code. In each family the rule ending in -a demands the
// group that belongs to the code and the one ending in -b forbids the groups of the other
// families, so one means can break both. Codes outside the three families get no finding.
void payment_rules(const Document& d, Reporter& r) {
    for (Element means : kids(d.settlement, "ram:SpecifiedTradeSettlementPaymentMeans")) {
        const std::string code = normalize_space(value(means, "ram:TypeCode"));
        const bool payee_account = !kid(means, "ram:PayeePartyCreditorFinancialAccount").absent();
        const bool card = !kid(means, "ram:ApplicableTradeSettlementFinancialCard").absent();
        const bool own_debited = !kid(kid(means, "ram:PayerPartyDebtorFinancialAccount"), "ram:IBANID").absent();
        // Mandate and creditor identifier belong to the invoice and so count for each payment
        // means, whereas the debited account counts for the means that holds it. With a mandate in
        // the payment terms, a second means of code 30 therefore also has direct_debit true.
        const bool direct_debit = d.mandate || d.creditor || own_debited;
        if (code == "30" || code == "58") {
            // Code 30 shares the group rules with 58 but not the IBAN check. A means of code 30
            // that holds just a card gives BR-DE-23-a for the missing account and BR-DE-23-b for
            // the card.
            if (code == "58") {
                Element iban = kid(kid(means, "ram:PayeePartyCreditorFinancialAccount"), "ram:IBANID");
                if (!iban_valid(iban.text()))
                    r.report("BR-DE-19", iban.absent() ? means : iban, {normalize_space(iban.text())});
            }
            if (!payee_account) r.report("BR-DE-23-a", means, {code});
            if (card || direct_debit) r.report("BR-DE-23-b", means, {code});
        }
        if (code == "48" || code == "54" || code == "55") {
            if (!card) r.report("BR-DE-24-a", means, {code});
            if (payee_account || direct_debit) r.report("BR-DE-24-b", means, {code});
        }
        if (code == "59") {
            Element iban = kid(kid(means, "ram:PayerPartyDebtorFinancialAccount"), "ram:IBANID");
            if (!iban_valid(iban.text()))
                r.report("BR-DE-20", iban.absent() ? means : iban, {normalize_space(iban.text())});
            // One of the three direct debit terms is enough here; BR-DE-30 and BR-DE-31 look at
            // whether they are complete.
            if (!direct_debit) r.report("BR-DE-25-a", means);
            // Besides account and card, the bank groups of payee and payer are also forbidden with
            // code 59.
            if (payee_account || card || !kid(means, "ram:PayeeSpecifiedCreditorFinancialInstitution").absent() ||
                !kid(means, "ram:PayerSpecifiedDebtorFinancialInstitution").absent())
                r.report("BR-DE-25-b", means);
        }
    }
}

// Two independent passes: the VAT breakdown of the header needs a rate in each group, and each
// line's gross and net prices must refer to the same quantity.
void breakdown_and_line_rules(const Document& d, Reporter& r) {
    for (Element tax : kids(d.settlement, "ram:ApplicableTradeTax")) {
        bool rate = false;
        for (Element percent : kids(tax, "ram:RateApplicablePercent")) rate = rate || filled(percent);
        if (!rate) r.report("BR-DE-14", tax, {normalize_space(value(tax, "ram:CategoryCode"))});
    }
    for (Element line : kids(d.transaction, "ram:IncludedSupplyChainTradeLineItem")) {
        Element agreement = kid(line, "ram:SpecifiedLineTradeAgreement");
        Element gross = kid(kid(agreement, "ram:GrossPriceProductTradePrice"), "ram:BasisQuantity");
        Element net = kid(kid(agreement, "ram:NetPriceProductTradePrice"), "ram:BasisQuantity");
        // BR-TMP-3 compares two quantities, so a line that leaves one out has nothing to compare.
        if (gross.absent() || net.absent()) continue;
        const bool units_given = has_attribute(gross, "unitCode") && has_attribute(net, "unitCode");
        // The quantities are compared as text: 1 and 1.0 count as different. Units matter only if
        // both sides state one, so 1 with unit C62 against 1 without a unit passes, and 1 C62
        // against 1 KGM does not.
        const bool same =
            gross.text() == net.text() && (!units_given || reader::attribute_by_local_name(gross, "unitCode") ==
                                                               reader::attribute_by_local_name(net, "unitCode"));
        if (!same) {
            auto shown = [](Element q) {
                std::string s = normalize_space(q.text());
                const std::string unit = reader::attribute_by_local_name(q, "unitCode");
                if (!unit.empty()) s += " " + unit;
                return s;
            };
            r.report("BR-TMP-3", line, {shown(gross), shown(net)});
        }
    }
}

void extension_rules(const Document& d, Reporter& r) {
    // A single ram:ParentLineID anywhere in the invoice triggers the rule, and the finding is then
    // repeated for each line's document group, not just for the line that has the parent.
    if (!all(d.root, "ram:ParentLineID").empty())
        for (Element line : kids(d.transaction, "ram:IncludedSupplyChainTradeLineItem"))
            for (Element document : kids(line, "ram:AssociatedDocumentLineDocument")) r.report("BR-DEX-15", document);
    auto scheme_of = [](Element id) { return normalize_space(reader::attribute_by_local_name(id, "schemeID")); };
    // The place of a ram:GlobalID decides its rule: product, then ship-to party, then the general
    // case. Both special branches end in continue even if they check nothing, so an ID nested
    // deeper in a product, or under a line's ship-to party, does not fall through to BR-DEX-04.
    for (Element id : all(d.root, "ram:GlobalID")) {
        if (!has_attribute(id, "schemeID")) continue;
        if (!xml::ancestor(id, "ram:SpecifiedTradeProduct").absent()) {
            if (xml::is(id.parent(), "ram:SpecifiedTradeProduct") && !icd_scheme_extended(scheme_of(id)))
                r.report("BR-DEX-06", id, {scheme_of(id)});
            continue;
        }
        if (!xml::ancestor(id, "ram:ShipToTradeParty").absent()) {
            if (xml::is(id.parent(), "ram:ShipToTradeParty") &&
                xml::is(id.parent().parent(), "ram:ApplicableHeaderTradeDelivery") &&
                !icd_scheme_extended(scheme_of(id)))
                r.report("BR-DEX-08", id, {scheme_of(id)});
            continue;
        }
        if (!icd_scheme_extended(scheme_of(id))) r.report("BR-DEX-04", id, {scheme_of(id)});
    }
    // Tax registrations are left out because their schemes are codes such as VA and FC, which
    // BR-DE-16 reads and which are not ICD schemes.
    for (Element id : all(d.root, "ram:ID"))
        if (has_attribute(id, "schemeID") && xml::ancestor(id, "ram:SpecifiedTaxRegistration").absent() &&
            !icd_scheme_extended(scheme_of(id)))
            r.report("BR-DEX-05", id, {scheme_of(id)});
    // The parent is checked because ram:URIID also occurs elsewhere, as in a contact's e-mail or
    // an attached reference; the rule concerns the electronic address alone.
    for (Element id : all(d.root, "ram:URIID"))
        if (has_attribute(id, "schemeID") && xml::is(id.parent(), "ram:URIUniversalCommunication") &&
            !eas_scheme_extended(scheme_of(id)))
            r.report("BR-DEX-07", id, {scheme_of(id)});
    // No has_attribute test comes first, so an attachment without a mimeCode is judged too.
    for (Element object : all(d.root, "ram:AttachmentBinaryObject")) {
        const std::string mime = reader::attribute_by_local_name(object, "mimeCode");
        if (!extension_mime_code(mime)) r.report("BR-DEX-01", object, {mime});
    }
}

void cvd_rules(const Document& d, Reporter& r) {
    // Returns the codes and not just a yes or no, since BR-DE-CVD-06-b depends on how many there
    // are.
    auto cvd_codes = [](Element product) {
        std::vector<Element> out;
        for (Element classification : kids(product, "ram:DesignatedProductClassification"))
            for (Element code : kids(classification, "ram:ClassCode"))
                if (reader::attribute_by_local_name(code, "listID") == "CVD") out.push_back(code);
        return out;
    };
    auto cva = [](Element product) {
        std::vector<Element> out;
        for (Element characteristic : kids(product, "ram:ApplicableProductCharacteristic"))
            for (Element description : kids(characteristic, "ram:Description"))
                if (description.text() == "cva") {
                    out.push_back(characteristic);
                    // Counts a characteristic once even if several of its descriptions read cva;
                    // otherwise BR-DE-CVD-06-a would see too many.
                    break;
                }
        return out;
    };
    std::vector<Element> products;
    for (Element line : kids(d.transaction, "ram:IncludedSupplyChainTradeLineItem"))
        for (Element product : kids(line, "ram:SpecifiedTradeProduct")) products.push_back(product);
    // Class and cva attribute must meet in the same product; one product with the class and
    // another with the attribute do not satisfy the rule. An invoice without products is reported
    // as well, because none_of is true for an empty list.
    if (!d.transaction.absent() && std::none_of(products.begin(), products.end(),
                                                [&](Element p) { return !cvd_codes(p).empty() && !cva(p).empty(); }))
        r.report("BR-DE-CVD-03", d.transaction);
    for (Element product : products) {
        const std::size_t classes = cvd_codes(product).size();
        const std::size_t attributes = cva(product).size();
        // Each side requires exactly one of the other. One class and no attribute gives 06-a with
        // 0; two classes and one attribute give 06-b with 2; two of both give both findings; none
        // of either gives nothing.
        if (attributes > 0 && classes != 1) r.report("BR-DE-CVD-06-b", product, {std::to_string(classes)});
        if (classes > 0 && attributes != 1) r.report("BR-DE-CVD-06-a", product, {std::to_string(attributes)});
        for (Element classification : kids(product, "ram:DesignatedProductClassification"))
            for (Element code : kids(classification, "ram:ClassCode")) {
                const std::string list = reader::attribute_by_local_name(code, "listID");
                // The list is checked for each class code of a product, but the vehicle category
                // only where the list is CVD, since codes of other lists have their own values.
                if (!untdid_7143_cvd_scheme(list)) r.report("BR-TMP-CVD-01", code, {normalize_space(list)});
                const std::string category = normalize_space(code.text());
                if (normalize_space(list) == "CVD" && category != "M1" && category != "M2" && category != "M3" &&
                    category != "N1" && category != "N2" && category != "N3")
                    r.report("BR-DE-CVD-04", code, {category});
            }
        for (Element characteristic : cva(product)) {
            const std::string v = normalize_space(value(characteristic, "ram:Value"));
            if (v != "clean" && v != "zero-emission" && v != "other") r.report("BR-DE-CVD-05", characteristic, {v});
        }
    }
    if (!d.agreement.absent()) {
        bool contract = false;
        for (Element reference : kids(d.agreement, "ram:ContractReferencedDocument"))
            for (Element id : kids(reference, "ram:IssuerAssignedID")) contract = contract || filled(id);
        if (!contract) r.report("BR-DE-CVD-01", d.agreement);
        bool tender = false;
        // Type code 50 and the identifier must belong to the same reference, so the two are tested
        // together and not gathered separately.
        for (Element reference : kids(d.agreement, "ram:AdditionalReferencedDocument"))
            tender = tender || (normalize_space(value(reference, "ram:TypeCode")) == "50" &&
                                !normalize_space(value(reference, "ram:IssuerAssignedID")).empty());
        if (!tender) r.report("BR-DE-CVD-02", d.agreement);
    }
}

}  // namespace

// Reads the invoice's structure first, then runs the rule groups over it. No group depends on
// another's result and none stops the run, so one invoice can collect findings from all of them,
// in this order. The two scope flags are independent and add to the general rules without
// replacing them.
void run_cii(Element root, const Scope& scope, Reporter& reporter) {
    const Document d = read_document(root);
    document_rules(d, reporter);
    party_rules(d, reporter);
    payment_rules(d, reporter);
    breakdown_and_line_rules(d, reporter);
    if (scope.extension) extension_rules(d, reporter);
    if (scope.cvd) cvd_rules(d, reporter);
}

}  // namespace kolvaro::checks::xrechnung

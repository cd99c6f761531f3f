// The XRechnung rules over a UBL Invoice or CreditNote.

#include <algorithm>

#include "checks/rules_xrechnung.hpp"
#include "checks/xml_names.hpp"
#include "model/decimal.hpp"

namespace kolvaro::checks::xrechnung {

namespace {

using model::Decimal;
using reader::Element;
using xml::all;
using xml::filled;
using xml::kid;
using xml::kids;
using xml::normalize_space;
using xml::value;

// cac:PaymentMeans with a code of the set.
bool code_in(Element means, std::initializer_list<std::string_view> codes) {
    // Normalised before the comparison, so white space around the code does not matter; the match
    // is otherwise exact text, and 058 is not 58.
    const std::string code = normalize_space(value(means, "cbc:PaymentMeansCode"));
    for (std::string_view c : codes)
        if (code == c) return true;
    return false;
}

// The rules on the document as a whole. Lookups start at the root, which may be an Invoice or a
// CreditNote, so places where the two differ are tried under both names.
void document_rules(Element root, Reporter& r) {
    if (kid(root, "cac:PaymentMeans").absent()) r.report("BR-DE-1", root);
    // One filled reference is enough; an element without content does not satisfy BR-DE-15.
    bool buyer_reference = false;
    for (Element e : kids(root, "cbc:BuyerReference")) buyer_reference = buyer_reference || filled(e);
    if (!buyer_reference) r.report("BR-DE-15", root);

    // BR-DE-16: the categories as written, document level allowances and charges and the lines.
    std::string used;
    Element used_at;
    // Keeps the first category that qualifies, its text in `used` and its place in used_at, and
    // ignores later ones. BR-DE-16 is thus reported at most once. An empty `used` means that none
    // has been found.
    auto note_use = [&](Element id) {
        if (used.empty() && vat_code_needs_seller_id(id.text())) {
            used = std::string(id.text());
            used_at = id;
        }
    };
    // Visited before the lines, so a category in an allowance or charge takes precedence as the
    // place of the finding.
    for (Element ac : kids(root, "cac:AllowanceCharge")) {
        const std::string_view indicator = value(ac, "cbc:ChargeIndicator");
        // Only the spellings false and true are accepted; an entry whose indicator reads 1
        // contributes no category.
        if (indicator != "false" && indicator != "true") continue;
        for (Element tc : kids(ac, "cac:TaxCategory"))
            for (Element id : kids(tc, "cbc:ID")) note_use(id);
    }
    // A document has lines under one of the two names; the other name simply yields no elements.
    for (std::string_view line_name : {"cac:InvoiceLine", "cac:CreditNoteLine"})
        for (Element line : kids(root, line_name))
            for (Element item : kids(line, "cac:Item"))
                for (Element ctc : kids(item, "cac:ClassifiedTaxCategory"))
                    for (Element id : kids(ctc, "cbc:ID")) note_use(id);
    if (!used.empty()) {
        // The representative counts by presence. For the supplier, a filled cbc:CompanyID under
        // any tax scheme is enough: the scheme itself is not looked at, whereas the CII rules
        // require VA or FC.
        bool seller_id = !kid(root, "cac:TaxRepresentativeParty").absent();
        for (Element party : kids(kid(root, "cac:AccountingSupplierParty"), "cac:Party"))
            for (Element scheme : kids(party, "cac:PartyTaxScheme"))
                for (Element id : kids(scheme, "cbc:CompanyID")) seller_id = seller_id || filled(id);
        if (!seller_id) r.report("BR-DE-16", used_at, {used});
    }

    // Found here for both kinds of document and used again for BR-DE-26 below.
    Element type = kid(root, "cbc:InvoiceTypeCode");
    if (type.absent()) type = kid(root, "cbc:CreditNoteTypeCode");
    if (!xrechnung_type_code(type.text()))
        r.report("BR-DE-17", type.absent() ? root : type, {normalize_space(type.text())});

    // skonto_error yields at most one line per note, so each payment terms group gives at most one
    // finding. Groups without a note are skipped.
    for (Element terms : kids(root, "cac:PaymentTerms")) {
        Element note = kid(terms, "cbc:Note");
        if (note.absent()) continue;
        if (auto line = skonto_error(xml::string_value(note))) r.report("BR-DE-18", note, {*line});
    }

    Element customization = kid(root, "cbc:CustomizationID");
    const std::string_view bt24 = customization.text();
    // The whole identifier must match, character for character. A document without one is reported
    // too, with the root as the place, since empty text equals none of the three.
    if (bt24 != CIUS_ID && bt24 != EXTENSION_ID && bt24 != CVD_ID)
        r.report("BR-DE-21", customization.absent() ? root : customization, {std::string(bt24)});

    // BR-DE-22: a file name that an earlier sibling already carried.
    std::vector<std::string> seen;
    // These references are all direct children of the root and therefore siblings, so one list of
    // earlier names will do; the CII rules need one per parent.
    for (Element reference : kids(root, "cac:AdditionalDocumentReference")) {
        std::vector<std::string> names;
        for (Element attachment : kids(reference, "cac:Attachment"))
            for (Element object : kids(attachment, "cbc:EmbeddedDocumentBinaryObject"))
                for (std::size_t i = 0; i < object.attribute_count(); ++i)
                    if (object.attribute(i).name == "filename") names.emplace_back(object.attribute(i).value);
        // If the first reference carries a.pdf and the second a.pdf and b.pdf, the second is
        // reported once, for a.pdf. The names join the list after the check, so a reference never
        // clashes with itself.
        for (const std::string& name : names)
            if (std::find(seen.begin(), seen.end(), name) != seen.end()) {
                r.report("BR-DE-22", reference, {name});
                break;
            }
        seen.insert(seen.end(), names.begin(), names.end());
    }

    if (normalize_space(type.text()) == "384") {
        // One billing reference that names an invoice is enough; a billing reference holding only
        // some other kind of document does not count.
        bool preceding = false;
        for (Element billing : kids(root, "cac:BillingReference"))
            preceding = preceding || !kid(billing, "cac:InvoiceDocumentReference").absent();
        if (!preceding) r.report("BR-DE-26", type);
    }

    // BR-DE-30 / -31: any mandate makes the creditor identifier and the debited account required.
    Element mandate;
    // Remembers the first mandate as the place for both findings. The loop goes on but the later
    // ones do not replace it.
    for (Element means : kids(root, "cac:PaymentMeans"))
        if (Element m = kid(means, "cac:PaymentMandate"); !m.absent() && mandate.absent()) mandate = m;
    if (!mandate.absent()) {
        bool creditor = false;
        // Sets the outer flag and never clears it, so supplier and payee can be tried in turn and
        // either may supply the identifier. It is recognised by the scheme SEPA alone; the text of
        // the ID is not examined.
        auto sepa_in = [&](Element party) {
            for (Element identification : kids(party, "cac:PartyIdentification"))
                for (Element id : kids(identification, "cbc:ID"))
                    if (reader::attribute_by_local_name(id, "schemeID") == "SEPA") creditor = true;
        };
        for (Element party : kids(kid(root, "cac:AccountingSupplierParty"), "cac:Party")) sepa_in(party);
        for (Element payee : kids(root, "cac:PayeeParty")) sepa_in(payee);
        if (!creditor) r.report("BR-DE-30", mandate);
        bool account = false;
        // Searches each mandate and not just the one remembered above: an account under the second
        // payment means also satisfies BR-DE-31. The form of its number is a matter for BR-DE-20.
        for (Element means : kids(root, "cac:PaymentMeans"))
            for (Element m : kids(means, "cac:PaymentMandate"))
                for (Element payer : kids(m, "cac:PayerFinancialAccount"))
                    account = account || !kid(payer, "cbc:ID").absent();
        if (!account) r.report("BR-DE-31", mandate);
    }
}

// A rule on part of a group applies only where the group exists: a party without a postal address
// gives no finding for city or post code. Contacts differ, since BR-DE-2 reports their absence.
void party_rules(Element root, Reporter& r) {
    for (Element supplier : kids(root, "cac:AccountingSupplierParty")) {
        // Gathered over all parties of the supplier before reporting, so a contact in one of them
        // is enough and the finding goes to the supplier.
        bool contact = false;
        for (Element party : kids(supplier, "cac:Party")) contact = contact || !kid(party, "cac:Contact").absent();
        if (!contact) r.report("BR-DE-2", supplier);
        for (Element party : kids(supplier, "cac:Party")) {
            for (Element address : kids(party, "cac:PostalAddress")) {
                if (!filled(kid(address, "cbc:CityName"))) r.report("BR-DE-3", address);
                if (!filled(kid(address, "cbc:PostalZone"))) r.report("BR-DE-4", address);
            }
            for (Element contact_element : kids(party, "cac:Contact")) {
                if (!filled(kid(contact_element, "cbc:Name"))) r.report("BR-DE-5", contact_element);
                Element telephone = kid(contact_element, "cbc:Telephone");
                Element email = kid(contact_element, "cbc:ElectronicMail");
                if (!filled(telephone)) r.report("BR-DE-6", contact_element);
                if (!filled(email)) r.report("BR-DE-7", contact_element);
                // Runs even if the number is missing: such a contact gets BR-DE-6 and BR-DE-27,
                // the latter placed on the contact because there is no telephone element. The
                // number is normalised before the test, the e-mail address below only for its
                // message.
                if (!telephone_valid(normalize_space(telephone.text())))
                    r.report("BR-DE-27", telephone.absent() ? contact_element : telephone,
                             {normalize_space(telephone.text())});
                if (!email_valid(email.text()))
                    r.report("BR-DE-28", email.absent() ? contact_element : email, {normalize_space(email.text())});
            }
        }
    }
    for (Element customer : kids(root, "cac:AccountingCustomerParty"))
        for (Element party : kids(customer, "cac:Party"))
            for (Element address : kids(party, "cac:PostalAddress")) {
                if (!filled(kid(address, "cbc:CityName"))) r.report("BR-DE-8", address);
                if (!filled(kid(address, "cbc:PostalZone"))) r.report("BR-DE-9", address);
            }
    // City and post code are required only once a delivery address is given; a delivery without
    // one passes.
    for (Element delivery : kids(root, "cac:Delivery"))
        for (Element location : kids(delivery, "cac:DeliveryLocation"))
            for (Element address : kids(location, "cac:Address")) {
                if (!filled(kid(address, "cbc:CityName"))) r.report("BR-DE-10", address);
                if (!filled(kid(address, "cbc:PostalZone"))) r.report("BR-DE-11", address);
            }
}

// Tests each payment means against its own code. The -a rules ask for the group the code needs,
// the -b rules reject groups that belong to other codes, and both can apply to the same means.
// Other codes pass without a finding.
void payment_rules(Element root, Reporter& r) {
    for (Element means : kids(root, "cac:PaymentMeans")) {
        const std::string code = normalize_space(value(means, "cbc:PaymentMeansCode"));
        const bool transfer_account = !kid(means, "cac:PayeeFinancialAccount").absent();
        const bool card = !kid(means, "cac:CardAccount").absent();
        // Taken from this payment means alone. Direct debit in one means has no effect on the
        // others, unlike in CII, where the mandate is a term of the whole invoice.
        const bool mandate = !kid(means, "cac:PaymentMandate").absent();
        if (code_in(means, {"30", "58"})) {
            // Code 30 skips the IBAN check. A means of code 30 with a card and no account gives
            // BR-DE-23-a and BR-DE-23-b; with both account and card it gives only the latter.
            if (code == "58") {
                Element id = kid(kid(means, "cac:PayeeFinancialAccount"), "cbc:ID");
                if (!iban_valid(id.text()))
                    r.report("BR-DE-19", id.absent() ? means : id, {normalize_space(id.text())});
            }
            if (!transfer_account) r.report("BR-DE-23-a", means, {code});
            if (card || mandate) r.report("BR-DE-23-b", means, {code});
        }
        if (code_in(means, {"48", "54", "55"})) {
            if (!card) r.report("BR-DE-24-a", means, {code});
            if (transfer_account || mandate) r.report("BR-DE-24-b", means, {code});
        }
        if (code_in(means, {"59"})) {
            // A gap at any step of this path leaves the ID absent, and a finding then goes to the
            // payment means. The mandate itself is judged separately by BR-DE-25-a.
            Element id = kid(kid(kid(means, "cac:PaymentMandate"), "cac:PayerFinancialAccount"), "cbc:ID");
            if (!iban_valid(id.text())) r.report("BR-DE-20", id.absent() ? means : id, {normalize_space(id.text())});
            if (!mandate) r.report("BR-DE-25-a", means);
            if (transfer_account || card) r.report("BR-DE-25-b", means);
        }
    }
}

void breakdown_and_reference_rules(Element root, Reporter& r) {
    // Tax totals may repeat, and each subtotal is judged separately. The category in the message
    // tells the subtotals apart.
    for (Element total : kids(root, "cac:TaxTotal"))
        for (Element subtotal : kids(total, "cac:TaxSubtotal")) {
            bool rate = false;
            for (Element category : kids(subtotal, "cac:TaxCategory"))
                for (Element percent : kids(category, "cbc:Percent")) rate = rate || filled(percent);
            if (!rate)
                r.report("BR-DE-14", subtotal, {normalize_space(value(kid(subtotal, "cac:TaxCategory"), "cbc:ID"))});
        }
    for (Element reference : kids(root, "cac:AdditionalDocumentReference"))
        for (Element attachment : kids(reference, "cac:Attachment"))
            for (Element external : kids(attachment, "cac:ExternalReference")) {
                Element uri = kid(external, "cbc:URI");
                // An external reference without a URI goes through the same test, with the
                // reference as the fallback place. The CII rules skip that case.
                if (!url_valid(uri.text()))
                    r.report("BR-TMP-2", uri.absent() ? external : uri, {std::string(uri.text())});
            }
}

// --- the extension --------------------------------------------------------------------------

Decimal decimal_of(Element e) {
    // The result need not be a number: BR-DEX-09 asks is_number() before it formats one.
    return Decimal::parse(e.text());
}

// Adds up the direct children only, as deeper levels are checked against their own parent. A line
// with sub lines of 60 and 40 gives 100, even if the 60 is itself split into 50 and 10. A sub line
// without an amount adds nothing.
Decimal sub_line_sum(Element line) {
    Decimal sum = Decimal::from_integer(0);
    for (Element sub : kids(line, "cac:SubInvoiceLine"))
        if (Element amount = kid(sub, "cbc:LineExtensionAmount"); !amount.absent()) sum = sum + decimal_of(amount);
    return sum;
}

// The scheme is tested as written and normalised for the message only. Callers first make sure
// that the attribute exists, since an identifier without a scheme is no finding.
void check_scheme(Element id, std::string_view rule, bool (*allowed)(std::string_view), Reporter& r) {
    const std::string scheme = reader::attribute_by_local_name(id, "schemeID");
    if (!allowed(scheme)) r.report(rule, id, {normalize_space(scheme)});
}

// Looks at presence, not content, so that a missing attribute can be told from an empty one.
bool has_attribute(Element e, std::string_view name) {
    for (std::size_t i = 0; i < e.attribute_count(); ++i)
        if (e.attribute(i).name == name) return true;
    return false;
}

// Sub lines and third-party payments are checked for an Invoice only; attachments, totals and
// identifier schemes are checked for a CreditNote too.
void extension_rules(Element root, Reporter& r) {
    for (Element object : all(root, "cbc:EmbeddedDocumentBinaryObject")) {
        const std::string mime = reader::attribute_by_local_name(object, "mimeCode");
        if (!extension_mime_code(mime)) r.report("BR-DEX-01", object, {mime});
    }
    if (xml::is(root, "ubl:Invoice")) {
        for (Element line : kids(root, "cac:InvoiceLine")) {
            // A line without sub lines has no sum to agree with; comparing it with 0 would report
            // ordinary lines.
            if (kid(line, "cac:SubInvoiceLine").absent()) continue;
            const Decimal sum = sub_line_sum(line);
            Element amount = kid(line, "cbc:LineExtensionAmount");
            // No rounding takes place before the comparison, unlike in BR-DEX-09. The message
            // gives the line's ID, the stated amount and the sum.
            if (!(decimal_of(amount) == sum))
                r.report("BR-DEX-02", line,
                         {normalize_space(value(line, "cbc:ID")), normalize_space(amount.text()), sum.to_string()});
        }
        // Repeats the check for sub lines that have sub lines of their own, at any depth; the loop
        // above covers the top level.
        for (Element sub : all(root, "cac:SubInvoiceLine")) {
            if (kid(sub, "cac:SubInvoiceLine").absent()) continue;
            const Decimal sum = sub_line_sum(sub);
            Element amount = kid(sub, "cbc:LineExtensionAmount");
            if (!(decimal_of(amount) == sum))
                r.report("BR-DEX-02", sub,
                         {normalize_space(value(sub, "cbc:ID")), normalize_space(amount.text()), sum.to_string()});
        }
        for (Element sub : all(root, "cac:SubInvoiceLine"))
            for (Element item : kids(sub, "cac:Item")) {
                // Exactly one category is required, so none and two are both reported, with the
                // count in the message.
                const std::size_t n = kids(item, "cac:ClassifiedTaxCategory").size();
                if (n != 1) r.report("BR-DEX-03", item, {normalize_space(value(sub, "cbc:ID")), std::to_string(n)});
            }
        const std::string currency(value(root, "cbc:DocumentCurrencyCode"));
        for (Element payment : kids(root, "cac:PrepaidPayment")) {
            Element amount = kid(payment, "cbc:PaidAmount");
            if (!filled(kid(payment, "cbc:ID"))) r.report("BR-DEX-10", payment);
            if (!filled(amount)) r.report("BR-DEX-11", payment);
            if (!filled(kid(payment, "cbc:InstructionID"))) r.report("BR-DEX-12", payment);
            const std::string_view text = amount.text();
            const std::size_t dot = text.find('.');
            // Counts the characters after the point: 12.345 has 6 characters with the point at
            // index 2, so 6 - 2 - 1 = 3 and it is reported. 12.300 is reported too, as zeros
            // count, and 12.30 passes. The test for npos must come first, because the subtraction
            // makes no sense without a point.
            if (dot != std::string_view::npos && text.size() - dot - 1 > 2)
                r.report("BR-DEX-13", amount, {std::string(text)});
            const std::string amount_currency = reader::attribute_by_local_name(amount, "currencyID");
            // The presence test matters when the document currency is empty as well: two empty
            // texts would be equal and the missing attribute would go unreported.
            if (amount.absent() || !has_attribute(amount, "currencyID") || amount_currency != currency)
                r.report("BR-DEX-14", amount.absent() ? payment : amount, {amount_currency, currency});
        }
    }
    for (Element total : all(root, "cac:LegalMonetaryTotal")) {
        // For the terms that may be left out: absent counts as zero, while a present element is
        // parsed as it stands. The payable and tax-inclusive amounts are read without this
        // default.
        auto or_zero = [&](std::string_view name) {
            Element e = kid(total, name);
            return e.absent() ? Decimal::from_integer(0) : decimal_of(e);
        };
        Decimal third_party = Decimal::from_integer(0);
        bool any_third_party = false;
        // Third-party payments stand beside the total, under the same parent. They are added only
        // if at least one amount is filled; if none is, the sum stays 0. Once one is, all amounts
        // enter the sum, including those that are not filled.
        for (Element payment : kids(total.parent(), "cac:PrepaidPayment"))
            for (Element amount : kids(payment, "cbc:PaidAmount")) any_third_party = any_third_party || filled(amount);
        if (any_third_party)
            for (Element payment : kids(total.parent(), "cac:PrepaidPayment"))
                for (Element amount : kids(payment, "cbc:PaidAmount")) third_party = third_party + decimal_of(amount);
        // Payable less rounding must equal the tax-inclusive amount less prepayments plus
        // third-party payments. For a gross of 119.00, prepaid 100.00 and third-party 31.00 the
        // right side is 50.00, so a payable amount of 50.00 without rounding passes. Each side is
        // rounded once, after its arithmetic.
        const Decimal left =
            (decimal_of(kid(total, "cbc:PayableAmount")) - or_zero("cbc:PayableRoundingAmount")).round_xpath(2);
        const Decimal right =
            (decimal_of(kid(total, "cbc:TaxInclusiveAmount")) - or_zero("cbc:PrepaidAmount") + third_party)
                .round_xpath(2);
        if (!(left == right))
            r.report("BR-DEX-09", total,
                     {left.is_number() ? left.to_fixed(2) : "keine Zahl",
                      right.is_number() ? right.to_fixed(2) : "keine Zahl"});
    }
    for (Element identification : all(root, "cac:PartyIdentification"))
        for (Element id : kids(identification, "cbc:ID")) {
            if (!has_attribute(id, "schemeID")) continue;
            const std::string scheme = normalize_space(reader::attribute_by_local_name(id, "schemeID"));
            // SEPA marks the creditor identifier that BR-DE-30 looks for, so it is accepted within
            // the supplier and the payee although it is no ICD scheme. The same scheme on the
            // customer is reported.
            const bool sepa_allowed = scheme == "SEPA" && (!xml::ancestor(id, "cac:AccountingSupplierParty").absent() ||
                                                           !xml::ancestor(id, "cac:PayeeParty").absent());
            if (!icd_scheme_extended(scheme) && !sepa_allowed) r.report("BR-DEX-04", id, {scheme});
        }
    for (Element legal : all(root, "cac:PartyLegalEntity"))
        for (Element id : kids(legal, "cbc:CompanyID"))
            if (has_attribute(id, "schemeID")) check_scheme(id, "BR-DEX-05", icd_scheme_extended, r);
    for (Element standard : all(root, "cac:StandardItemIdentification"))
        for (Element id : kids(standard, "cbc:ID"))
            if (has_attribute(id, "schemeID")) check_scheme(id, "BR-DEX-06", icd_scheme_extended, r);
    // Electronic addresses are tested against the EAS list, the other identifiers here against
    // ICD.
    for (Element endpoint : all(root, "cbc:EndpointID"))
        if (has_attribute(endpoint, "schemeID")) check_scheme(endpoint, "BR-DEX-07", eas_scheme_extended, r);
    for (Element location : all(root, "cac:DeliveryLocation"))
        for (Element id : kids(location, "cbc:ID"))
            if (has_attribute(id, "schemeID")) check_scheme(id, "BR-DEX-08", icd_scheme_extended, r);
}

// --- clean vehicles -------------------------------------------------------------------------

bool cvd_class(Element item) {
    // Answers only whether there is such a code and stops at the first; cvd_rules counts them
    // itself.
    for (Element classification : kids(item, "cac:CommodityClassification"))
        for (Element code : kids(classification, "cbc:ItemClassificationCode"))
            if (reader::attribute_by_local_name(code, "listID") == "CVD") return true;
    return false;
}

std::vector<Element> cva_properties(Element item) {
    std::vector<Element> out;
    for (Element property : kids(item, "cac:AdditionalItemProperty"))
        for (Element name : kids(property, "cbc:Name"))
            if (name.text() == "cva") {
                out.push_back(property);
                // One entry per property, even if more than one of its names reads cva, because
                // the number of entries decides BR-DE-CVD-06-a.
                break;
            }
    return out;
}

void cvd_rules(Element root, Reporter& r) {
    // True as soon as one reference of the given name has a filled ID; a reference without one
    // does not count.
    auto referenced = [&](std::string_view reference_name) {
        for (Element reference : kids(root, reference_name))
            for (Element id : kids(reference, "cbc:ID"))
                if (filled(id)) return true;
        return false;
    };
    if (!referenced("cac:OriginatorDocumentReference")) r.report("BR-DE-CVD-02", root);
    if (!referenced("cac:ContractDocumentReference")) r.report("BR-DE-CVD-01", root);
    // Collected once from both kinds of line, then used first for the rule on the whole document
    // and afterwards for those on each item.
    std::vector<Element> items;
    for (std::string_view line_name : {"cac:InvoiceLine", "cac:CreditNoteLine"})
        for (Element line : kids(root, line_name))
            for (Element item : kids(line, "cac:Item")) items.push_back(item);
    // The class and the cva property must be on the same item. Spread over two items they do not
    // count, and a document without items is reported too.
    bool any = false;
    for (Element item : items) any = any || (cvd_class(item) && !cva_properties(item).empty());
    if (!any) r.report("BR-DE-CVD-03", root);
    for (Element item : items) {
        const std::size_t cva = cva_properties(item).size();
        std::size_t classes = 0;
        for (Element classification : kids(item, "cac:CommodityClassification"))
            for (Element code : kids(classification, "cbc:ItemClassificationCode"))
                if (reader::attribute_by_local_name(code, "listID") == "CVD") ++classes;
        // Each side needs exactly one of the other: a class without a property gives 06-a with 0,
        // a property with two classes gives 06-b with 2, and an item with neither is left alone.
        if (cvd_class(item) && cva != 1) r.report("BR-DE-CVD-06-a", item, {std::to_string(cva)});
        if (cva > 0 && classes != 1) r.report("BR-DE-CVD-06-b", item, {std::to_string(classes)});
        for (Element classification : kids(item, "cac:CommodityClassification"))
            for (Element code : kids(classification, "cbc:ItemClassificationCode")) {
                const std::string list = reader::attribute_by_local_name(code, "listID");
                // Applies to each classification code of the item, whatever its list. The vehicle
                // category is then checked only for codes of the CVD list.
                if (!untdid_7143_cvd_scheme(list)) r.report("BR-TMP-CVD-01", code, {normalize_space(list)});
                const std::string category = normalize_space(code.text());
                if (normalize_space(list) == "CVD" && category != "M1" && category != "M2" && category != "M3" &&
                    category != "N1" && category != "N2" && category != "N3")
                    r.report("BR-DE-CVD-04", code, {category});
            }
        // Only properties named cva are restricted to the three values; other item properties may
        // hold anything.
        for (Element property : cva_properties(item)) {
            const std::string v = normalize_space(value(property, "cbc:Value"));
            if (v != "clean" && v != "zero-emission" && v != "other") r.report("BR-DE-CVD-05", property, {v});
        }
    }
}

}  // namespace

// The rule groups run one after another over the same tree and share nothing but the reporter, so
// findings arrive in this order and a finding in one group does not hold back the next. Extension
// and clean-vehicles rules come on top of the general ones, each under its own flag.
void run_ubl(Element root, const Scope& scope, Reporter& reporter) {
    document_rules(root, reporter);
    party_rules(root, reporter);
    payment_rules(root, reporter);
    breakdown_and_reference_rules(root, reporter);
    if (scope.extension) extension_rules(root, reporter);
    if (scope.cvd) cvd_rules(root, reporter);
}

}  // namespace kolvaro::checks::xrechnung

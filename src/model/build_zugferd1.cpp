// ZUGFeRD 1.0 (CrossIndustryDocument) to business terms. Its tree has CII's shape under older
// names, so the CII reader does the work; where 1.0 has a term of its own, it is read here.
// Terms 1.0 cannot carry (the electronic addresses, the legal organisation) stay absent.

#include "model/build_cii.hpp"
#include "model/build_support.hpp"

namespace kolvaro::model::build {

namespace {

const CiiNames ZUGFERD1_NAMES{
    "SpecifiedExchangedDocumentContext",
    "HeaderExchangedDocument",
    "SpecifiedSupplyChainTradeTransaction",
    "ApplicableSupplyChainTradeAgreement",
    "ApplicableSupplyChainTradeDelivery",
    "ApplicableSupplyChainTradeSettlement",
    "SpecifiedTradeSettlementMonetarySummation",
    "SpecifiedSupplyChainTradeAgreement",
    "SpecifiedSupplyChainTradeDelivery",
    "SpecifiedSupplyChainTradeSettlement",
    "SpecifiedTradeSettlementMonetarySummation",
    "ApplicablePercent",
    "ID",
};

}  // namespace

void build_zugferd1(Invoice& invoice, reader::Element root, std::size_t max_lines) {
    build_cii(invoice, root, ZUGFERD1_NAMES, max_lines);
    Element transaction = first(root, ZUGFERD1_NAMES.transaction);

    // 1.0's delivery note is what the model calls the despatch advice.
    if (!invoice.despatch_advice_reference.present()) {
        Element delivery = first(transaction, ZUGFERD1_NAMES.delivery);
        take(invoice.despatch_advice_reference, first(delivery, "DeliveryNoteReferencedDocument"), "ID");
    }

    // 1.0 writes freight and packing as logistics service charges beside the other charges;
    // the charge total (BT-108) includes them, so they are document level charges.
    Element settlement = first(transaction, ZUGFERD1_NAMES.settlement);
    each(settlement, "SpecifiedLogisticsServiceCharge", [&](Element e) {
        AllowanceCharge& c = invoice.charges.emplace_back();
        set_allowance_terms(c, true, false);
        c.element = e;
        take(c.amount, e, "AppliedAmount");
        take(c.reason, e, "Description");
        Element tax = first(e, "AppliedTradeTax");
        take(c.vat_category_code, tax, "CategoryCode");
        take(c.vat_rate, tax, ZUGFERD1_NAMES.rate);
        take(c.tax_scheme, tax, "TypeCode");
    });
}

}  // namespace kolvaro::model::build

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

void build_zugferd1(Invoice& invoice, reader::Element root) {
    build_cii(invoice, root, ZUGFERD1_NAMES);
    // 1.0's delivery note is what the model calls the despatch advice.
    if (!invoice.despatch_advice_reference.present()) {
        Element delivery = first(first(root, ZUGFERD1_NAMES.transaction), ZUGFERD1_NAMES.delivery);
        take(invoice.despatch_advice_reference, first(delivery, "DeliveryNoteReferencedDocument"),
             "ID");
    }
}

}  // namespace kolvaro::model::build

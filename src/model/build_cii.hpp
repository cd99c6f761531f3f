#pragma once
// The CII reader and the names that differ in ZUGFeRD 1.0's older CrossIndustryDocument, which
// has the same shape under other names. Internal to the model.

#include "model/invoice.hpp"

#include <functional>
#include <string_view>

namespace kolvaro::model::build {

struct CiiNames {
    std::string_view context;           // ExchangedDocumentContext
    std::string_view document;          // ExchangedDocument
    std::string_view transaction;       // SupplyChainTradeTransaction
    std::string_view agreement;         // ApplicableHeaderTradeAgreement
    std::string_view delivery;          // ApplicableHeaderTradeDelivery
    std::string_view settlement;        // ApplicableHeaderTradeSettlement
    std::string_view header_summation;  // SpecifiedTradeSettlementHeaderMonetarySummation
    std::string_view line_agreement;    // SpecifiedLineTradeAgreement
    std::string_view line_delivery;     // SpecifiedLineTradeDelivery
    std::string_view line_settlement;   // SpecifiedLineTradeSettlement
    std::string_view line_summation;    // SpecifiedTradeSettlementLineMonetarySummation
    std::string_view rate;              // RateApplicablePercent
    std::string_view document_id;       // IssuerAssignedID of a referenced document
};

extern const CiiNames CII_NAMES;

void build_cii(Invoice& invoice, reader::Element root, const CiiNames& names, std::size_t max_lines);
void build_ubl(Invoice& invoice, reader::Element root, bool credit_note, std::size_t max_lines);
// Every line element, in document order, one at a time (see for_each_line).
void each_cii_line(reader::Element root, const std::function<void(const InvoiceLine&)>& visit);
void each_ubl_line(reader::Element root, bool credit_note, const std::function<void(const InvoiceLine&)>& visit);
void build_zugferd1(Invoice& invoice, reader::Element root, std::size_t max_lines);

}  // namespace kolvaro::model::build

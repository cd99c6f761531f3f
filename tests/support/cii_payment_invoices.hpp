#pragma once
// Small CII invoices of 14.03.2025 from "Verkäufer AG" in EUR, with the payment parts a case
// needs: what the payment tests and the payment box's tests read.

#include <string>

namespace kolvaro::test {

inline constexpr const char* DE_A = "DE89370400440532013000";
inline constexpr const char* DE_B = "DE12500105170648489890";

// A payment means with this type code (58: credit transfer) to the account `iban`.
inline std::string cii_payment_means(const char* code, const char* iban) {
    return std::string("<ram:SpecifiedTradeSettlementPaymentMeans><ram:TypeCode>") + code +
           "</ram:TypeCode><ram:PayeePartyCreditorFinancialAccount><ram:IBANID>" + iban +
           "</ram:IBANID></ram:PayeePartyCreditorFinancialAccount></ram:SpecifiedTradeSettlementPaymentMeans>";
}

// The invoice of type code `type` with `settlement` (payment means, terms) in its header
// settlement, the amount due `due` and, when given, the grand total.
inline std::string cii_payment_invoice(const char* type, const std::string& settlement, const char* due = "3334.10",
                                       const char* grand_total = nullptr) {
    const std::string total =
        grand_total ? std::string("<ram:GrandTotalAmount>") + grand_total + "</ram:GrandTotalAmount>" : std::string();
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<rsm:CrossIndustryInvoice xmlns:rsm="urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"
  xmlns:ram="urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100"
  xmlns:udt="urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100">
<rsm:ExchangedDocument><ram:ID>R-1</ram:ID><ram:TypeCode>)") +
           type + R"(</ram:TypeCode>
  <ram:IssueDateTime><udt:DateTimeString format="102">20250314</udt:DateTimeString></ram:IssueDateTime></rsm:ExchangedDocument>
<rsm:SupplyChainTradeTransaction>
<ram:ApplicableHeaderTradeAgreement><ram:SellerTradeParty><ram:Name>Verkäufer AG</ram:Name></ram:SellerTradeParty></ram:ApplicableHeaderTradeAgreement>
<ram:ApplicableHeaderTradeSettlement><ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>)" +
           settlement + "<ram:SpecifiedTradeSettlementHeaderMonetarySummation>" + total + "<ram:DuePayableAmount>" +
           due +
           R"(</ram:DuePayableAmount></ram:SpecifiedTradeSettlementHeaderMonetarySummation>
</ram:ApplicableHeaderTradeSettlement></rsm:SupplyChainTradeTransaction></rsm:CrossIndustryInvoice>)";
}

}  // namespace kolvaro::test

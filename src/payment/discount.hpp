#pragma once
// Reading the discounts for early payment out of the terms. Internal to the payment module.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "payment/payment.hpp"

namespace kolvaro::payment::detail {

// One XRechnung discount line, "#SKONTO#TAGE=14#PROZENT=2.00#" with an optional
// "BASISBETRAG=-1.23#", after normalize-space; anything else gives nullopt.
struct SkontoLine {
    long days = 0;
    model::Decimal percent;
    model::Decimal base;  // not a number when the line has none
};
std::optional<SkontoLine> parse_skonto_line(std::string_view line);

// Every discount of the invoice (BT-20's lines from the issue date, then the CII terms), soonest
// first.
std::vector<Discount> discounts_of(const model::Invoice& invoice);

std::string local_today();

}  // namespace kolvaro::payment::detail

#pragma once
// CII writes its dates as text (udt:DateTimeString, format 102 = YYYYMMDD), so no schema sees a
// day that is not in the calendar; UBL's xs:date leaves that to the schema step. Internal to
// src/checks.

#include <vector>

#include "checks/checks.hpp"

namespace kolvaro::checks {

// The rule id of these findings.
inline constexpr const char* CALENDAR_DATE_RULE = "CII-DATUM";

// One fatal finding for every date string of format 102 below `root` that is no calendar date.
void check_calendar_dates(reader::Element root, std::vector<Finding>& findings);

}  // namespace kolvaro::checks

/*
 * Builds a locale with an undetermined language and the given region, then has ICU write its
 * display name in German.
 */
#include "text/region_names.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace kolvaro::text {

std::string german_region_name(const std::string& code) {
    const icu::Locale region("und", code.c_str());
    icu::UnicodeString name;
    region.getDisplayCountry(icu::Locale::getGermany(), name);
    std::string out;
    name.toUTF8String(out);
    return out;
}

}  // namespace kolvaro::text

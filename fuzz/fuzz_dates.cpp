// Dates as invoices write them, into the German form: any text gives a text, never an exception.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "reader/dates.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    kolvaro::reader::format_date(data);
    const auto cut = data.find('|');
    if (cut != std::string_view::npos) {
        kolvaro::reader::format_date_range(data.substr(0, cut), data.substr(cut + 1));
    }
    return 0;
}

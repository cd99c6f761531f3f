#pragma once
// The PDFs of the PDF tab tests, made with qpdf; its headers stay in pdf_tab_fixtures.cpp.

#include <string>
#include <utility>
#include <vector>

namespace kolvaro::app::testing {

// A blue rectangle near the lower left corner; the rest of the page is white.
inline const std::string BLUE_BOX = "0 0 1 rg 20 20 60 40 re f";

struct Page {
    double width = 400;
    double height = 600;
    std::string content = BLUE_BOX;
};

using Files = std::vector<std::pair<std::string, std::string>>;

std::string make_pdf(const std::vector<Page>& pages, const Files& files = {});

}  // namespace kolvaro::app::testing

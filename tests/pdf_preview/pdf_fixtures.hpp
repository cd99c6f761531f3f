#pragma once
// PDFs made in the tests with qpdf: pages with content and rotation, embedded files, a password.
// qpdf's headers stay in pdf_fixtures.cpp.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "test_fixtures.hpp"

namespace kolvaro::pdf_preview::test {

namespace fs = std::filesystem;
using kolvaro::test::TempDir;

inline const fs::path CORPUS_DIR = KOLVARO_CORPUS_DIR;
inline const fs::path EXAMPLES_DIR = KOLVARO_EXAMPLES_DIR;

// A red square in the lower left quarter; the rest of the page stays white.
inline const std::string RED_SQUARE = "1 0 0 rg 10 10 80 80 re f";

struct PageLayout {
    double width = 200;
    double height = 100;
    int rotate = 0;
    std::string content = "0 0 1 rg 20 20 60 40 re f";  // a blue rectangle
    std::string crop_box;                               // "[x1 y1 x2 y2]" when not empty
    // A widget annotation over the whole page whose appearance draws this content.
    std::string annotation_appearance;
};

struct PdfLayout {
    std::vector<PageLayout> pages{PageLayout{}};
    kolvaro::test::Files files;
    std::string user_password;
    bool encrypt = false;  // also without a user password (the owner's alone)
};

std::string make_pdf(const PdfLayout& layout);
std::string pdf_with_pages(std::vector<PageLayout> pages);
std::string pdf_with_files(kolvaro::test::Files files);
std::string locked_pdf(std::string user_password);

inline PageLayout page_of_width(double width) {
    PageLayout page;
    page.width = width;
    return page;
}

}  // namespace kolvaro::pdf_preview::test

/*
 * Writes a PDF with the given files embedded into a test's temporary directory and returns its
 * path.
 */
#include "pdf_builder.hpp"

namespace kolvaro::reader::test {

fs::path write_pdf(const TempDir& dir, std::string_view name,
                   const std::vector<std::pair<std::string, std::string>>& files) {
    PdfBuilder b;
    b.set_files(files);
    return b.write(dir.path() / name);
}

}  // namespace kolvaro::reader::test

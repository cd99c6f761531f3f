#pragma once

#include "common/error.hpp"

namespace kolvaro::pdf_preview {

// Every failure to open or draw a preview; the message is final German, shown unchanged in the
// canvas and the status line.
class PdfPreviewError : public kolvaro::Error {
public:
    using kolvaro::Error::Error;
};

}  // namespace kolvaro::pdf_preview

#pragma once

#include "common/error.hpp"

namespace kolvaro::reader {

// Every failure of reading a file that the user is meant to read; the message is final German.
class InvoiceReadError : public kolvaro::Error {
public:
    using kolvaro::Error::Error;
};

}  // namespace kolvaro::reader

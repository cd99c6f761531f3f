/*
 * Checks that a kolvaro::Error keeps its message and the call stack of the place where it was
 * built, and that kolvaro::demangle turns a typeid name into readable C++.
 */
#include <gtest/gtest.h>

#include "common/error.hpp"
#include "common/stacktrace.hpp"

// Outside the anonymous namespace, so that its symbol is exported and can be named.
[[gnu::noinline]] kolvaro::Error make_error_deep_inside() {
    return kolvaro::Error("Nachricht");
}

namespace {

TEST(Error, CarriesMessageAndTheStackOfItsConstruction) {
    const kolvaro::Error error = make_error_deep_inside();
    EXPECT_STREQ(error.what(), "Nachricht");
    const std::vector<std::string> frames = error.stack_frames();
    ASSERT_FALSE(frames.empty());
    bool seen = false;
    // Any frame may match, because the position of the function in the list depends on how many
    // capturing frames precede it.
    for (const std::string& frame : frames) {
        seen = seen || frame.find("make_error_deep_inside") != std::string::npos;
    }
    EXPECT_TRUE(seen) << frames.front();
}

TEST(Stacktrace, DemanglesTypeNames) {
    EXPECT_EQ(kolvaro::demangle(typeid(kolvaro::Error).name()), "kolvaro::Error");
}

}  // namespace

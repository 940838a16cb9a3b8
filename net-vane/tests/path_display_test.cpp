#include "cli/path_display.hpp"
#include "spice/text.hpp"

#include <gtest/gtest.h>

namespace net_vane {
namespace {

constexpr const char* FFFD = "\xEF\xBF\xBD";

TEST(Utf8Lossy, EachMaximalIllFormedSequenceBecomesOneReplacementMark) {
    struct Case {
        std::string bytes;
        std::string shown;
    };
    const std::vector<Case> cases{
        {"plain/path.sp", "plain/path.sp"},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80.sp", "caf\xC3\xA9 \xF0\x9F\x98\x80.sp"},
        {"a\xFF" "b", std::string("a") + FFFD + "b"},
        {"\xE2\x82", FFFD},                                   // truncated at the end
        {"\xE2\x82x", std::string(FFFD) + "x"},                // truncated before ASCII
        {"\xF0\x9F\x98", FFFD},                               // three of four bytes
        {"\xC0\xAF", std::string(FFFD) + FFFD},               // overlong: no valid prefix
        {"\xED\xA0\x80", std::string(FFFD) + FFFD + FFFD},    // surrogate
        {"\xF4\x90\x80\x80", std::string(FFFD) + FFFD + FFFD + FFFD},  // beyond U+10FFFF
        {"\x80\x80", std::string(FFFD) + FFFD},               // lone continuation bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        EXPECT_EQ(spice::to_utf8_lossy(c.bytes), c.shown);
    }
}

}  // namespace
}  // namespace net_vane

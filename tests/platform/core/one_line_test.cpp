#include "platform/core/one_line.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

TEST(OneLine, EscapesControlBytesAndCutsLongTextAtACharacter) {
    struct Case {
        std::string text;
        size_t max;
        std::string shown;
    };
    const Case cases[] = {
        {"plain", 200, "plain"},
        {"two\nlines\r\tand\x1b[2J", 200, "two\\nlines\\r\\tand\\x1b[2J"},
        {std::string("nul\0here", 8), 200, "nul\\x00here"},
        {"\x7f", 200, "\\x7f"},
        {std::string(300, 'a'), 10, "aaaaaaaaaa… (300 bytes)"},
        {"aaaaaaaaa\xc3\xa9zz", 10, "aaaaaaaaa\xc3\xa9… (13 bytes)"},  // é is not split
        // Stray continuation bytes past the cut are not all taken in.
        {"aaaaaaaaaa" + std::string(1000, '\x9d'), 10, "aaaaaaaaaa\x9d\x9d\x9d… (1010 bytes)"},
    };
    for (const Case& c : cases) EXPECT_EQ(OneLine(c.text, c.max), c.shown) << c.text.substr(0, 40);
    EXPECT_EQ(Quoted("a\nb"), "'a\\nb'");
}

}  // namespace
}  // namespace qb

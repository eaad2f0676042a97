/*
 * Checks that quoting wraps a text in double quotes and puts a backslash before inner quotes and
 * backslashes, leaving other bytes alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "standin/core/quote.h"

TEST(Quote, DoubleQuotesWithQuoteAndBackslashEscaped)
{
    // std::string with a length keeps the bytes after a NUL: 3 in, 5 out.
    const struct {
        std::string text, expected;
    } rows[] = {
        {"", "\"\""},
        {"Box 1", "\"Box 1\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\hud", "\"C:\\\\hud\""},
        {"\\\"", "\"\\\\\\\"\""},
        {"it's", "\"it's\""},
        {std::string("a\0b", 3), std::string("\"a\0b\"", 5)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(standin::quote(row.text), row.expected);
    }
}

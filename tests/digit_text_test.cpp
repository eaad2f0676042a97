// The digit font and text, drawn into a private canvas and compared with
// pictures of the ten glyphs.
#include <gtest/gtest.h>

#include <stdint.h>

#include <algorithm>
#include <string>

#include "render/digit_text.h"
#include "tests/test_canvas.h"

namespace {

// Draws digits into a private canvas and compares the lit pixels with the ten pictures below, in
// which # is ink. glyphPixels turns a picture into the expected pixels for a position and scale,
// already cut to the canvas, so most tests compare two pixel sets and notice extra ink as well as
// missing ink. The drawing calls take no canvas, so a TestCanvas has to exist before them. The
// later tests cover odd characters, edges and extreme scales.
const char *const Pictures[10][8] = {
    {"........", ".######.", ".#....#.", ".#....#.", ".#....#.", ".#....#.", ".######.", "........"},
    {"........", "...##...", "....#...", "....#...", "....#...", "....#...", "...###..", "........"},
    {"........", ".######.", "......#.", ".######.", ".#......", ".#......", ".######.", "........"},
    {"........", ".######.", "......#.", "...####.", "......#.", "......#.", ".######.", "........"},
    {"........", ".#..#...", ".#..#...", ".#..#...", ".######.", "....#...", "....#...", "........"},
    {"........", ".######.", ".#......", ".######.", "......#.", "......#.", ".######.", "........"},
    {"........", ".######.", ".#......", ".######.", ".#....#.", ".#....#.", ".#.####.", "........"},
    {"........", ".######.", "......#.", "......#.", "......#.", "......#.", "......#.", "........"},
    {"........", ".######.", ".#....#.", ".######.", ".#....#.", ".#....#.", ".######.", "........"},
    {"........", ".######.", ".#....#.", ".######.", "......#.", "......#.", ".######.", "........"},
};

// Three different parts, so swapped colour channels would be noticed.
const uint8_t Ink[3] = {10, 20, 30};

// The pixels a glyph sets at (x, y) with cell size s, limited to the canvas.
PixelSet glyphPixels(int digit, int32_t x, int32_t y, int32_t s, int32_t width, int32_t height)
{
    PixelSet set;
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i)
            if (Pictures[digit][j][i] == '#')
                for (int32_t b = 0; b < s; ++b)
                    for (int32_t a = 0; a < s; ++a) {
                        // A cell becomes a block of s by s pixels. At x = 3, y = 2 and s = 2, cell
                        // (1, 1) covers columns 5 to 6 and rows 4 to 5.
                        int32_t px = x + i * s + a, py = y + j * s + b;
                        if (px >= 0 && px < width && py >= 0 && py < height)
                            set.insert({px, py});
                    }
    return set;
}

} // namespace

TEST(DigitFont, EveryGlyphAtEveryScaleMatchesItsPicture)
{
    for (int32_t scale = 1; scale <= 3; ++scale)
        for (int digit = 0; digit <= 9; ++digit) {
            SCOPED_TRACE("digit " + std::to_string(digit) + " scale " + std::to_string(scale));
            // Even at scale 3 the glyph is 24 pixels wide and high and ends at column 26 and row
            // 25, so nothing is clipped and the whole picture is compared.
            TestCanvas canvas(40, 30, scale);
            hudDrawDigit(3, 2, digit, Ink);
            EXPECT_TRUE(samePixels(glyphPixels(digit, 3, 2, scale, 40, 30), canvas.litPixels()));
            for (const Pixel &p : canvas.litPixels()) {
                ASSERT_EQ(canvas.red(p.first, p.second), 10);
                ASSERT_EQ(canvas.green(p.first, p.second), 20);
                ASSERT_EQ(canvas.blue(p.first, p.second), 30);
            }
        }
}

TEST(DigitFont, TenDigitsSpanEightyColumns)
{
    TestCanvas canvas(90, 10);
    hudDrawText(0, 0, "0123456789", Ink);

    PixelSet expected;
    for (int k = 0; k < 10; ++k)
        addPixels(expected, glyphPixels(k, 8 * k, 0, 1, 90, 10));
    PixelSet lit = canvas.litPixels();
    EXPECT_TRUE(samePixels(expected, lit));
    ASSERT_FALSE(lit.empty());
    EXPECT_EQ(*lit.begin(), Pixel(1, 1)) << "first ink pixel of the 0";
    int32_t lastColumn = 0;
    for (const Pixel &p : lit)
        lastColumn = std::max(lastColumn, p.first);
    // The 9 begins at column 72 and its right stroke is cell column 6, which gives 78; column 79
    // is blank.
    EXPECT_EQ(lastColumn, 78) << "last ink column of the 9";
}

// The bottom stroke of the 6 is ".#.####.", with a gap at column 2. The picture is meant to have
// it, and closing the gap fails here.
TEST(DigitFont, SixHasABlankCellInItsBottomStroke)
{
    TestCanvas canvas(8, 8);
    hudDrawDigit(0, 0, 6, Ink);
    EXPECT_TRUE(canvas.lit(1, 6));
    EXPECT_FALSE(canvas.lit(2, 6));
    EXPECT_TRUE(canvas.lit(3, 6));
}

TEST(DigitFont, ScaleThreeInksThreeByThreeBlocksAndAdvancesTwentyFour)
{
    TestCanvas canvas(60, 30, 3);
    hudDrawText(0, 0, "17", Ink);
    PixelSet expected = glyphPixels(1, 0, 0, 3, 60, 30);
    // The second digit starts one cell width further on: 8 columns times scale 3 is 24.
    addPixels(expected, glyphPixels(7, 24, 0, 3, 60, 30));
    EXPECT_TRUE(samePixels(expected, canvas.litPixels()));
    // The 1's top cell (column 3, row 1) is the block from (9, 3) to (11, 5).
    EXPECT_TRUE(canvas.lit(9, 3));
    EXPECT_TRUE(canvas.lit(11, 5));
    EXPECT_FALSE(canvas.lit(8, 3));
    EXPECT_FALSE(canvas.lit(9, 2));
}

TEST(DigitFont, NonDigitCharactersDrawAsZero)
{
    // Each pair has the same length, with a 0 in place of every other character, so a sign, point
    // or space still takes up a full cell. The literal "\x80" "7" is split because a hex escape
    // would otherwise swallow the 7. Where char is signed, that byte is negative.
    struct Row {
        const char *text, *same;
    } rows[] = {
        {"-12", "012"}, {"1.5", "105"}, {" a9", "009"}, {"\x80" "7", "07"}, {"+", "0"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string("\"") + row.text + "\"");
        std::vector<uint8_t> drawn, expected;
        {
            // Each canvas has its own block, so the first is gone before the second is made and
            // the two drawings cannot mix.
            TestCanvas canvas(40, 10);
            hudDrawText(1, 1, row.text, Ink);
            drawn = canvas.rgb();
        }
        {
            TestCanvas canvas(40, 10);
            hudDrawText(1, 1, row.same, Ink);
            expected = canvas.rgb();
            // Guards against both pictures being blank, which would make them equal for the wrong
            // reason.
            EXPECT_FALSE(canvas.litPixels().empty());
        }
        EXPECT_EQ(drawn, expected);
    }
}

TEST(DigitFont, EmptyTextDrawsNothing)
{
    TestCanvas canvas(16, 16);
    hudDrawText(0, 0, "", Ink);
    EXPECT_TRUE(canvas.litPixels().empty());
}

TEST(DigitFont, GlyphsAreClippedAtEveryEdge)
{
    // At (-7, -7) just the blank corner cell stays on the canvas, so nothing is lit. At (14, 8)
    // with scale 3 the ink left is the top of cell (1, 1): columns 17 to 19 of row 11. At (-10, 2)
    // with scale 2, cell columns 5 to 7 remain.
    struct Row {
        int32_t x, y, scale;
    } rows[] = {
        {-4, 0, 1}, {0, -5, 1}, {17, 0, 1}, {0, 9, 1}, {-7, -7, 1}, {-10, 2, 2}, {14, 8, 3},
    };
    const int32_t width = 20, height = 12;
    for (const Row &row : rows) {
        SCOPED_TRACE("at (" + std::to_string(row.x) + ", " + std::to_string(row.y) + ") scale " +
                     std::to_string(row.scale));
        TestCanvas canvas(width, height, row.scale);
        hudDrawDigit(row.x, row.y, 8, Ink);
        EXPECT_TRUE(samePixels(glyphPixels(8, row.x, row.y, row.scale, width, height),
                               canvas.litPixels()));
    }
    // At x = -4 only the glyph's columns 4 to 7 remain: its bars reach canvas
    // columns 0 to 2, its right stroke (column 6) is canvas column 2, and
    // column 7 (canvas column 3) is blank.
    TestCanvas canvas(width, height);
    hudDrawDigit(-4, 0, 8, Ink);
    EXPECT_TRUE(canvas.lit(0, 1) && canvas.lit(1, 1) && canvas.lit(2, 1));
    EXPECT_TRUE(canvas.lit(2, 2));
    EXPECT_FALSE(canvas.lit(0, 2) || canvas.lit(1, 2));
    for (int32_t y = 0; y < height; ++y)
        EXPECT_FALSE(canvas.lit(3, y)) << "row " << y;
}

// The two canvases differ in their last argument alone, 0 against 4, and the digits must come out
// the same.
TEST(DigitFont, PixelExpandDoesNotThickenDigits)
{
    std::vector<uint8_t> plain, expanded;
    {
        TestCanvas canvas(40, 12, 1, 0);
        hudDrawText(2, 2, "408", Ink);
        plain = canvas.rgb();
    }
    {
        TestCanvas canvas(40, 12, 1, 4);
        hudDrawText(2, 2, "408", Ink);
        expanded = canvas.rgb();
    }
    EXPECT_EQ(plain, expanded);
}

TEST(DigitFont, NonPositiveScaleDrawsNothing)
{
    // INT32_MIN is among them because negating it would overflow.
    for (int32_t scale : {0, -1, INT32_MIN}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        TestCanvas canvas(20, 20, scale);
        hudDrawDigit(0, 0, 8, Ink);
        hudDrawText(0, 0, "88", Ink);
        EXPECT_TRUE(canvas.litPixels().empty());
    }
}

// A huge scale must neither overflow nor cost more than the canvas: one
// cell of the 0 then covers the whole canvas, and a 1 (ink only from
// column 3 on) lands wholly beyond it.
TEST(DigitFont, HugeScaleCostsOnlyItsVisiblePart)
{
    // With s = INT32_MAX and x = -s, cell column 1 starts at 0 and covers the canvas, and the same
    // holds for rows. The 0 has ink in that cell and fills the canvas; the 1 has none there, and
    // its next column begins near s. From INT32_MIN, cell column 1 starts at -1 and still covers
    // everything. At (0, 0) the blank cell (0, 0) is the visible one, so "88" lights nothing.
    struct Row {
        const char *text;
        int32_t x, y;
        bool fills;
    } rows[] = {
        {"0", -INT32_MAX, -INT32_MAX, true},
        {"0", INT32_MIN, -INT32_MAX, true},
        {"1", INT32_MIN, -INT32_MAX, false},
        {"0123456789", -INT32_MAX, -INT32_MAX, true},
        {"88", INT32_MAX, INT32_MAX, false},
        {"88", 0, 0, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.text) + " at " + std::to_string(row.x) + ", " +
                     std::to_string(row.y));
        TestCanvas canvas(64, 48, INT32_MAX);
        hudDrawText(row.x, row.y, row.text, Ink);
        EXPECT_EQ(canvas.litPixels().size(), row.fills ? 64u * 48u : 0u);
    }
}

// Not a character of any read-out; drawn like a non-digit character.
TEST(DigitFont, DigitOutsideTheTableDrawsZero)
{
    // One past the table, one before it, and the smallest value, each of which must draw the 0 and
    // not be used as an index.
    for (int32_t digit : {10, -1, INT32_MIN}) {
        SCOPED_TRACE("digit " + std::to_string(digit));
        TestCanvas canvas(10, 10);
        hudDrawDigit(1, 1, digit, Ink);
        EXPECT_TRUE(samePixels(glyphPixels(0, 1, 1, 1, 10, 10), canvas.litPixels()));
    }
}

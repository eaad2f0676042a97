#include "render/digit_text.h"

#include "render/hud_canvas.h"

/* Every glyph keeps row 0, row 7, column 0 and column 7 blank, so glyphs set
 * edge to edge show two blank cells between strokes. Row 6 of the 6 is 5E:
 * its bottom stroke has a gap in column 2. */
const uint8_t DigitFont[10][8] = {
    {0x00, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x7E, 0x00},
    {0x00, 0x18, 0x08, 0x08, 0x08, 0x08, 0x1C, 0x00},
    {0x00, 0x7E, 0x02, 0x7E, 0x40, 0x40, 0x7E, 0x00},
    {0x00, 0x7E, 0x02, 0x1E, 0x02, 0x02, 0x7E, 0x00},
    {0x00, 0x48, 0x48, 0x48, 0x7E, 0x08, 0x08, 0x00},
    {0x00, 0x7E, 0x40, 0x7E, 0x02, 0x02, 0x7E, 0x00},
    {0x00, 0x7E, 0x40, 0x7E, 0x42, 0x42, 0x5E, 0x00},
    {0x00, 0x7E, 0x02, 0x02, 0x02, 0x02, 0x02, 0x00},
    {0x00, 0x7E, 0x42, 0x7E, 0x42, 0x42, 0x7E, 0x00},
    {0x00, 0x7E, 0x42, 0x7E, 0x02, 0x02, 0x7E, 0x00},
};

/* [lo, lo + size) clipped to [0, limit); false when nothing is left. 64-bit
 * because a cell at column 7 of a huge digit scale lies beyond int32. */
static bool clipSpan(int64_t lo, int64_t size, int64_t limit, int64_t *from, int64_t *to)
{
    *from = lo < 0 ? 0 : lo;
    int64_t end = lo + size;
    *to = end > limit ? limit : end;
    return *from < *to;
}

/* Each ink cell is one s x s block, clipped once, so a huge scale costs only
 * the pixels that land on the canvas. The origin is 64-bit so that text can
 * advance past the int32 range without wrapping. */
static void drawGlyph(int64_t x, int64_t y, int32_t digit, const uint8_t colour[3])
{
    const int64_t s = hudCanvas.digitScale;
    const int64_t width = hudCanvas.width;
    const int64_t height = hudCanvas.height;
    if (s <= 0 || width <= 0 || height <= 0)
        return;
    const uint8_t *glyph = DigitFont[(digit >= 0 && digit <= 9) ? digit : 0];
    for (int64_t j = 0; j < 8; ++j) {
        int64_t row0, row1;
        if (!glyph[j] || !clipSpan(y + j * s, s, height, &row0, &row1))
            continue;
        for (int64_t i = 0; i < 8; ++i) {
            int64_t col0, col1;
            if (!(glyph[j] & (0x80 >> i)) || !clipSpan(x + i * s, s, width, &col0, &col1))
                continue;
            for (int64_t py = row0; py < row1; ++py) {
                size_t at = static_cast<size_t>(py * width);
                for (int64_t px = col0; px < col1; ++px) {
                    hudCanvas.red[at + px] = colour[0];
                    hudCanvas.green[at + px] = colour[1];
                    hudCanvas.blue[at + px] = colour[2];
                }
            }
        }
    }
}

/* A digit outside 0..9 draws the 0, as a non-digit character does. */
void hudDrawDigit(int32_t x, int32_t y, int32_t digit, const uint8_t colour[3])
{
    drawGlyph(x, y, digit, colour);
}

void hudDrawText(int32_t x, int32_t y, const char *text, const uint8_t colour[3])
{
    const int64_t advance = 8 * static_cast<int64_t>(hudCanvas.digitScale);
    if (advance <= 0)
        return;
    int64_t at = x;
    for (const char *c = text; *c; ++c, at += advance) {
        // Glyphs only move right from here: the rest of the text is off the canvas.
        if (at >= hudCanvas.width)
            break;
        int32_t digit = (*c >= '0' && *c <= '9') ? *c - '0' : 0;
        drawGlyph(at, y, digit, colour);
    }
}

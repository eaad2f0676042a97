/* The built-in digit font and the numeric text drawn with it.
 *
 * Ten 8 x 8 glyphs, one byte per row, bit 0x80 = column 0. Each ink cell is
 * hudCanvas.digitScale pixels square, written opaquely; pixel expand does
 * not apply.
 */
#ifndef RENDER_DIGIT_TEXT_H
#define RENDER_DIGIT_TEXT_H

#include <stdint.h>

extern const uint8_t DigitFont[10][8];

void hudDrawDigit(int32_t x, int32_t y, int32_t digit, const uint8_t colour[3]);
/* Every character advances 8 * digitScale; non-digits draw as 0. */
void hudDrawText(int32_t x, int32_t y, const char *text, const uint8_t colour[3]);

#endif

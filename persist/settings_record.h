/* The settings text record: the one stored form of HudSettings.
 *
 * A block of exactly HUD_RECORD_BYTES: 231 decimal values separated by one
 * space, then zero bytes. The scene file (through save and load) and HUD
 * files hold the same block. The blinker phases are never stored.
 */
#ifndef PERSIST_SETTINGS_RECORD_H
#define PERSIST_SETTINGS_RECORD_H

#include "shell/hud_settings.h"

enum { HUD_RECORD_BYTES = 4096, HUD_RECORD_VALUES = 231 };

/* Fills all HUD_RECORD_BYTES of block. Integers in plain decimal; the five
 * divisors with six significant digits, in exponent form ("1.5e+006", at
 * least three exponent digits) below 1e-4 and from 1e6 on. Whatever the
 * record holds, the block reads back whole: an infinite divisor is written
 * "1e+999" or "-1e+999" and reads back as the same infinity; a NaN divisor
 * cannot be written and is stored as 1. */
void hudWriteRecord(const HudSettings *settings, char block[HUD_RECORD_BYTES]);

/* Reads values in order until the first that cannot be read; the fields
 * after it keep their values. An unreadable integer field is set to 0, an
 * unreadable double keeps its value, and a field whose turn comes with only
 * white space left before the block's end keeps its value. Never reads past
 * HUD_RECORD_BYTES, zero byte or not.
 *
 * Integers: optional sign; hexadecimal after 0x/0X, octal after another
 * leading 0; the longest prefix that is a number is taken, so "0x" with no
 * hex digit reads as 0 and "08" as 0, the 'x' or '8' being the separator.
 * Values beyond 32 bits saturate to INT32_MIN / INT32_MAX.
 * Doubles: optional sign, digits with at most one point, optional exponent
 * of any length; no inf, nan or hexadecimal. Correctly rounded; beyond the
 * double range gives an infinity, below it a zero. */
void hudReadRecord(HudSettings *settings, const char block[HUD_RECORD_BYTES]);

#endif

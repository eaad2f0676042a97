/* The settings text record: writer and reader.
 *
 * Sections: the slot table (the one order of the 231 values, used by both
 * directions); writing; reading.
 *
 * Everything here is locale-free: the C library's number conversions follow
 * the C locale's decimal point, so the text is made and parsed by hand and
 * only validated, plain text is handed to std::to_chars / std::from_chars.
 */
#include "persist/settings_record.h"

#include <charconv>
#include <limits>
#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <system_error>

/* ---- Slot table ---------------------------------------------------------- */

namespace {

struct RecordSlot {
    uint16_t offset; /* byte offset of the field in HudSettings */
    bool isDouble;
};

struct SlotTable {
    RecordSlot slot[HUD_RECORD_VALUES];
    int count;
};

struct SlotBuilder {
    SlotTable *table;
    const HudSettings *base;

    void add(const void *field, bool isDouble)
    {
        size_t offset = static_cast<size_t>(static_cast<const char *>(field) -
                                            reinterpret_cast<const char *>(base));
        if (table->count < HUD_RECORD_VALUES)
            table->slot[table->count] = {static_cast<uint16_t>(offset), isDouble};
        ++table->count;
    }
    void integer(const int32_t &field) { add(&field, false); }
    void real(const double &field) { add(&field, true); }
    void colour(const HudColour &c)
    {
        integer(c.red);
        integer(c.green);
        integer(c.blue);
    }
};

SlotTable buildSlots()
{
    static HudSettings probe; /* only its addresses are used */
    SlotTable table = {};
    SlotBuilder b = {&table, &probe};
    const HudSettings &s = probe;

    b.integer(s.leadValue);
    b.integer(s.pixelExpand);
    b.integer(s.digitSize);
    b.integer(s.horizonItem);
    b.integer(s.horizonType);
    b.integer(s.horizonHeight);
    b.integer(s.horizonWidth);

    for (int i = 0; i < HUD_ITEMS; ++i) {
        b.integer(s.lineOn[i]);
        b.integer(s.boxOn[i]);
        b.integer(s.circleOn[i]);
        b.integer(s.crossOn[i]);
        b.integer(s.blinkerOn[i]);
        b.integer(s.tboxOn[i]);
        const int32_t *line[4] = {&s.line[i].startX, &s.line[i].startY, &s.line[i].endX,
                                  &s.line[i].endY};
        const int32_t *box[4] = {&s.box[i].x, &s.box[i].y, &s.box[i].h, &s.box[i].w};
        const int32_t *circle[4] = {&s.circle[i].x, &s.circle[i].y, &s.circle[i].r,
                                    &s.circle[i].spare};
        const int32_t *cross[4] = {&s.cross[i].x, &s.cross[i].y, &s.cross[i].h, &s.cross[i].w};
        const int32_t *blinker[4] = {&s.blinker[i].x, &s.blinker[i].y, &s.blinker[i].s,
                                     &s.blinker[i].rate};
        for (int j = 0; j < 4; ++j) {
            b.integer(*line[j]);
            b.integer(*box[j]);
            b.integer(*circle[j]);
            b.integer(*cross[j]);
            b.integer(*blinker[j]);
        }
        b.integer(s.tbox[i].x);
        b.integer(s.tbox[i].y);
        b.integer(s.tbox[i].h);
        b.integer(s.tbox[i].w);
        b.integer(s.tbox[i].t);
    }

    /* Component-major: all reds, then all greens, then all blues. */
    const HudColour *family[6] = {&s.lineRgb, &s.boxRgb,  &s.circleRgb,
                                  &s.crossRgb, &s.tboxRgb, &s.coordRgb};
    for (int k = 0; k < 3; ++k)
        for (const HudColour *c : family)
            b.integer(k == 0 ? c->red : k == 1 ? c->green : c->blue);
    for (int i = 0; i < HUD_ITEMS; ++i)
        b.colour(s.blinkerRgb[i]);

    for (int m = 0; m < HUD_METERS; ++m) {
        b.integer(s.meterOn[m]);
        b.integer(s.meter[m].x);
        b.integer(s.meter[m].y);
        b.integer(s.meter[m].length);
        b.integer(s.meter[m].thickness);
        b.integer(s.meter[m].direction);
        b.colour(s.meterRgb[m]);
        b.integer(s.meterItem[m]);
        b.integer(s.meterAxis[m]);
        b.real(s.meterDivide[m]);
    }

    b.integer(s.radarOn);
    b.integer(s.radarCx);
    b.integer(s.radarCy);
    b.integer(s.radarR);
    b.integer(s.radarSa);
    b.integer(s.radarTl);
    b.colour(s.radarRgb);
    b.integer(s.radarAxis);
    b.real(s.radarRange);
    b.integer(s.radarDot);
    for (int i = 0; i < HUD_SCANS; ++i)
        b.integer(s.radarScan[i]);

    for (int n = 0; n < HUD_COORDS; ++n) {
        b.integer(s.coordOn[n]);
        b.integer(s.coordX[n]);
        b.integer(s.coordY[n]);
    }
    b.integer(s.coordDigits);
    b.integer(s.coordItem);
    b.real(s.coordDivide);

    b.integer(s.hudToAlpha);
    b.integer(s.baseSize);
    return table;
}

const SlotTable &slots()
{
    static const SlotTable table = buildSlots();
    return table;
}

/* ---- Writing ------------------------------------------------------------- */

/* Longest value: "-2147483648" or "-4.94066e-324"; the buffer is generous. */
enum { VALUE_CHARS = 32 };

int writeInteger(int32_t value, char *out)
{
    std::to_chars_result r = std::to_chars(out, out + VALUE_CHARS, value);
    return static_cast<int>(r.ptr - out);
}

/* Six significant digits, general format, exponent with a sign and at least
 * three digits. Non-finite values get a text the reader accepts: the
 * infinities as an exponent that overflows back to the same infinity, NaN
 * (which no text can carry) as 1, the default of every divisor. */
int writeDouble(double value, char *out)
{
    if (isnan(value)) {
        out[0] = '1';
        return 1;
    }
    if (isinf(value)) {
        static const char plus[] = "1e+999", minus[] = "-1e+999";
        const char *text = value > 0 ? plus : minus;
        size_t n = strlen(text);
        memcpy(out, text, n);
        return static_cast<int>(n);
    }
    char text[VALUE_CHARS];
    std::to_chars_result r =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    int n = static_cast<int>(r.ptr - text);
    const char *e = static_cast<const char *>(memchr(text, 'e', static_cast<size_t>(n)));
    if (!e) {
        memcpy(out, text, static_cast<size_t>(n));
        return n;
    }
    /* "m.mmmmme+dd": keep the mantissa and sign, pad the digits to three. */
    int head = static_cast<int>(e - text) + 2;
    int digits = n - head;
    memcpy(out, text, static_cast<size_t>(head));
    int at = head;
    for (int pad = digits; pad < 3; ++pad)
        out[at++] = '0';
    memcpy(out + at, text + head, static_cast<size_t>(digits));
    return at + digits;
}

/* ---- Reading ------------------------------------------------------------- */

struct Cursor {
    const char *block;
    int at; /* never beyond HUD_RECORD_BYTES */

    /* The byte at the cursor plus k, or 0 past the block: the end acts as a
     * terminator, so a number running to the last byte ends there. */
    char peek(int k = 0) const
    {
        int p = at + k;
        return p < HUD_RECORD_BYTES ? block[p] : '\0';
    }
    bool atEnd() const { return at >= HUD_RECORD_BYTES; }
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/* Sign, then hexadecimal after 0x/0X, octal after any other leading 0,
 * decimal otherwise. The longest prefix that is a number is taken, as the C
 * reading does: "0x" with no hex digit is the number 0 followed by 'x', and
 * "08" is 0 followed by '8'. Out-of-range values saturate; every digit is
 * consumed either way. */
bool readInteger(Cursor &c, int32_t *value)
{
    int p = 0;
    bool negative = false;
    if (c.peek(p) == '+' || c.peek(p) == '-')
        negative = c.peek(p++) == '-';
    if (!isDigit(c.peek(p)))
        return false;

    int base = 10;
    if (c.peek(p) == '0') {
        if ((c.peek(p + 1) == 'x' || c.peek(p + 1) == 'X') && hexValue(c.peek(p + 2)) >= 0) {
            base = 16;
            p += 2;
        } else {
            base = 8;
        }
    }
    /* Magnitude capped just above the largest one that fits. */
    const int64_t limit = negative ? INT64_C(2147483648) : INT64_C(2147483647);
    int64_t magnitude = 0;
    for (;;) {
        int d = hexValue(c.peek(p));
        if (d < 0 || d >= base)
            break;
        magnitude = magnitude * base + d;
        if (magnitude > limit)
            magnitude = limit + 1;
        ++p;
    }
    if (magnitude > limit)
        magnitude = limit;
    *value = static_cast<int32_t>(negative ? -magnitude : magnitude);
    c.at += p;
    return true;
}

/* Sign, digits with at most one point (at least one digit), then an optional
 * exponent that counts only when it has a digit. The accepted text is
 * converted to the correctly rounded double; a result beyond the double range
 * is an infinity, one below the smallest denormal is a signed zero. */
bool readDouble(Cursor &c, double *value)
{
    int p = 0;
    bool negative = false;
    if (c.peek(p) == '+' || c.peek(p) == '-')
        negative = c.peek(p++) == '-';
    int numberStart = p;

    /* Decimal magnitude of the first non-zero digit, to tell an overflow
     * from an underflow when the conversion reports the range. */
    int64_t intDigits = 0, leadingFracZeros = 0;
    bool seenNonZero = false, seenPoint = false, seenDigit = false;
    for (;; ++p) {
        char ch = c.peek(p);
        if (isDigit(ch)) {
            seenDigit = true;
            if (!seenPoint) {
                if (seenNonZero || ch != '0') {
                    seenNonZero = true;
                    ++intDigits;
                }
            } else if (!seenNonZero) {
                if (ch == '0')
                    ++leadingFracZeros;
                else
                    seenNonZero = true;
            }
        } else if (ch == '.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    if (!seenDigit)
        return false;

    int64_t exponent = 0;
    if (c.peek(p) == 'e' || c.peek(p) == 'E') {
        int q = p + 1;
        bool expNegative = false;
        if (c.peek(q) == '+' || c.peek(q) == '-')
            expNegative = c.peek(q++) == '-';
        if (isDigit(c.peek(q))) {
            for (; isDigit(c.peek(q)); ++q)
                if (exponent < 1000000)
                    exponent = exponent * 10 + (c.peek(q) - '0');
            if (expNegative)
                exponent = -exponent;
            p = q;
        }
    }

    /* from_chars takes no '+'; its text stops at the block end by itself. */
    const char *first = c.block + c.at + numberStart;
    const char *last = c.block + c.at + p;
    double result = 0.0;
    std::from_chars_result r = std::from_chars(first, last, result, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        int64_t magnitude = (intDigits > 0 ? intDigits : -leadingFracZeros) + exponent;
        result = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (r.ec != std::errc() || r.ptr != last) {
        return false; /* cannot happen for validated text; never store a guess */
    }
    *value = negative ? -result : result;
    c.at += p;
    return true;
}

} // namespace

void hudWriteRecord(const HudSettings *settings, char block[HUD_RECORD_BYTES])
{
    memset(block, 0, HUD_RECORD_BYTES);
    const SlotTable &table = slots();
    const char *base = reinterpret_cast<const char *>(settings);
    int at = 0;
    for (int k = 0; k < HUD_RECORD_VALUES; ++k) {
        char text[VALUE_CHARS];
        int n;
        if (table.slot[k].isDouble) {
            double v;
            memcpy(&v, base + table.slot[k].offset, sizeof v);
            n = writeDouble(v, text);
        } else {
            int32_t v;
            memcpy(&v, base + table.slot[k].offset, sizeof v);
            n = writeInteger(v, text);
        }
        /* The longest text is under 2800 bytes; the check only keeps a
         * broken table from writing past the block. */
        if (at + (k > 0) + n >= HUD_RECORD_BYTES)
            return;
        if (k > 0)
            block[at++] = ' ';
        memcpy(block + at, text, static_cast<size_t>(n));
        at += n;
    }
}

void hudReadRecord(HudSettings *settings, const char block[HUD_RECORD_BYTES])
{
    const SlotTable &table = slots();
    char *base = reinterpret_cast<char *>(settings);
    Cursor c = {block, 0};
    for (int k = 0; k < HUD_RECORD_VALUES; ++k) {
        while (!c.atEnd() && isSpace(c.peek()))
            ++c.at;
        if (c.atEnd())
            return; /* only white space was left: this field keeps its value */
        char *field = base + table.slot[k].offset;
        if (table.slot[k].isDouble) {
            double v;
            if (!readDouble(c, &v))
                return;
            memcpy(field, &v, sizeof v);
        } else {
            int32_t v = 0;
            bool ok = readInteger(c, &v);
            memcpy(field, &v, sizeof v); /* an unreadable integer becomes 0 */
            if (!ok)
                return;
        }
        if (k + 1 < HUD_RECORD_VALUES && !c.atEnd())
            ++c.at; /* exactly one separator, whatever it is */
    }
}

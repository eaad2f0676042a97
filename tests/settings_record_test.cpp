// The 4096-byte settings text record: exact text, value order, number forms
// in both directions, early stops, and the block's end.
#include <gtest/gtest.h>

#include <locale.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "persist/settings_record.h"
#include "shell/hud_settings.h"
#include "standin/core/standin.h"
#include "tests/test_support.h"

namespace {

const double inf = std::numeric_limits<double>::infinity();

// ---- The value order, written out from the record's description -----------

struct Position {
    std::string name;
    int32_t *integer; // exactly one of the two is set
    double *real;
};

std::string idx(const char *name, int i) { return std::string(name) + "[" + std::to_string(i) + "]"; }

// Positions 1..231 as pointers into s, with a name for the failure trace.
std::vector<Position> order(HudSettings &s)
{
    // Entry k stands for position k + 1, and its pointer leads into s, so the list must not
    // outlive s. The order differs from the declaration: the horizon values come fourth to
    // seventh, and hudToAlpha and baseSize close the list.
    std::vector<Position> p;
    auto i32 = [&](std::string n, int32_t &f) { p.push_back({std::move(n), &f, nullptr}); };
    auto dbl = [&](std::string n, double &f) { p.push_back({std::move(n), nullptr, &f}); };

    i32("leadValue", s.leadValue);
    i32("pixelExpand", s.pixelExpand);
    i32("digitSize", s.digitSize);
    i32("horizonItem", s.horizonItem);
    i32("horizonType", s.horizonType);
    i32("horizonHeight", s.horizonHeight);
    i32("horizonWidth", s.horizonWidth);
    // One pass adds 6 On values, 4 * 5 interleaved members and 5 tbox members, 31 values in all,
    // so the four passes cover positions 8 to 131.
    for (int i = 0; i < 4; ++i) {
        i32(idx("lineOn", i), s.lineOn[i]);
        i32(idx("boxOn", i), s.boxOn[i]);
        i32(idx("circleOn", i), s.circleOn[i]);
        i32(idx("crossOn", i), s.crossOn[i]);
        i32(idx("blinkerOn", i), s.blinkerOn[i]);
        i32(idx("tboxOn", i), s.tboxOn[i]);
        // j = 0: first members, 1: second, 2: third, 3: fourth
        i32(idx("line", i) + ".startX", s.line[i].startX);
        i32(idx("box", i) + ".x", s.box[i].x);
        i32(idx("circle", i) + ".x", s.circle[i].x);
        i32(idx("cross", i) + ".x", s.cross[i].x);
        i32(idx("blinker", i) + ".x", s.blinker[i].x);
        i32(idx("line", i) + ".startY", s.line[i].startY);
        i32(idx("box", i) + ".y", s.box[i].y);
        i32(idx("circle", i) + ".y", s.circle[i].y);
        i32(idx("cross", i) + ".y", s.cross[i].y);
        i32(idx("blinker", i) + ".y", s.blinker[i].y);
        i32(idx("line", i) + ".endX", s.line[i].endX);
        i32(idx("box", i) + ".h", s.box[i].h);
        i32(idx("circle", i) + ".r", s.circle[i].r);
        i32(idx("cross", i) + ".h", s.cross[i].h);
        i32(idx("blinker", i) + ".s", s.blinker[i].s);
        i32(idx("line", i) + ".endY", s.line[i].endY);
        i32(idx("box", i) + ".w", s.box[i].w);
        i32(idx("circle", i) + ".spare", s.circle[i].spare);
        i32(idx("cross", i) + ".w", s.cross[i].w);
        i32(idx("blinker", i) + ".rate", s.blinker[i].rate);
        // tbox has a fifth member, t, and stays out of the interleaving: its five values follow
        // one another once the other groups are done.
        i32(idx("tbox", i) + ".x", s.tbox[i].x);
        i32(idx("tbox", i) + ".y", s.tbox[i].y);
        i32(idx("tbox", i) + ".h", s.tbox[i].h);
        i32(idx("tbox", i) + ".w", s.tbox[i].w);
        i32(idx("tbox", i) + ".t", s.tbox[i].t);
    }
    // These six colours go by component, first six reds, then greens, then blues, at positions 132
    // to 149. The blinker, meter and radar colours below keep their three components together.
    i32("lineRgb.red", s.lineRgb.red);
    i32("boxRgb.red", s.boxRgb.red);
    i32("circleRgb.red", s.circleRgb.red);
    i32("crossRgb.red", s.crossRgb.red);
    i32("tboxRgb.red", s.tboxRgb.red);
    i32("coordRgb.red", s.coordRgb.red);
    i32("lineRgb.green", s.lineRgb.green);
    i32("boxRgb.green", s.boxRgb.green);
    i32("circleRgb.green", s.circleRgb.green);
    i32("crossRgb.green", s.crossRgb.green);
    i32("tboxRgb.green", s.tboxRgb.green);
    i32("coordRgb.green", s.coordRgb.green);
    i32("lineRgb.blue", s.lineRgb.blue);
    i32("boxRgb.blue", s.boxRgb.blue);
    i32("circleRgb.blue", s.circleRgb.blue);
    i32("crossRgb.blue", s.crossRgb.blue);
    i32("tboxRgb.blue", s.tboxRgb.blue);
    i32("coordRgb.blue", s.coordRgb.blue);
    for (int i = 0; i < 4; ++i) {
        i32(idx("blinkerRgb", i) + ".red", s.blinkerRgb[i].red);
        i32(idx("blinkerRgb", i) + ".green", s.blinkerRgb[i].green);
        i32(idx("blinkerRgb", i) + ".blue", s.blinkerRgb[i].blue);
    }
    // Twelve values per meter from position 162 on, so the divisors stand at 173, 185 and 197.
    for (int m = 0; m < 3; ++m) {
        i32(idx("meterOn", m), s.meterOn[m]);
        i32(idx("meter", m) + ".x", s.meter[m].x);
        i32(idx("meter", m) + ".y", s.meter[m].y);
        i32(idx("meter", m) + ".length", s.meter[m].length);
        i32(idx("meter", m) + ".thickness", s.meter[m].thickness);
        i32(idx("meter", m) + ".direction", s.meter[m].direction);
        i32(idx("meterRgb", m) + ".red", s.meterRgb[m].red);
        i32(idx("meterRgb", m) + ".green", s.meterRgb[m].green);
        i32(idx("meterRgb", m) + ".blue", s.meterRgb[m].blue);
        i32(idx("meterItem", m), s.meterItem[m]);
        i32(idx("meterAxis", m), s.meterAxis[m]);
        dbl(idx("meterDivide", m), s.meterDivide[m]);
    }
    // The meters end at 197, so radarOn is 198 and radarRange 208; radarDot comes after the double
    // here although the field table names it first.
    i32("radarOn", s.radarOn);
    i32("radarCx", s.radarCx);
    i32("radarCy", s.radarCy);
    i32("radarR", s.radarR);
    i32("radarSa", s.radarSa);
    i32("radarTl", s.radarTl);
    i32("radarRgb.red", s.radarRgb.red);
    i32("radarRgb.green", s.radarRgb.green);
    i32("radarRgb.blue", s.radarRgb.blue);
    i32("radarAxis", s.radarAxis);
    dbl("radarRange", s.radarRange);
    i32("radarDot", s.radarDot);
    for (int k = 0; k < 8; ++k)
        i32(idx("radarScan", k), s.radarScan[k]);
    for (int n = 0; n < 3; ++n) {
        i32(idx("coordOn", n), s.coordOn[n]);
        i32(idx("coordX", n), s.coordX[n]);
        i32(idx("coordY", n), s.coordY[n]);
    }
    i32("coordDigits", s.coordDigits);
    i32("coordItem", s.coordItem);
    dbl("coordDivide", s.coordDivide);
    i32("hudToAlpha", s.hudToAlpha);
    i32("baseSize", s.baseSize);
    return p;
}

// Position numbers (from 1) used by the tests below.
enum { POS_METER_DIVIDE_0 = 173, POS_RADAR_RANGE = 208, POS_COORD_DIVIDE = 229 };

// Distinct, asymmetric values: position k holds a value no other position
// holds, so any swap of two positions shows.
void fillDistinct(HudSettings &s)
{
    // The phases are not in the list, so they keep the defaults set here.
    hudSettingsDefaults(&s);
    std::vector<Position> p = order(s);
    for (size_t k = 0; k < p.size(); ++k) {
        // Entry 0 gets 1000, entry 1 gets -1037 and entry 2 gets 1074. A double takes its index
        // plus a quarter, 172.25 for the first, which six digits can carry without loss.
        int32_t v = static_cast<int32_t>(1000 + 37 * k);
        if (p[k].integer)
            *p[k].integer = (k % 3 == 1) ? -v : v;
        else
            *p[k].real = 0.25 + static_cast<double>(k);
    }
}

// Every byte of the record, phases included, compared as values.
void expectSameFields(HudSettings &a, HudSettings &b)
{
    // Reads the values through the two lists, so a failure names the position. NaN needs its own
    // branch as it equals nothing, itself included; 0.0 and -0.0 pass as equal, so tests that care
    // about the sign look at signbit as well.
    std::vector<Position> pa = order(a), pb = order(b);
    for (size_t k = 0; k < pa.size(); ++k) {
        SCOPED_TRACE("position " + std::to_string(k + 1) + " " + pa[k].name);
        if (pa[k].integer)
            EXPECT_EQ(*pa[k].integer, *pb[k].integer);
        else if (isnan(*pa[k].real))
            EXPECT_TRUE(isnan(*pb[k].real));
        else
            EXPECT_EQ(*pa[k].real, *pb[k].real);
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a.blinkPhase[i], b.blinkPhase[i]) << "blinkPhase " << i;
}

// ---- Blocks ------------------------------------------------------------------

// Heap blocks of exactly 4096 bytes so that AddressSanitizer sees any read
// beyond the end.
std::unique_ptr<char[]> blockOf(const std::string &text, char fill = '\0')
{
    // Text longer than the block is cut at 4096 bytes. With the default fill a shorter text is
    // followed by zero bytes, which stop the reader; a blank as fill lets it run on to the block's
    // end.
    std::unique_ptr<char[]> b(new char[HUD_RECORD_BYTES]);
    memset(b.get(), fill, HUD_RECORD_BYTES);
    memcpy(b.get(), text.data(), std::min<size_t>(text.size(), HUD_RECORD_BYTES));
    return b;
}

std::string written(const HudSettings &s)
{
    std::unique_ptr<char[]> b(new char[HUD_RECORD_BYTES]);
    // Covers the block with a byte the writer has no use for, so a tail it fails to clear shows up
    // in textOf.
    memset(b.get(), 'Q', HUD_RECORD_BYTES);
    hudWriteRecord(&s, b.get());
    return std::string(b.get(), HUD_RECORD_BYTES);
}

// The text before the zero bytes; fails if anything but zeros follows it.
std::string textOf(const std::string &block)
{
    size_t end = block.find('\0');
    EXPECT_NE(end, std::string::npos);
    if (end == std::string::npos)
        return block;
    EXPECT_EQ(block.find_first_not_of('\0', end), std::string::npos) << "bytes after the text";
    return block.substr(0, end);
}

// Splits at each single space. Two spaces in a row give an empty entry, and so does one at the
// end, so a stray separator spoils the count of 231.
std::vector<std::string> tokens(const std::string &text)
{
    std::vector<std::string> t;
    size_t at = 0;
    for (;;) {
        size_t space = text.find(' ', at);
        // For the last value space is npos, and npos - at is still a length past the end, which
        // substr cuts to what is left.
        t.push_back(text.substr(at, space - at));
        if (space == std::string::npos)
            return t;
        at = space + 1;
    }
}

// The first n values of a record's text, joined by single spaces.
std::string firstValues(const HudSettings &s, int n)
{
    // Takes its values from the real writer, so n must not exceed 231. No space follows the last
    // one; callers add what comes next.
    std::vector<std::string> t = tokens(textOf(written(s)));
    std::string out;
    for (int k = 0; k < n; ++k)
        out += (k ? " " : "") + t[static_cast<size_t>(k)];
    return out;
}

// Leaves a space after the last copy too, so the next piece can be joined on directly.
void repeat(std::string &out, const std::string &values, int times)
{
    for (int k = 0; k < times; ++k)
        out += values + " ";
}

// ---- Writing -------------------------------------------------------------------

std::string defaultText()
{
    // Put together in the order of positions, with the seven leading values first: leadValue is
    // 100, horizonHeight and horizonWidth are 30.
    std::string expected = "100 0 0 0 0 30 30 ";
    for (int i = 0; i < 4; ++i) {
        expected += "0 0 0 0 0 0 ";
        // The repeated group is one member of line, box, circle, cross and blinker in turn, so the
        // 255s are circle x, y and r. The fourth group, next, has spare in that place and is plain
        // zeros.
        repeat(expected, "0 0 255 0 0", 3);
        expected += "0 0 0 0 0 ";
        expected += "0 0 0 0 100 ";
    }
    // The six colours written by component and the four blinker colours: (6 + 4) * 3 = 30 values.
    repeat(expected, "255", 30);
    repeat(expected, "0 0 0 0 0 0 255 255 255 0 0 1", 3);
    expected += "0 0 0 0 0 0 255 255 255 0 1 1 ";
    repeat(expected, "0", 8);
    repeat(expected, "0", 9);
    // No space at the end: the last value is followed directly by the zero bytes.
    expected += "0 0 1 0 1";
    return expected;
}

TEST(SettingsRecordWrite, DefaultRecordIsTheKnownText)
{
    std::string expected = defaultText();
    // 231 first digits, 230 spaces between the values and 120 more digits for the values of two or
    // three digits give 581.
    ASSERT_EQ(expected.size(), 581u);

    HudSettings s;
    hudSettingsDefaults(&s);
    std::string block = written(s);
    ASSERT_EQ(block.size(), size_t{HUD_RECORD_BYTES});
    EXPECT_EQ(textOf(block), expected);
    EXPECT_EQ(tokens(expected).size(), size_t{HUD_RECORD_VALUES});
}

// Compares the text with the record position by position; a double at index k was filled as k +
// 0.25, so position 173 must read 172.25.
TEST(SettingsRecordWrite, EveryPositionHoldsItsField)
{
    HudSettings s;
    fillDistinct(s);
    std::vector<Position> p = order(s);
    ASSERT_EQ(p.size(), size_t{HUD_RECORD_VALUES});

    std::vector<std::string> t = tokens(textOf(written(s)));
    ASSERT_EQ(t.size(), size_t{HUD_RECORD_VALUES});
    for (size_t k = 0; k < p.size(); ++k) {
        SCOPED_TRACE("position " + std::to_string(k + 1) + " " + p[k].name);
        if (p[k].integer)
            EXPECT_EQ(t[k], std::to_string(*p[k].integer));
        else
            EXPECT_EQ(t[k], std::to_string(k) + ".25");
    }
}

TEST(SettingsRecordWrite, OrderListNamesEveryFieldOnce)
{
    // Guards the oracle itself: 231 distinct fields, none of them a phase.
    HudSettings s;
    std::vector<Position> p = order(s);
    std::vector<const void *> seen;
    for (const Position &q : p) {
        const void *addr = q.integer ? static_cast<const void *>(q.integer) : q.real;
        for (const void *other : seen)
            EXPECT_NE(addr, other) << q.name;
        for (int i = 0; i < 4; ++i)
            EXPECT_NE(addr, &s.blinkPhase[i]) << q.name;
        seen.push_back(addr);
    }
}

// readBack differs from value where six significant digits can't hold it: 1.2345678 is written
// 1.23457 and returns as that.
struct DoubleText {
    double value;
    const char *text;
    double readBack;
};

TEST(SettingsRecordWrite, DivisorForms)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The text has at most six significant digits and an exponent of at least three digits: 999999
    // still fits, while 999999.5 rounds up to 1e+006. Infinity is written as 1e+999, an ordinary
    // number to the reader, whose overflow turns it back into infinity.
    const DoubleText rows[] = {
        {1.0, "1", 1.0},
        {0.5, "0.5", 0.5},
        {1.2345678, "1.23457", 1.23457},
        {-2.5, "-2.5", -2.5},
        {1500000.0, "1.5e+006", 1500000.0},
        {1234567.0, "1.23457e+006", 1234570.0},
        {999999.0, "999999", 999999.0},
        {999999.5, "1e+006", 1000000.0},
        {123456.5, "123456", 123456.0}, // a tie between six digits goes to even
        {0.0001, "0.0001", 0.0001},
        {0.00001, "1e-005", 0.00001},
        {-0.000012345, "-1.2345e-005", -0.000012345},
        {1e100, "1e+100", 1e100},
        {1e300, "1e+300", 1e300},
        {-1.23456789e-300, "-1.23457e-300", -1.23457e-300},
        {5e-324, "4.94066e-324", 5e-324},
        {0.0, "0", 0.0},
        {inf, "1e+999", inf},
        {-inf, "-1e+999", -inf},
        {nan, "1", 1.0}, // no text carries a NaN; 1 is every divisor's default
    };
    // One divisor from each group that holds a double: the first meter, the radar and the coord
    // values.
    const int positions[] = {POS_METER_DIVIDE_0, POS_RADAR_RANGE, POS_COORD_DIVIDE};
    for (const DoubleText &row : rows) {
        for (int pos : positions) {
            SCOPED_TRACE(std::string(row.text) + " at position " + std::to_string(pos));
            HudSettings s;
            fillDistinct(s);
            *order(s)[static_cast<size_t>(pos - 1)].real = row.value;
            std::string block = written(s);
            std::vector<std::string> t = tokens(textOf(block));
            ASSERT_EQ(t.size(), size_t{HUD_RECORD_VALUES});
            EXPECT_EQ(t[static_cast<size_t>(pos - 1)], row.text);

            HudSettings back;
            hudSettingsDefaults(&back);
            hudReadRecord(&back, block.data());
            std::vector<Position> b = order(back);
            EXPECT_EQ(*b[static_cast<size_t>(pos - 1)].real, row.readBack);
            // The rest of the record read on past it.
            EXPECT_EQ(back.baseSize, s.baseSize);
        }
    }
}

TEST(SettingsRecordWrite, NegativeZeroKeepsItsSign)
{
    HudSettings s;
    hudSettingsDefaults(&s);
    s.radarRange = -0.0;
    std::string block = written(s);
    EXPECT_EQ(tokens(textOf(block))[POS_RADAR_RANGE - 1], "-0");
    HudSettings back;
    hudSettingsDefaults(&back);
    hudReadRecord(&back, block.data());
    // == can't tell -0.0 from 0.0, so the sign needs the check after it.
    EXPECT_EQ(back.radarRange, 0.0);
    EXPECT_TRUE(signbit(back.radarRange));
}

TEST(SettingsRecordWrite, LongestTextFitsAndReadsBack)
{
    HudSettings s;
    hudSettingsDefaults(&s);
    for (Position &p : order(s)) {
        if (p.integer)
            *p.integer = INT32_MIN;
        else
            *p.real = -1.23456789e-300;
    }
    std::string text = textOf(written(s));
    // 226 integers of 11 characters, 5 doubles of 13 (-1.23457e-300) and 230 spaces make 2781
    // characters, which leaves room for zero bytes in the 4096.
    EXPECT_EQ(text.size(), 226u * 11 + 5u * 13 + 230);

    HudSettings back;
    fillDistinct(back);
    // The temporary string lives until the call has returned, so its data may be passed on without
    // a copy.
    hudReadRecord(&back, written(s).data());
    for (Position &p : order(back)) {
        SCOPED_TRACE(p.name);
        if (p.integer)
            EXPECT_EQ(*p.integer, INT32_MIN);
        else
            EXPECT_EQ(*p.real, -1.23457e-300);
    }
}

TEST(SettingsRecordWrite, DistinctRecordRoundTrips)
{
    HudSettings s;
    fillDistinct(s);
    s.radarRange = inf;
    s.meterDivide[1] = -inf;
    s.coordDivide = 1e-310; // a denormal, written "1e-310", reads back the same
    HudSettings back;
    hudSettingsDefaults(&back);
    hudReadRecord(&back, written(s).data());
    // This covers the phases as well; they agree here because neither record moves them off their
    // defaults.
    expectSameFields(s, back);
}

TEST(SettingsRecordWrite, TextIsTheSameInAnyNumericLocale)
{
    const char *commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE", "fr_FR"};
    const char *chosen = nullptr;
    // Copied into a string because a later setlocale call may overwrite the text it returned.
    std::string before = setlocale(LC_NUMERIC, nullptr);
    for (const char *name : commaLocales)
        if (setlocale(LC_NUMERIC, name)) {
            chosen = name;
            break;
        }
    if (!chosen)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    ASSERT_STREQ(localeconv()->decimal_point, ",");

    HudSettings s;
    fillDistinct(s);
    // Both have a fraction, so number code that followed the locale would write 1,25 here.
    s.meterDivide[0] = 1.25;
    s.coordDivide = 1.5e-7;
    std::string block = written(s);
    HudSettings back;
    hudSettingsDefaults(&back);
    hudReadRecord(&back, block.data());
    // Both directions have run under the comma by now, so the old locale comes back before the
    // checks.
    setlocale(LC_NUMERIC, before.c_str());

    std::vector<std::string> t = tokens(textOf(block));
    EXPECT_EQ(t[POS_METER_DIVIDE_0 - 1], "1.25");
    EXPECT_EQ(t[POS_COORD_DIVIDE - 1], "1.5e-007");
    expectSameFields(s, back);
}

TEST(SettingsRecordWrite, PhasesAreNeitherWrittenNorRead)
{
    HudSettings s;
    fillDistinct(s);
    s.blinkPhase[0] = 5;
    s.blinkPhase[3] = -8;
    std::string first = written(s);
    s.blinkPhase[0] = -1;
    s.blinkPhase[3] = 1;
    EXPECT_EQ(written(s), first);

    HudSettings back;
    hudSettingsDefaults(&back);
    const int32_t phases[4] = {1, -1, 7, -9};
    memcpy(back.blinkPhase, phases, sizeof phases);
    // The block was saved from a record with phases 5 and -8, which must not take the place of 1
    // and -9.
    hudReadRecord(&back, first.data());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(back.blinkPhase[i], phases[i]) << i;
}

// ---- Reading -------------------------------------------------------------------

TEST(SettingsRecordRead, ZeroBlockClearsOnlyTheLeadValue)
{
    HudSettings s, expected;
    fillDistinct(s);
    expected = s;
    expected.leadValue = 0;
    // A failed integer stores 0 and ends the reading. Here the first byte is already zero, so
    // position 1 is cleared and the rest stays.
    hudReadRecord(&s, blockOf("").get());
    expectSameFields(expected, s);
}

TEST(SettingsRecordRead, TextOfHundredValuesStopsAtTheNext)
{
    HudSettings source, s;
    fillDistinct(source);
    // Adds 5 so that a position read from the text can be told from one left alone: position 1 is
    // 1005 in the text and 1000 in the record.
    for (Position &p : order(source))
        if (p.integer)
            *p.integer += 5; // differs from the record it is read into
    fillDistinct(s);
    HudSettings before = s;
    hudReadRecord(&s, blockOf(firstValues(source, 100)).get());

    // Three zones follow: 100 values taken over, position 101 set to 0 by the zero byte that
    // stands where its number should start, and the rest untouched.
    std::vector<Position> got = order(s), src = order(source), old = order(before);
    for (size_t k = 0; k < got.size(); ++k) {
        SCOPED_TRACE("position " + std::to_string(k + 1) + " " + got[k].name);
        ASSERT_TRUE(got[k].integer || k >= 172) << "the first 172 positions are integers";
        if (got[k].real)
            EXPECT_EQ(*got[k].real, *old[k].real);
        else if (k < 100)
            EXPECT_EQ(*got[k].integer, *src[k].integer);
        else if (k == 100)
            EXPECT_EQ(*got[k].integer, 0);
        else
            EXPECT_EQ(*got[k].integer, *old[k].integer);
    }
}

struct TailRow {
    const char *what;
    std::string tail; // what follows the first 172 values
    // False where no number can be read: a double then keeps its old value, unlike an integer, and
    // the reading stops.
    bool divideChanges;
    double divide;    // meterDivide[0] when it changes
    int32_t meterOn1; // position 174 afterwards; KEEP: as before
    int32_t meterX1;  // position 175 afterwards; KEEP: as before
};

// Stands for an unchanged field in the expected values. INT32_MIN itself won't do, as the integer
// rows expect it as a result.
const int32_t KEEP = INT32_MIN + 1;

TEST(SettingsRecordRead, DoubleForms)
{
    // A successful read of " 7" into position 174 is followed by the zero
    // byte, which sets position 175 to 0 and stops.
    const TailRow rows[] = {
        {"plain", " 2.5 7", true, 2.5, 7, 0},
        {"point first", " .5 7", true, 0.5, 7, 0},
        {"point last", " 5. 7", true, 5.0, 7, 0},
        {"signs", " -.5e-1 7", true, -0.05, 7, 0},
        {"plus sign", " +12.5E+2 7", true, 1250.0, 7, 0},
        {"leading zeros", " 00012.5000 7", true, 12.5, 7, 0},
        {"three-digit exponent", " 1.5e+006 7", true, 1500000.0, 7, 0},
        {"long exponent", " 1e0000000000000000000000000000002 7", true, 100.0, 7, 0},
        {"huge exponent", " 1e99999999999999999999 7", true, inf, 7, 0},
        {"huge negative exponent", " 1e-99999999999999999999 7", true, 0.0, 7, 0},
        {"zero with huge exponent", " 0.000e99999999999 7", true, 0.0, 7, 0},
        {"overflow", " 1e999 7", true, inf, 7, 0},
        {"negative overflow", " -1e999 7", true, -inf, 7, 0},
        {"just above the largest", " 17976931348623159e292 7", true, inf, 7, 0},
        {"the largest", " 1.7976931348623157e308 7", true, 1.7976931348623157e308, 7, 0},
        {"underflow", " 1e-999 7", true, 0.0, 7, 0},
        {"negative underflow", " -0.0001e-996 7", true, -0.0, 7, 0},
        {"smallest denormal by rounding", " 2.5e-324 7", true, 5e-324, 7, 0},
        {"below half the smallest", " 2.4e-324 7", true, 0.0, 7, 0},
        {"ties to even", " 9007199254740993 7", true, 9007199254740992.0, 7, 0},
        {"just above the tie", " 9007199254740993.0000000001 7", true, 9007199254740994.0, 7, 0},
        {"many digits", " 123456789012345678901234567890 7", true, 1.2345678901234568e29, 7, 0},
        {"exponent without digits", " 1e 7", true, 1.0, 7, 0},          // 'e' is the separator
        {"exponent sign without digits", " 1e+ 7", true, 1.0, 0, KEEP}, // '+' starts no integer
        {"second point ends it", " 1.5.7", true, 1.5, 7, 0},
        {"hex float reads its 0 only", " 0x1p3", true, 0.0, 1, 3},
        {"inf", " inf 7", false, 0, KEEP, KEEP},
        {"infinity", " infinity 7", false, 0, KEEP, KEEP},
        {"nan", " nan 7", false, 0, KEEP, KEEP},
        {"lone point", " . 7", false, 0, KEEP, KEEP},
        {"lone sign", " - 7", false, 0, KEEP, KEEP},
        {"sign and point", " -. 7", false, 0, KEEP, KEEP},
        {"nothing after the last integer", "", false, 0, KEEP, KEEP},
    };
    for (const TailRow &row : rows) {
        SCOPED_TRACE(row.what);
        HudSettings s;
        fillDistinct(s);
        HudSettings before = s;
        // 172 values lead up to meterDivide[0] at 173. The tail starts with a space of its own,
        // since firstValues adds none after the last value.
        hudReadRecord(&s, blockOf(firstValues(before, 172) + row.tail).get());
        if (row.divideChanges) {
            EXPECT_EQ(s.meterDivide[0], row.divide);
            // Tells the -0.0 of the negative underflow row from 0.0.
            EXPECT_EQ(signbit(s.meterDivide[0]), signbit(row.divide));
        } else {
            EXPECT_EQ(s.meterDivide[0], before.meterDivide[0]);
        }
        EXPECT_EQ(s.meterOn[1], row.meterOn1 == KEEP ? before.meterOn[1] : row.meterOn1);
        EXPECT_EQ(s.meter[1].x, row.meterX1 == KEEP ? before.meter[1].x : row.meterX1);
        // length is position 177, beyond the furthest one a row reaches, so it must be as before.
        EXPECT_EQ(s.meter[1].length, before.meter[1].length) << "read past the stop";
    }
}

struct IntegerRow {
    const char *text;
    int32_t lead, pixelExpand, digitSize; // KEEP: as before
};

TEST(SettingsRecordRead, IntegerFormsAndSeparators)
{
    const int32_t K = KEEP;
    // 0x means hexadecimal and a leading 0 octal, so 010 is 8. Values out of range stick at the
    // nearest limit, and the whole run of digits is still used up. In 1--2 the first minus is the
    // separator and the second the sign; in 1,,2 the second comma stands where a number should
    // start, so position 2 becomes 0 and the reading stops.
    const IntegerRow rows[] = {
        {"1 2 3", 1, 2, 3},
        {"010 0x10 0X1f", 8, 16, 31},
        {"-0x10 -010 -0", -16, -8, 0},
        {"+7 +0x7 +07", 7, 7, 7},
        {"0", 0, 0, K}, // then a zero byte: position 2 fails
        {"08 5", 0, 5, 0},   // "08" is 0 followed by '8'
        {"0x 5", 0, 5, 0},   // "0x" is 0 followed by 'x'
        {"0xg5 6", 0, 0, K}, // 'x' is the separator, 'g' starts no number
        {"1  2 3", 1, 2, 3},      // two spaces
        {"1,2,3", 1, 2, 3},       // commas
        {"1x2-3", 1, 2, 3},       // any one character
        {"1--2 3", 1, -2, 3},
        {"1 ,2 3", 1, 0, K},      // a space then a comma stops
        {"1,,2 3", 1, 0, K},
        {" \t\n\v\f\r7 \r\n8", 7, 8, 0},
        {"2147483647 -2147483648", INT32_MAX, INT32_MIN, 0},
        {"2147483648 -2147483649", INT32_MAX, INT32_MIN, 0},
        {"99999999999999999999999 3", INT32_MAX, 3, 0},
        {"-99999999999999999999999 3", INT32_MIN, 3, 0},
        {"0xFFFFFFFFFF 3", INT32_MAX, 3, 0},
        {"0x7fffffff 0x80000000", INT32_MAX, INT32_MAX, 0},
        {"077777777777 4", INT32_MAX, 4, 0},
        {"017777777777 -020000000000", INT32_MAX, INT32_MIN, 0},
        {"x 1", 0, K, K},
        {"- 5", 0, K, K},
        {"+", 0, K, K},
        {"1.5 2", 1, 5, 2}, // an integer ends at the point
    };
    for (const IntegerRow &row : rows) {
        SCOPED_TRACE(std::string("\"") + row.text + "\"");
        HudSettings s;
        fillDistinct(s);
        HudSettings before = s;
        hudReadRecord(&s, blockOf(row.text).get());
        EXPECT_EQ(s.leadValue, row.lead);
        EXPECT_EQ(s.pixelExpand, row.pixelExpand == K ? before.pixelExpand : row.pixelExpand);
        EXPECT_EQ(s.digitSize, row.digitSize == K ? before.digitSize : row.digitSize);
        // The longest rows read three values and clear position 4, so position 5 is out of reach.
        EXPECT_EQ(s.horizonType, before.horizonType) << "read past the stop";
    }
}

TEST(SettingsRecordRead, WhiteSpaceToTheEndKeepsTheField)
{
    HudSettings s;
    fillDistinct(s);
    HudSettings before = s;
    // Running out of bytes differs from meeting a wrong one: at the end of the block the field is
    // kept, not cleared.
    hudReadRecord(&s, blockOf("", ' ').get());
    expectSameFields(before, s);

    // s still equals before here. The tabs after 6 run to the end, so digitSize is kept where a
    // zero byte would have cleared it.
    hudReadRecord(&s, blockOf("5 6", '\t').get());
    EXPECT_EQ(s.leadValue, 5);
    EXPECT_EQ(s.pixelExpand, 6);
    EXPECT_EQ(s.digitSize, before.digitSize);
}

TEST(SettingsRecordRead, DigitsUpToTheLastByte)
{
    // No zero byte anywhere: one integer of 4096 digits, then nothing.
    HudSettings s;
    fillDistinct(s);
    HudSettings before = s;
    // The block has no terminator, so the reader has to stop by count; the digits still make one
    // number, held at INT32_MAX.
    hudReadRecord(&s, blockOf("", '7').get());
    EXPECT_EQ(s.leadValue, INT32_MAX);
    EXPECT_EQ(s.pixelExpand, before.pixelExpand);
}

struct EndRow {
    const char *what;
    int values;       // values of the distinct record before the padding
    const char *last; // ends exactly at the last byte
    int position;     // position of `last`, from 1
    double expected;  // its value (an integer position compares it as one)
    bool nextZeroed;  // the next position fails instead of finding the end
};

TEST(SettingsRecordRead, ValueEndingAtTheLastByte)
{
    // In 0x the number is 0 and x its separator, which uses up the block. In 1.25e- the e is the
    // separator and the minus, with no digits, makes the next integer fail and become 0.
    const EndRow rows[] = {
        {"integer", 230, "12", 231, 12, false},
        {"hexadecimal", 230, "0x1F", 231, 31, false},
        {"unfinished hexadecimal", 230, "0x", 231, 0, false},
        {"double", 172, "1.25", POS_METER_DIVIDE_0, 1.25, false},
        {"double with exponent", 172, "125e-2", POS_METER_DIVIDE_0, 1.25, false},
        {"double with unfinished exponent", 172, "1.25e-", POS_METER_DIVIDE_0, 1.25, true},
        {"integer before a double", 171, "-12", 172, -12, false},
    };
    for (const EndRow &row : rows) {
        SCOPED_TRACE(row.what);
        HudSettings s;
        fillDistinct(s);
        HudSettings before = s;
        std::string text = firstValues(before, row.values);
        // Blanks push last up against the block's end: 1.25 then fills bytes 4092 to 4095, counted
        // from 0. They also separate it from the values before it.
        text += std::string(HUD_RECORD_BYTES - text.size() - strlen(row.last), ' ') + row.last;
        ASSERT_EQ(text.size(), size_t{HUD_RECORD_BYTES});
        hudReadRecord(&s, blockOf(text).get());

        std::vector<Position> got = order(s), old = order(before);
        size_t k = static_cast<size_t>(row.position - 1);
        for (size_t j = 0; j < k; ++j)
            ASSERT_TRUE(got[j].integer ? *got[j].integer == *old[j].integer
                                       : *got[j].real == *old[j].real)
                << got[j].name;
        if (got[k].integer)
            EXPECT_EQ(*got[k].integer, static_cast<int32_t>(row.expected));
        else
            EXPECT_EQ(*got[k].real, row.expected);
        if (k + 1 < got.size()) {
            const Position &next = got[k + 1], &was = old[k + 1];
            if (next.integer)
                EXPECT_EQ(*next.integer, row.nextZeroed ? 0 : *was.integer);
            else
                EXPECT_EQ(*next.real, *was.real);
        }
    }
}

// ---- Through the loaded module ----------------------------------------------

using testsupport::settingsOf;

TEST(SettingsRecordModule, NewInstanceSavesTheDefaultText)
{
    standin::Host host(testsupport::quietHost());
    standin::FilterInstance hud(host);
    std::string block = hud.save();
    ASSERT_EQ(block.size(), size_t{HUD_RECORD_BYTES});
    // A new instance must hold the same values as hudSettingsDefaults gives, as both are held
    // against defaultText().
    EXPECT_EQ(textOf(block), defaultText());
}

TEST(SettingsRecordModule, SaveThenLoadCarriesAllButThePhases)
{
    standin::Host host(testsupport::quietHost());
    standin::FilterInstance from(host), to(host);
    fillDistinct(settingsOf(from));
    settingsOf(from).radarRange = -inf;
    settingsOf(from).meterDivide[2] = inf;
    const int32_t phases[4] = {1, 1, -1, 1};
    memcpy(settingsOf(from).blinkPhase, phases, sizeof phases);
    memcpy(settingsOf(to).blinkPhase, phases, sizeof phases);
    // Differs from the 1 in the saving instance, so a phase carried over by load would show.
    settingsOf(to).blinkPhase[0] = -1;

    EXPECT_EQ(to.load(from.save()), 0);
    HudSettings expected = settingsOf(from);
    expected.blinkPhase[0] = -1;
    expectSameFields(expected, settingsOf(to));
}

TEST(SettingsRecordModule, ShortDeliveryStopsAtItsEnd)
{
    standin::Host host(testsupport::quietHost());
    standin::FilterInstance hud(host);
    fillDistinct(settingsOf(hud));
    HudSettings expected = settingsOf(hud);
    expected.leadValue = 1;
    expected.pixelExpand = 2;
    expected.digitSize = 3;
    expected.horizonItem = 0; // the zero byte after the delivery
    // Five bytes are delivered. Three numbers are taken, the fourth position finds nothing and
    // becomes 0, and the rest of the filled record stays.
    EXPECT_EQ(hud.load("1 2 3"), 0);
    expectSameFields(expected, settingsOf(hud));
}

} // namespace

// The named field table: names in declaration order, each name reaching its
// own field, value texts in and out, and the error messages.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <limits>
#include <string>
#include <vector>

#include "shell/hud_settings.h"
#include "shell/hud_settings_fields.h"

namespace {

const double inf = std::numeric_limits<double>::infinity();

// ---- The fields, written out from the record's declaration ------------------

struct Named {
    // Printed by the failure traces, and also the exact name the field table is expected to
    // accept.
    std::string name;
    int32_t *integer; // exactly one of the three is set
    double *real;
    HudColour *colour;
};

std::string idx(const char *name, int i) { return std::string(name) + "[" + std::to_string(i) + "]"; }

// Lists the record's fields as pointers into s, so the result is good for as long as s stays where
// it is. Two records give lists of the same length and order, which lets entry k of one be
// compared with entry k of the other.
std::vector<Named> declared(HudSettings &s)
{
    std::vector<Named> v;
    // The three adders leave the two other pointers null; the helpers below pick a field's kind by
    // testing which one is set.
    auto i32 = [&](std::string n, int32_t &f) { v.push_back({std::move(n), &f, nullptr, nullptr}); };
    auto dbl = [&](std::string n, double &f) { v.push_back({std::move(n), nullptr, &f, nullptr}); };
    auto rgb = [&](std::string n, HudColour &f) { v.push_back({std::move(n), nullptr, nullptr, &f}); };
    // Names array elements one by one: boxOn gives boxOn[0] to boxOn[3].
    auto each = [&](const char *n, int32_t *a, int count) {
        for (int i = 0; i < count; ++i)
            i32(idx(n, i), a[i]);
    };

    i32("leadValue", s.leadValue);
    i32("pixelExpand", s.pixelExpand);
    i32("digitSize", s.digitSize);
    i32("hudToAlpha", s.hudToAlpha);
    i32("baseSize", s.baseSize);
    each("boxOn", s.boxOn, 4);
    // Grouped by element, with h ahead of w; swapping two of these lines would break the
    // comparison with hudFieldNames().
    for (int i = 0; i < 4; ++i) {
        i32(idx("box", i) + ".x", s.box[i].x);
        i32(idx("box", i) + ".y", s.box[i].y);
        i32(idx("box", i) + ".h", s.box[i].h);
        i32(idx("box", i) + ".w", s.box[i].w);
    }
    rgb("boxRgb", s.boxRgb);
    each("lineOn", s.lineOn, 4);
    for (int i = 0; i < 4; ++i) {
        i32(idx("line", i) + ".startX", s.line[i].startX);
        i32(idx("line", i) + ".startY", s.line[i].startY);
        i32(idx("line", i) + ".endX", s.line[i].endX);
        i32(idx("line", i) + ".endY", s.line[i].endY);
    }
    rgb("lineRgb", s.lineRgb);
    each("circleOn", s.circleOn, 4);
    for (int i = 0; i < 4; ++i) {
        i32(idx("circle", i) + ".x", s.circle[i].x);
        i32(idx("circle", i) + ".y", s.circle[i].y);
        i32(idx("circle", i) + ".r", s.circle[i].r);
        i32(idx("circle", i) + ".spare", s.circle[i].spare);
    }
    rgb("circleRgb", s.circleRgb);
    each("crossOn", s.crossOn, 4);
    for (int i = 0; i < 4; ++i) {
        i32(idx("cross", i) + ".x", s.cross[i].x);
        i32(idx("cross", i) + ".y", s.cross[i].y);
        i32(idx("cross", i) + ".h", s.cross[i].h);
        i32(idx("cross", i) + ".w", s.cross[i].w);
    }
    rgb("crossRgb", s.crossRgb);
    each("tboxOn", s.tboxOn, 4);
    for (int i = 0; i < 4; ++i) {
        i32(idx("tbox", i) + ".x", s.tbox[i].x);
        i32(idx("tbox", i) + ".y", s.tbox[i].y);
        i32(idx("tbox", i) + ".h", s.tbox[i].h);
        i32(idx("tbox", i) + ".w", s.tbox[i].w);
        i32(idx("tbox", i) + ".t", s.tbox[i].t);
    }
    rgb("tboxRgb", s.tboxRgb);
    each("blinkerOn", s.blinkerOn, 4);
    for (int i = 0; i < 4; ++i) {
        i32(idx("blinker", i) + ".x", s.blinker[i].x);
        i32(idx("blinker", i) + ".y", s.blinker[i].y);
        i32(idx("blinker", i) + ".s", s.blinker[i].s);
        i32(idx("blinker", i) + ".rate", s.blinker[i].rate);
    }
    // A colour in an array counts as one entry, so blinkerRgb adds four names and not twelve.
    for (int i = 0; i < 4; ++i)
        rgb(idx("blinkerRgb", i), s.blinkerRgb[i]);
    // The phases have names here although the text record in tests/settings_record_test.cpp leaves
    // them out.
    each("blinkPhase", s.blinkPhase, 4);
    i32("radarOn", s.radarOn);
    i32("radarCx", s.radarCx);
    i32("radarCy", s.radarCy);
    i32("radarR", s.radarR);
    i32("radarSa", s.radarSa);
    i32("radarTl", s.radarTl);
    rgb("radarRgb", s.radarRgb);
    i32("radarAxis", s.radarAxis);
    i32("radarDot", s.radarDot);
    dbl("radarRange", s.radarRange);
    each("radarScan", s.radarScan, 8);
    each("meterOn", s.meterOn, 3);
    for (int m = 0; m < 3; ++m) {
        i32(idx("meter", m) + ".x", s.meter[m].x);
        i32(idx("meter", m) + ".y", s.meter[m].y);
        i32(idx("meter", m) + ".length", s.meter[m].length);
        i32(idx("meter", m) + ".thickness", s.meter[m].thickness);
        i32(idx("meter", m) + ".direction", s.meter[m].direction);
    }
    for (int m = 0; m < 3; ++m)
        rgb(idx("meterRgb", m), s.meterRgb[m]);
    each("meterItem", s.meterItem, 3);
    each("meterAxis", s.meterAxis, 3);
    for (int m = 0; m < 3; ++m)
        dbl(idx("meterDivide", m), s.meterDivide[m]);
    each("coordOn", s.coordOn, 3);
    each("coordX", s.coordX, 3);
    each("coordY", s.coordY, 3);
    i32("coordDigits", s.coordDigits);
    i32("coordItem", s.coordItem);
    rgb("coordRgb", s.coordRgb);
    dbl("coordDivide", s.coordDivide);
    i32("horizonItem", s.horizonItem);
    i32("horizonType", s.horizonType);
    i32("horizonHeight", s.horizonHeight);
    i32("horizonWidth", s.horizonWidth);
    return v;
}

// Field k gets values no other field has; colour components differ too.
void fillDistinct(HudSettings &s)
{
    hudSettingsDefaults(&s);
    std::vector<Named> f = declared(s);
    for (size_t k = 0; k < f.size(); ++k) {
        // Steps of ten leave room for the three colour offsets. Entry 0 gets 100, entry 1 gets
        // -110, boxRgb at entry 25 has v = 350 and becomes 351,-352,353, and radarRange at entry
        // 151 becomes 1610.125.
        int32_t v = static_cast<int32_t>(100 + 10 * k);
        if (f[k].integer)
            *f[k].integer = (k % 2) ? -v : v;
        else if (f[k].real)
            *f[k].real = static_cast<double>(v) + 0.125;
        else
            *f[k].colour = {v + 1, -(v + 2), v + 3};
    }
}

// Builds the expected text without calling the code under test, so a mistake in hudGetField can't
// hide in both sides.
std::string textOf(const Named &f)
{
    if (f.integer)
        return std::to_string(*f.integer);
    if (f.real) {
        // The fill values are exact in few digits.
        std::string t = std::to_string(*f.real);
        // to_string prints six decimals, so 1610.125 comes out as 1610.125000 and loses its last
        // three zeros here. A whole number would keep a bare point, which the .125 in the fill
        // rules out.
        t.erase(t.find_last_not_of('0') + 1);
        return t;
    }
    return std::to_string(f.colour->red) + "," + std::to_string(f.colour->green) + "," +
           std::to_string(f.colour->blue);
}

// Looks at a's pointers alone to choose the kind, so b must be the same entry of another record's
// list; otherwise a null pointer would be read.
bool sameValue(const Named &a, const Named &b)
{
    if (a.integer)
        return *a.integer == *b.integer;
    if (a.real)
        return memcmp(a.real, b.real, sizeof(double)) == 0; // -0 and NaN too
    return a.colour->red == b.colour->red && a.colour->green == b.colour->green &&
           a.colour->blue == b.colour->blue;
}

// Fields of a and b that differ, by name.
std::vector<std::string> differences(HudSettings &a, HudSettings &b)
{
    // The lists are walked in step, and the names come from a's list. An empty result means the
    // records agree in the listed fields, phases included.
    std::vector<Named> fa = declared(a), fb = declared(b);
    std::vector<std::string> out;
    for (size_t k = 0; k < fa.size(); ++k)
        if (!sameValue(fa[k], fb[k]))
            out.push_back(fa[k].name);
    return out;
}

// ---- Names ---------------------------------------------------------------------

TEST(SettingsFields, NamesAreTheDeclarationOrder)
{
    // Left without defaults because the list takes addresses and reads no values.
    HudSettings s;
    std::vector<Named> f = declared(s);
    std::vector<std::string> expected;
    for (const Named &n : f)
        expected.push_back(n.name);
    // A count kept apart from both lists, so a field left out of both still shows. The tbox group,
    // for example, adds 4 tboxOn entries, 4 * 5 members and 1 colour, which is 25 of the 207.
    ASSERT_EQ(expected.size(), 207u);
    EXPECT_EQ(hudFieldNames(), expected);
}

TEST(SettingsFields, EveryNameReadsItsOwnField)
{
    HudSettings s;
    fillDistinct(s);
    for (const Named &f : declared(s)) {
        SCOPED_TRACE(f.name);
        // A marker that matches no field's text, so a call that returns true without storing
        // anything fails the next check.
        std::string value = "unset";
        ASSERT_TRUE(hudGetField(s, f.name, &value));
        EXPECT_EQ(value, textOf(f));
    }
}

// Makes the same change twice, once through a pointer in expected and once through the text in s.
// Equal records show that the value landed in the right field and nowhere else.
TEST(SettingsFields, EveryNameWritesOnlyItsOwnField)
{
    HudSettings base;
    fillDistinct(base);
    std::vector<Named> names = declared(base);
    for (size_t k = 0; k < names.size(); ++k) {
        SCOPED_TRACE(names[k].name);
        HudSettings s = base, expected = base;
        // Copies one entry out of a temporary list; the pointer in it still leads into expected
        // after the list is gone.
        Named target = declared(expected)[k];
        std::string value;
        if (target.integer) {
            *target.integer = 7777;
            value = "7777";
        } else if (target.real) {
            *target.real = 0.375;
            value = "0.375";
        } else {
            *target.colour = {11, 22, 33};
            value = "11,22,33";
        }
        std::string error;
        ASSERT_TRUE(hudSetField(s, names[k].name + "=" + value, &error)) << error;
        EXPECT_EQ(differences(s, expected), std::vector<std::string>{});
        // Also proves that the new value differs from the old one, since an unchanged field would
        // give an empty list and make the check above say little.
        EXPECT_EQ(differences(s, base), std::vector<std::string>{names[k].name});
    }
}

TEST(SettingsFields, ShowThenSetRebuildsTheRecord)
{
    HudSettings source, copy;
    fillDistinct(source);
    // The fill values are short exact fractions, so harder cases replace four of them: 0.1 and 1/3
    // have no exact binary form, 5e-324 is the smallest positive double, and one is an infinity.
    source.radarRange = 0.1;
    source.meterDivide[1] = -inf;
    source.meterDivide[2] = 1.0 / 3.0;
    source.coordDivide = 5e-324;
    hudSettingsDefaults(&copy);
    for (const std::string &name : hudFieldNames()) {
        std::string value, error;
        ASSERT_TRUE(hudGetField(source, name, &value)) << name;
        ASSERT_TRUE(hudSetField(copy, name + "=" + value, &error)) << error;
    }
    EXPECT_EQ(differences(source, copy), std::vector<std::string>{});
}

// ---- Colour components -----------------------------------------------------------

TEST(SettingsFields, ColourComponentsByName)
{
    using Field = int32_t &(*)(HudSettings &);
    // Each accessor returns a reference, so one function serves to read the component in s and to
    // change it in expected. The lambdas capture nothing, which is what lets them convert to a
    // plain function pointer.
    struct Row {
        const char *name;
        Field field;
    } rows[] = {
        {"lineRgb.red", [](HudSettings &x) -> int32_t & { return x.lineRgb.red; }},
        {"lineRgb.green", [](HudSettings &x) -> int32_t & { return x.lineRgb.green; }},
        {"lineRgb.blue", [](HudSettings &x) -> int32_t & { return x.lineRgb.blue; }},
        {"blinkerRgb[3].blue", [](HudSettings &x) -> int32_t & { return x.blinkerRgb[3].blue; }},
        {"blinkerRgb[0].red", [](HudSettings &x) -> int32_t & { return x.blinkerRgb[0].red; }},
        {"meterRgb[2].green", [](HudSettings &x) -> int32_t & { return x.meterRgb[2].green; }},
        {"coordRgb.blue", [](HudSettings &x) -> int32_t & { return x.coordRgb.blue; }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        HudSettings s;
        fillDistinct(s);
        HudSettings expected = s;
        std::string value, error;
        ASSERT_TRUE(hudGetField(s, row.name, &value));
        EXPECT_EQ(value, std::to_string(row.field(s)));

        // No filled value is nearer to zero than 100, so -9 is a change wherever it lands; the
        // whole-record comparison then shows that the other two components kept theirs.
        ASSERT_TRUE(hudSetField(s, std::string(row.name) + "=-9", &error)) << error;
        row.field(expected) = -9;
        EXPECT_EQ(differences(s, expected), std::vector<std::string>{});
        EXPECT_EQ(row.field(s), -9);
    }
}

TEST(SettingsFields, UnknownNames)
{
    // Near misses of real names: an index of 4 in arrays of four, an index left out or written 01,
    // a component asked of an integer, a wrong capital and a leading blank.
    const char *names[] = {"boxx[1].w", "box[4].w", "box[1]", "box[1].z", "box",
                           "lineRgb.alpha", "leadValue.red", "blinkerRgb[4]", "blinkerRgb.red",
                           "LeadValue", "", "lineRgb.", "box[01].w", " leadValue"};
    HudSettings s;
    fillDistinct(s);
    HudSettings before = s;
    for (const char *name : names) {
        // The quotes keep the empty name and the one with a leading blank readable in the trace.
        SCOPED_TRACE(std::string("'") + name + "'");
        std::string value = "untouched", error;
        EXPECT_FALSE(hudGetField(s, name, &value));
        EXPECT_EQ(value, "untouched");
        // 1 would do for an integer field, so it is the name that has to cause the refusal, and
        // the error has to repeat it unchanged.
        EXPECT_FALSE(hudSetField(s, std::string(name) + "=1", &error));
        EXPECT_EQ(error, std::string("unknown field '") + name + "'");
    }
    EXPECT_EQ(differences(s, before), std::vector<std::string>{});
}

// ---- Value texts -------------------------------------------------------------------

struct SetRow {
    // Split at the first '=', so 4=5 after the name belongs to the value and is refused as an
    // integer.
    const char *assignment;
    const char *error;  // nullptr: accepted
    const char *shown;  // the field's text afterwards, when accepted
};

TEST(SettingsFields, SetValuesAndErrors)
{
    // Integers are tried on both sides of the 32-bit limits. For doubles, inf may be written out
    // but 1e999 may not stand for it, and 1E-310 passes as a denormal while 1e-400, too small for
    // a double, is refused instead of becoming 0. An accepted value is shown in its normal form,
    // so -1.5e3 comes back as -1500.
    const SetRow rows[] = {
        {"box[1].w=40", nullptr, "40"},
        {"box[1].w=-7", nullptr, "-7"},
        {"box[1].w=+7", nullptr, "7"},
        {"box[1].w=010", nullptr, "10"}, // decimal here, whatever the record reader does
        {"box[1].w=2147483647", nullptr, "2147483647"},
        {"box[1].w=-2147483648", nullptr, "-2147483648"},
        {"box[1].w=2147483648", "box[1].w: '2147483648' is not a 32-bit integer", nullptr},
        {"box[1].w=-2147483649", "box[1].w: '-2147483649' is not a 32-bit integer", nullptr},
        {"box[1].w=4x", "box[1].w: '4x' is not a 32-bit integer", nullptr},
        {"box[1].w=", "box[1].w: '' is not a 32-bit integer", nullptr},
        {"box[1].w=0x10", "box[1].w: '0x10' is not a 32-bit integer", nullptr},
        {"box[1].w= 4", "box[1].w: ' 4' is not a 32-bit integer", nullptr},
        {"box[1].w=+-5", "box[1].w: '+-5' is not a 32-bit integer", nullptr},
        {"box[1].w=-", "box[1].w: '-' is not a 32-bit integer", nullptr},
        {"box[1].w=1.0", "box[1].w: '1.0' is not a 32-bit integer", nullptr},
        {"box[1].w=4=5", "box[1].w: '4=5' is not a 32-bit integer", nullptr},
        {"lineOn[0]=1", nullptr, "1"},
        {"meterDivide[2]=0.5", nullptr, "0.5"},
        {"meterDivide[2]=-1.5e3", nullptr, "-1500"},
        {"meterDivide[2]=+.25", nullptr, "0.25"},
        {"meterDivide[2]=5.", nullptr, "5"},
        {"meterDivide[2]=1E-310", nullptr, "1e-310"},
        {"meterDivide[2]=-0", nullptr, "-0"},
        {"meterDivide[2]=inf", nullptr, "inf"},
        {"meterDivide[2]=+inf", nullptr, "inf"},
        {"meterDivide[2]=-inf", nullptr, "-inf"},
        {"meterDivide[2]=nan", "meterDivide[2]: 'nan' is not a decimal number or inf", nullptr},
        {"meterDivide[2]=-nan", "meterDivide[2]: '-nan' is not a decimal number or inf", nullptr},
        {"meterDivide[2]=infinity", "meterDivide[2]: 'infinity' is not a decimal number or inf",
         nullptr},
        {"meterDivide[2]=0x1p3", "meterDivide[2]: '0x1p3' is not a decimal number or inf", nullptr},
        {"meterDivide[2]=1e", "meterDivide[2]: '1e' is not a decimal number or inf", nullptr},
        {"meterDivide[2]=.", "meterDivide[2]: '.' is not a decimal number or inf", nullptr},
        {"meterDivide[2]=1.2.3", "meterDivide[2]: '1.2.3' is not a decimal number or inf", nullptr},
        {"meterDivide[2]=1,5", "meterDivide[2]: '1,5' is not a decimal number or inf", nullptr},
        {"meterDivide[2]=", "meterDivide[2]: '' is not a decimal number or inf", nullptr},
        {"meterDivide[2]=1e999",
         "meterDivide[2]: '1e999' is beyond the range of a double (inf is allowed)", nullptr},
        {"meterDivide[2]=1e-400",
         "meterDivide[2]: '1e-400' is beyond the range of a double (inf is allowed)", nullptr},
        {"lineRgb=255,0,0", nullptr, "255,0,0"},
        {"lineRgb=1,-2,+3", nullptr, "1,-2,3"},
        {"lineRgb=255,0", "lineRgb: '255,0' is not R,G,B (three 32-bit integers)", nullptr},
        {"lineRgb=255,0,0,0", "lineRgb: '255,0,0,0' is not R,G,B (three 32-bit integers)", nullptr},
        {"lineRgb=1,,2", "lineRgb: '1,,2' is not R,G,B (three 32-bit integers)", nullptr},
        {"lineRgb=1,2,", "lineRgb: '1,2,' is not R,G,B (three 32-bit integers)", nullptr},
        {"lineRgb=255", "lineRgb: '255' is not R,G,B (three 32-bit integers)", nullptr},
        {"lineRgb=1,2,99999999999",
         "lineRgb: '1,2,99999999999' is not R,G,B (three 32-bit integers)", nullptr},
        {"lineRgb.green=12", nullptr, "12"},
        {"lineRgb.green=1,2,3", "lineRgb.green: '1,2,3' is not a 32-bit integer", nullptr},
        {"blinkPhase[2]=1", nullptr, "1"},
        {"box[1].w", "'box[1].w' is not name=value", nullptr},
        {"", "'' is not name=value", nullptr},
        {"=5", "unknown field ''", nullptr},
        {"boxx[1].w=40", "unknown field 'boxx[1].w'", nullptr},
    };
    for (const SetRow &row : rows) {
        SCOPED_TRACE(row.assignment);
        // A fresh record per row, so no row depends on what an earlier one stored.
        HudSettings s;
        fillDistinct(s);
        HudSettings before = s;
        std::string error = "none";
        bool ok = hudSetField(s, row.assignment, &error);
        if (row.error) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(error, row.error);
            // Matters most for colours: 1,2,99999999999 has two good parts before the bad one, and
            // neither may reach the record.
            EXPECT_EQ(differences(s, before), std::vector<std::string>{});
            continue;
        }
        ASSERT_TRUE(ok) << error;
        std::string assignment = row.assignment;
        // The name is cut out of the row itself; for lineRgb.green that reads back the one
        // component, 12, and not the whole colour.
        std::string name = assignment.substr(0, assignment.find('='));
        std::string value;
        ASSERT_TRUE(hudGetField(s, name, &value));
        EXPECT_EQ(value, row.shown);
    }
}

// Shortest means the fewest digits that still give the same double: 0.1 needs one, while
// 0.30000000000000004 needs seventeen because 0.3 is another double.
TEST(SettingsFields, DoublesShowTheShortestExactText)
{
    struct Row {
        double value;
        const char *text;
    } rows[] = {
        {1.0, "1"},         {0.1, "0.1"},          {1.5e6, "1500000"},
        {1e300, "1e+300"},  {1.0 / 3.0, "0.3333333333333333"},
        {5e-324, "5e-324"}, {-0.0, "-0"},          {inf, "inf"},
        {-inf, "-inf"},     {1.23457, "1.23457"},  {0.30000000000000004, "0.30000000000000004"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        HudSettings s, back;
        hudSettingsDefaults(&s);
        hudSettingsDefaults(&back);
        s.radarRange = row.value;
        std::string value, error;
        ASSERT_TRUE(hudGetField(s, "radarRange", &value));
        EXPECT_EQ(value, row.text);
        ASSERT_TRUE(hudSetField(back, "radarRange=" + value, &error)) << error;
        // Compared as bytes because == takes -0.0 and 0.0 as equal, which would hide a lost sign.
        EXPECT_EQ(memcmp(&back.radarRange, &row.value, sizeof(double)), 0);
    }
}

} // namespace

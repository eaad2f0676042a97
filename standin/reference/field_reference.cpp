/*
 * Holds the explanations as constant tables, one array per family, and finds the entry for a
 * concrete field name. A lookup goes through explanationKey(), which turns the index in the name
 * into "[i]" and hands back its number; findExplanation() then compares that key with each table
 * entry in turn. The caller passes the number on to forItem(), which puts it into the label and
 * text. The tables are constexpr and nothing here changes after start-up, so the pointers and
 * views handed out stay valid for the whole run.
 */
#include "standin/reference/field_reference.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace standin::reference {

namespace {

// Units, written the same way everywhere.
constexpr std::string_view X = "base px, across (× sx)";
// Radii and the side of a blinker carry the across unit too, although they are sizes in both
// directions, because their texts say that only sx scales them.
constexpr std::string_view Y = "base px, down (× sy)";

// No key here has an index, so lookups return -1 and forItem() leaves the words untouched. The
// empty label of leadValue makes the summary say "on no panel" and the document table show a dash.
constexpr FieldExplanation GLOBAL[] = {
    {"leadValue", "", "integer", "",
     "Leads the stored block and is carried through load and save exactly as read; no panel "
     "shows it and drawing ignores it."},
    {"pixelExpand", "Pixel Expand :", "choice", "",
     "Thickness of outlines: every plotted point of the lines, boxes, circles, crosses and the "
     "horizon becomes a square of side 2 × value + 1 (0 \" 1x1 \" to 4 \" 9x9 \"). Tinted boxes, "
     "blinkers, meters, the radar and digits are never thickened. Larger values thicken further; "
     "a negative value plots nothing at all for those outlines."},
    {"digitSize", "Digit Size :", "choice", "",
     "Size of the read-out digits: one glyph cell is value + 1 frame pixels, so 0 \" 8x8 \", "
     "1 \" 16x16\", 2 \" 24x24 \" make glyphs 8, 16 or 24 pixels on a side; the base size does not "
     "scale them. Larger values give larger digits; -1 or less draws no digits."},
    {"hudToAlpha", "HUD to Alpha", "switch", "",
     "On: every output pixel that is not pure black (0, 0, 0) gets alpha 255, the rendered "
     "image's own non-black pixels included, so over black input the alpha is a matte of the "
     "HUD. Off: every pixel keeps the alpha it was rendered with."},
    {"baseSize", "Base Size :", "choice", "",
     "The grid that positions and sizes are counted in: 160×120 for 0 \" Superlow \", 320×240 "
     "for 1 \" Low \", 640×480 for 2 \" Medium \", 1280×960 for 3 \" High \" and 2560×1920 for "
     "4 \" Print \". Every other value, below 0 as well, falls back to 160×120. See \"Base "
     "sizes and aspect ratios\"."},
};

// There is no switch among these fields: horizonItem does that job, and familyOn() tests it alone.
// With no indexed field, the summary stops at the label and adds no row name.
constexpr FieldExplanation HORIZON[] = {
    {"horizonItem", "Horizon Control :", "item", "",
     "The scene item whose bank (third rotation angle) tilts the horizon. 0: no horizon, "
     "whatever the other horizon fields hold. An id the scene does not have banks by 0."},
    {"horizonType", "Horizon Type:", "choice", "",
     "The symbol: 0 \" Line \" a level bar, 1 \" Cross \" a plus sign, 2 \" Hairs \" a plus "
     "sign open in the middle, 3 \" Diamond \" a rhombus, 4 \" HalfBox \" two facing brackets. "
     "Any other value draws nothing."},
    {"horizonHeight", "Horizon Height :", "integer", Y,
     "Height of the symbol. Negative values mirror it through the centre; 0 flattens it."},
    {"horizonWidth", "Horizon Width :", "integer", X,
     "Width of the symbol. Negative values mirror it through the centre; 0 leaves only its "
     "vertical parts."},
};

constexpr FieldExplanation LINES[] = {
    {"lineOn[i]", "Line {n}", "switch", "", "Draws line {n}."},
    {"line[i].startX", "SX :", "integer", X, "Start of line {n}, x."},
    {"line[i].startY", "SY :", "integer", Y, "Start of line {n}, y."},
    {"line[i].endX", "EX :", "integer", X, "End of line {n}, x."},
    {"line[i].endY", "EY :", "integer", Y,
     "End of line {n}, y. Both ends are drawn; a line of length 0 is one point."},
    {"lineRgb", "Lines RGB :", "colour", "",
     "Colour of all four lines. Only the lowest byte of each component counts (256 acts as "
     "0)."},
};

// Labels such as "X :" recur from family to family, which does no harm, since lookups compare keys
// only. A key has to be unique over all the tables: the first match wins and a second entry would
// never be found.
constexpr FieldExplanation BOXES[] = {
    {"boxOn[i]", "Box {n}", "switch", "", "Draws rectangle {n} (an outline)."},
    {"box[i].x", "X :", "integer", X, "Left edge of rectangle {n}."},
    {"box[i].y", "Y :", "integer", Y, "Top edge of rectangle {n}."},
    {"box[i].h", "H :", "integer", Y,
     "Height of rectangle {n}: the outline covers every row from y to y + h, both ends "
     "included. Negative values draw it above y; 0 gives a single horizontal line."},
    {"box[i].w", "W :", "integer", X,
     "Width of rectangle {n}: the outline covers every column from x to x + w, both ends "
     "included. Negative values draw it left of x; 0 gives a single vertical line."},
    {"boxRgb", "Boxes RGB :", "colour", "", "Colour of all four rectangles (low 8 bits)."},
};

// The spare field has an index but no label, and the summary names a row only for labelled fields.
// circle[1].spare therefore reads "on no panel", without "Circle 2", though its number is still
// handed back.
constexpr FieldExplanation CIRCLES[] = {
    {"circleOn[i]", "Circle {n}", "switch", "", "Draws circle {n}."},
    {"circle[i].x", "X :", "integer", X, "Centre of circle {n}, x."},
    {"circle[i].y", "Y :", "integer", Y, "Centre of circle {n}, y."},
    {"circle[i].r", "R :", "integer", X,
     "Radius of circle {n}; only sx scales it, which keeps the circle round whatever the "
     "frame's shape. 0 or less draws nothing."},
    {"circle[i].spare", "", "integer", "",
     "Kept in the stored block and through every panel edit; nothing shows or draws it."},
    {"circleRgb", "Circles RGB :", "colour", "", "Colour of all four circles (low 8 bits)."},
};

// The bar is the centre pixel plus two halves: a height of 5 gives 2 + 1 + 2 = 5 pixels, and 4
// gives the same, while 6 gives 3 + 1 + 3 = 7.
constexpr FieldExplanation CROSSES[] = {
    {"crossOn[i]", "Cross {n}", "switch", "", "Draws cross {n}."},
    {"cross[i].x", "X :", "integer", X, "Centre of cross {n}, x."},
    {"cross[i].y", "Y :", "integer", Y, "Centre of cross {n}, y."},
    {"cross[i].h", "H :", "integer", Y,
     "Length of the vertical bar of cross {n}: it reaches h/2 (rounded toward 0) above and "
     "below the centre, so 4 and 5 both give 5 pixels; 0 leaves only the centre pixel."},
    {"cross[i].w", "W :", "integer", X,
     "Length of the horizontal bar of cross {n}, reaching w/2 either side of the centre."},
    {"crossRgb", "Cross RGB :", "colour", "", "Colour of all four crosses (low 8 bits)."},
};

// The extents are worded differently from those of the outlines on purpose of meaning: with y = 10
// and h = 5 a tinted box covers rows 10 to 14, five rows, whereas an outline covers 10 to 15, six
// rows. Keep the two descriptions apart when editing either.
constexpr FieldExplanation TBOXES[] = {
    {"tboxOn[i]", "TBox {n}", "switch", "", "Draws tinted box {n}."},
    {"tbox[i].x", "X :", "integer", X, "Left edge of tinted box {n}."},
    {"tbox[i].y", "Y :", "integer", Y, "Top edge of tinted box {n}."},
    {"tbox[i].h", "H :", "integer", Y,
     "Height of tinted box {n}: rows y to y + h - 1 (the far edge is not included). 0 or "
     "less draws nothing."},
    {"tbox[i].w", "W :", "integer", X,
     "Width of tinted box {n}: columns x to x + w - 1. 0 or less draws nothing."},
    {"tbox[i].t", "T% :", "integer", "percent",
     "Transparency of tinted box {n}: at 100 the frame shows through untouched, at 0 the tint "
     "hides it, and 50 mixes the two equally. Outside 0 to 100 the mix overshoots and wraps "
     "around (only its lowest byte is kept), so the colours come out garish."},
    {"tboxRgb", "T/box RGB :", "colour", "", "Tint of all four boxes (low 8 bits)."},
};

// With a rate of 3, a phase that starts at -1 flips on frames 0, 3 and 6, so the square is lit on
// frames 0 to 2 and dark on 3 to 5. The colour is indexed here, unlike the shared colours of the
// static items, so blinkerRgb[1] is described as "RGB :" of "Blinker 2".
constexpr FieldExplanation BLINKERS[] = {
    {"blinkerOn[i]", "Blinker {n}", "switch", "",
     "Blinker {n} runs: its phase flips and, while lit, its square is drawn. While off its "
     "phase stands still."},
    {"blinker[i].x", "X :", "integer", X, "Left edge of blinker {n}'s square."},
    {"blinker[i].y", "Y :", "integer", Y, "Top edge of blinker {n}'s square."},
    {"blinker[i].s", "S :", "integer", X,
     "Side of blinker {n}'s square; only sx scales it, which keeps it square. 0 or less "
     "draws nothing."},
    {"blinker[i].rate", "Blink Rate :", "integer", "frames",
     "Frames per half period of blinker {n}: the phase flips on every frame number that is a "
     "multiple of the rate, so the square is lit for rate frames, then dark for rate frames "
     "(lit first when rendering starts at frame 0). Negative rates act like their magnitude; "
     "0 never flips, so the blinker stays dark."},
    {"blinkerRgb[i]", "RGB :", "colour", "", "Colour of blinker {n} (low 8 bits)."},
};

// The index stands in the middle of some keys (meter[i].x) and at the end of others (meterRgb[i]);
// explanationKey() handles both alike. As a worked bar, length 80, scale 1 and divisor 2 give 40,
// while scale 3 gives a quotient of 1.5, which is held at 1 and so gives 80. familyOn() likewise
// wants both the switch and the item of the same meter.
constexpr FieldExplanation METERS[] = {
    {"meterOn[i]", "Meter {n}", "switch", "",
     "Draws meter {n}, when it also has an item (meterItem)."},
    {"meter[i].x", "X :", "integer", X, "Base point of meter {n}, x."},
    {"meter[i].y", "Y :", "integer", Y, "Base point of meter {n}, y."},
    {"meter[i].length", "M :", "integer", "base px",
     "Length of the bar of meter {n} at full scale, along its direction (× sx across, × sy "
     "up)."},
    {"meter[i].thickness", "T :", "integer", "lines",
     "Number of lines in the bar of meter {n}, one base unit apart: on a frame larger than "
     "the base grid they leave gaps. 0 or less draws nothing."},
    {"meter[i].direction", "D :", "choice", "",
     "0 \" H \": the bar reaches rightward from x, its lines stacking downward from y. Any "
     "other value (1 \" V \"): it reaches up from y, its lines stacking rightward from x."},
    {"meterRgb[i]", "RGB :", "colour", "", "Colour of meter {n} (low 8 bits)."},
    {"meterItem[i]", "Meter Control :", "item", "",
     "The scene item whose scale drives meter {n}. 0: the meter is not drawn."},
    {"meterAxis[i]", "Axis :", "choice", "",
     "Which scale component drives meter {n}: 0 \" X \", 1 \" Y \", anything else \" Z \"."},
    {"meterDivide[i]", "Divide by :", "divisor", "scale units",
     "The scale value that fills meter {n}: the bar is length × scale ÷ divisor, held at full "
     "length above 1. A negative quotient draws the bar the other way; 0 makes every positive "
     "scale a full bar."},
};

// The first field has no index, so the summary adds no row name: radarScan[2] reads just "Scan
// 3:", which already carries its number. The range divides the contact's position but not the
// camera's: position 500, range 10 and camera 20 on one axis give 50 - 20 = 30, and that distance
// is what radarR limits.
constexpr FieldExplanation RADAR[] = {
    {"radarOn", "Activate Radar", "switch", "", "Draws the radar: its sweep and its contacts."},
    {"radarCx", "CX :", "integer", X, "Centre of the scope, x."},
    {"radarCy", "CY :", "integer", Y, "Centre of the scope, y."},
    {"radarR", "R :", "integer", X,
     "Radius of the sweep (only sx scales it), and also the greatest distance, in base "
     "units and unscaled, at which a contact is shown."},
    {"radarSa", "SA :", "integer", "sweep degrees per frame",
     "How far the sweep turns each frame; the sweep's angle is SA × frame number. A sweep "
     "degree is 1 ÷ 57.3 radian, a little more than a degree. Positive values turn clockwise "
     "on the frame (from straight down, to the left, up, right); negative ones turn back, "
     "with the trail leading; 0 holds it pointing down."},
    {"radarTl", "TL :", "integer", "lines",
     "Lines in the sweep's trail, one sweep degree apart, each fainter than the last. 0 or "
     "less draws no sweep (the contacts are still drawn). At most the first 4096 are drawn, "
     "more than ten full turns, faded as the whole trail would be, so that no value holds "
     "the frame up."},
    {"radarRgb", "RGB :", "colour", "", "Colour of the sweep and the contacts (low 8 bits)."},
    {"radarAxis", "Scan Axis :", "choice", "",
     "The plane the radar looks down on: 0 \" X/Z \" (from above), 1 \" X/Y \" (from the "
     "front), anything else \" Y/Z \". A larger first coordinate is drawn further right, a "
     "larger second one higher."},
    {"radarDot", "Scan Dot Size:", "integer", "frame px",
     "Side of a contact's square, in frame pixels: not scaled with the base size. 0 or less "
     "draws no dots."},
    {"radarRange", "Scan Range (Unit Divide) :", "divisor", "world units per base px",
     "Contacts' world positions are divided by this before they are placed (the camera's "
     "position is not). 0 hides every contact; a negative value mirrors them."},
    {"radarScan[i]", "Scan {n}:", "item", "",
     "A scene item shown as a contact, placed by its offset from the scene's first camera. "
     "0: an empty entry."},
};

// Here "X :" and "Y :" are places on the frame, while the index picks the world axis. coordX[1] is
// thus "X :" of "Y Coord", the left edge of the Y read-out. "{axis}" has a letter for indexes 0 to
// 2 only.
constexpr FieldExplanation COORDS[] = {
    {"coordOn[i]", "{axis} Coord", "switch", "", "Shows the {axis} read-out."},
    {"coordX[i]", "X :", "integer", X, "Left edge of the {axis} read-out's first digit."},
    {"coordY[i]", "Y :", "integer", Y, "Top edge of the {axis} read-out's digits."},
    {"coordDigits", "Decimal Places :", "choice", "",
     "Digits in each read-out (whole units; the sign is not shown): 0 \" 0000 \" four digits, "
     "up to 9999; 1 \" 000000 \" six, up to 99999 (a larger value shows 099999); any other "
     "value \" 00000000 \" eight, up to 9999999 for X and Z and 99999999 for Y. A value above "
     "the ceiling shows the ceiling."},
    {"coordItem", "Control Obj :", "item", "",
     "The scene item whose world position the read-outs show. 0: no read-outs."},
    {"coordRgb", "RGB :", "colour", "", "Colour of the three read-outs (low 8 bits)."},
    {"coordDivide", "Divide by :", "divisor", "",
     "Edited and stored, but the read-outs show the position undivided."},
};

// The single field is also the first of its family, so the summary does not name it as its own
// row. HudFamily has no counterpart for this family, as it is state rather than something to draw.
constexpr FieldExplanation PHASES[] = {
    {"blinkPhase[i]", "", "integer", "",
     "Whether blinker {n} is lit (+1) or dark (-1); -1 in a new instance. It runs on from "
     "frame to frame and is not stored in a design, so `hud show` and `hud set` leave it "
     "out."},
};

// The order here is the order of the sections in the document, and it differs from the drawing
// order of hudFamilies(). The id becomes the file name of the picture, as in pictures/radar.png,
// and apart from "global" and "phases", which get no picture, the ids are the names familyName()
// returns. Changing an id means changing those places too.
constexpr FieldFamily FAMILIES[] = {
    {"global", "Global options", "main panel",
     "How everything is drawn: the base grid, outline thickness, digit size and the alpha "
     "rule.",
     GLOBAL},
    {"horizon", "Horizon", "main panel",
     "An artificial horizon drawn about the middle of the frame, tilted by the bank of a "
     "scene item and always white; it comes after the tinted boxes and before everything "
     "else.",
     HORIZON},
    {"lines", "Lines", "Static Items : \"  Lines  \" (H.U.D Lines)",
     "Four straight lines in one colour; line[0] is the panel's \"Line 1\".", LINES},
    {"boxes", "Boxes", "Static Items : \"  Boxes  \" (H.U.D Boxes)",
     "Four rectangle outlines in one colour; box[0] is the panel's \"Box 1\".", BOXES},
    {"circles", "Circles", "Static Items : \" Circles \" (H.U.D Circles)",
     "Four circle outlines in one colour; circle[0] is the panel's \"Circle 1\".", CIRCLES},
    {"crosses", "Crosses", "Static Items : \" Crosses \" (H.U.D Crosses)",
     "Four plus-shaped crosses in one colour; cross[0] is the panel's \"Cross 1\".", CROSSES},
    {"tboxes", "Tinted boxes", "Static Items : \" TBox \" (H.U.D Transparent Boxes)",
     "Four filled boxes that tint what lies under them, drawn first, so every other item "
     "goes over them untinted; tbox[0] is the panel's \"TBox 1\".",
     TBOXES},
    {"blinkers", "Blinkers", "Animated Items : \" Blinkers \" (H.U.D Animated Blinkers)",
     "Four squares that light and go dark every so many frames, each in its own colour; "
     "blinker[0] is the panel's \"Blinker 1\". Frames must be rendered in order for the "
     "phases to run on (hud render --sequence-start catches up).",
     BLINKERS},
    {"meters", "Meters", "Animated Items : \" Meters \" (H.U.D Meters)",
     "Three bars, each as long as one scale component of a scene item makes it; meter[0] "
     "is the panel's \"Meter 1\".",
     METERS},
    {"radar", "Radar", "Animated Items : \" Radar \" (H.U.D Radar)",
     "A scope: a sweep that turns and leaves a fading trail behind it, plus a dot for every "
     "one of at most eight scene items lying within its radius of the scene's first camera; "
     "radarScan[0] is the panel's \"Scan 1:\".",
     RADAR},
    {"coords", "Coordinate read-outs", "Animated Items : \" Co-ord \" (H.U.D Coordinate display)",
     "One scene item's world position, X, Y and Z, written out in digits (coordOn[0] is X, "
     "[1] Y, [2] Z) in the built-in font at the size digitSize gives.",
     COORDS},
    {"phases", "Blinker phases", "not shown",
     "Run-time state of the instance, listed for completeness.", PHASES},
};

} // namespace

// The span views the static table itself, so callers may keep it or pointers into it.
std::span<const FieldFamily> families() { return FAMILIES; }

// Copies the name character by character, replacing a run of digits in brackets by "i". For
// "box[2].w" it copies "box[", reads 2, adds "i" and goes on at the closing bracket, giving
// "box[i].w" and index 2. The number is not compared with any array length: "box[9].w" gives the
// same key with index 9.
std::string explanationKey(std::string_view name, int *index)
{
    std::string key;
    // Set before the scan, so a name without a numeric index reports -1 and not whatever the
    // caller's variable held.
    if (index)
        *index = -1;
    for (size_t p = 0; p < name.size(); ++p) {
        key += name[p];
        if (name[p] != '[')
            continue;
        size_t end = name.find(']', p);
        // With no closing bracket the rest is copied as it stands, and the name simply matches no
        // key.
        if (end == std::string_view::npos) {
            key += name.substr(p + 1);
            break;
        }
        std::string_view digits = name.substr(p + 1, end - p - 1);
        // Any run of digits is an index; a long one saturates, as no array
        // is that long anyway.
        int value = 0;
        // Empty brackets count as no number, so "box[].w" stays unchanged.
        bool numeric = !digits.empty();
        for (char c : digits) {
            // The cast matters because isdigit() is undefined for negative values, which a plain
            // char may hold.
            numeric = numeric && std::isdigit(static_cast<unsigned char>(c));
            if (!numeric)
                break;
            // Capping at every digit keeps the sum far inside an int: the largest value before the
            // cap is 100000 * 10 + 9 = 1000009.
            value = std::min(value * 10 + (c - '0'), 100000);
        }
        // The opening bracket is already copied and the loop copies the rest, so a name already
        // written with "[i]" passes through unchanged and leaves the index alone.
        if (!numeric)
            continue;
        // If a name held several numeric indexes, each would become "i" and the last number would
        // be the one reported.
        if (index)
            *index = value;
        key += 'i';
        // One before the bracket, because the loop's own increment then lands on it and copies it.
        p = end - 1;
    }
    return key;
}

std::optional<FoundExplanation> findExplanation(std::string_view fieldName)
{
    int index = -1;
    std::string key = explanationKey(fieldName, &index);
    // Both loops bind by reference, since the result holds the addresses of the entries; copies
    // would leave it pointing at dead locals.
    for (const FieldFamily &family : FAMILIES)
        for (const FieldExplanation &field : family.fields)
            if (field.key == key)
                return FoundExplanation{&family, &field, index};
    return std::nullopt;
}

std::string forItem(std::string_view text, int index)
{
    static constexpr std::array<std::string_view, 3> AXES = {"X", "Y", "Z"};
    std::string out(text);
    if (index < 0)
        return out;
    // Each search starts after the text just put in, so every occurrence is replaced once and
    // inserted text is never searched again.
    auto replace = [&](std::string_view from, const std::string &to) {
        for (size_t at = out.find(from); at != std::string::npos; at = out.find(from, at))
            out.replace(at, from.size(), to), at += to.size();
    };
    replace("{n}", std::to_string(index + 1));
    // From index 3 on there is no letter, so "{axis}" stays in the text instead of reading past
    // the array.
    if (index < static_cast<int>(AXES.size()))
        replace("{axis}", std::string(AXES[static_cast<size_t>(index)]));
    return out;
}

} // namespace standin::reference

/* The named field table behind `hud show` and `hud set`.
 *
 * One table of (name, byte offset, kind) in declaration order, built once;
 * get and set only look names up in it.
 */
#include "shell/hud_settings_fields.h"

#include <charconv>
#include <limits>
#include <stddef.h>
#include <string.h>
#include <system_error>

namespace {

// One row of the table. The offset counts bytes from the start of HudSettings, and the kind
// decides how many bytes get and set copy there: one int32_t, one double, or the three int32_t of
// a HudColour.
struct FieldEntry {
    std::string name;
    size_t offset;
    HudFieldType kind;
};

// names repeats the entry names in the same order so that hudFieldNames can return a reference to
// a ready vector; FieldBuilder::add fills both together.
struct FieldTable {
    std::vector<FieldEntry> entries;
    std::vector<std::string> names;
};

// Spells an array element the way users type it: "radarScan" and 7 give "radarScan[7]".
std::string indexed(const char *name, int i)
{
    return std::string(name) + "[" + std::to_string(i) + "]";
}

// Appends rows to a table under construction. The typed methods differ only in the kind they pass
// to add, and the plural ones call them once per array element.
struct FieldBuilder {
    FieldTable *table;
    const HudSettings *base;

    void add(std::string name, const void *field, HudFieldType kind)
    {
        // The field must lie inside *base, because its distance from there is reused later on
        // other HudSettings objects. A HudBox is four int32_t, so box[1].w comes out 16 bytes
        // after box[0].w.
        size_t offset = static_cast<size_t>(static_cast<const char *>(field) -
                                            reinterpret_cast<const char *>(base));
        // The copy has to be made before the next line moves name away.
        table->names.push_back(name);
        table->entries.push_back({std::move(name), offset, kind});
    }
    // f must bind to the field itself. An argument of another arithmetic type would be converted
    // into a temporary, and the offset computed from its address would be meaningless.
    void integer(std::string name, const int32_t &f)
    {
        add(std::move(name), &f, HUD_FIELD_INTEGER);
    }
    void real(std::string name, const double &f) { add(std::move(name), &f, HUD_FIELD_DOUBLE); }
    void colour(std::string name, const HudColour &f)
    {
        add(std::move(name), &f, HUD_FIELD_COLOUR);
    }

    void integers(const char *name, const int32_t *array, int n)
    {
        for (int i = 0; i < n; ++i)
            integer(indexed(name, i), array[i]);
    }
    void reals(const char *name, const double *array, int n)
    {
        for (int i = 0; i < n; ++i)
            real(indexed(name, i), array[i]);
    }
    void colours(const char *name, const HudColour *array, int n)
    {
        for (int i = 0; i < n; ++i)
            colour(indexed(name, i), array[i]);
    }
    /* Element i of a record array, member by member: "box[1].w". */
    void members(const char *name, int i, const char *const *member, const int32_t *const *field,
                 int count)
    {
        // member and field are matched by position, and count must not exceed the length of
        // either. For "box", i = 1 and k = 3 the name is "box[1].w" and the address that of
        // box[1].w.
        for (int k = 0; k < count; ++k)
            integer(indexed(name, i) + "." + member[k], *field[k]);
    }
};

// Registers the fields by hand in declaration order. A field added to HudSettings stays unknown to
// show and set until it gets a line here.
FieldTable buildFields()
{
    static HudSettings probe; /* only its addresses are used */
    FieldTable table;
    FieldBuilder b = {&table, &probe};
    const HudSettings &s = probe;

    // Each list must keep the order of the address arrays built further down, or a name would
    // reach its neighbour's value; note that h comes before w. boxMembers serves the crosses too,
    // since they are also HudBox records.
    static const char *const boxMembers[] = {"x", "y", "h", "w"};
    static const char *const lineMembers[] = {"startX", "startY", "endX", "endY"};
    static const char *const circleMembers[] = {"x", "y", "r", "spare"};
    static const char *const tboxMembers[] = {"x", "y", "h", "w", "t"};
    static const char *const blinkerMembers[] = {"x", "y", "s", "rate"};
    static const char *const meterMembers[] = {"x", "y", "length", "thickness", "direction"};

    b.integer("leadValue", s.leadValue);
    b.integer("pixelExpand", s.pixelExpand);
    b.integer("digitSize", s.digitSize);
    b.integer("hudToAlpha", s.hudToAlpha);
    b.integer("baseSize", s.baseSize);

    b.integers("boxOn", s.boxOn, HUD_ITEMS);
    for (int i = 0; i < HUD_ITEMS; ++i) {
        const int32_t *f[] = {&s.box[i].x, &s.box[i].y, &s.box[i].h, &s.box[i].w};
        b.members("box", i, boxMembers, f, 4);
    }
    b.colour("boxRgb", s.boxRgb);
    b.integers("lineOn", s.lineOn, HUD_ITEMS);
    for (int i = 0; i < HUD_ITEMS; ++i) {
        const int32_t *f[] = {&s.line[i].startX, &s.line[i].startY, &s.line[i].endX,
                              &s.line[i].endY};
        b.members("line", i, lineMembers, f, 4);
    }
    b.colour("lineRgb", s.lineRgb);
    b.integers("circleOn", s.circleOn, HUD_ITEMS);
    for (int i = 0; i < HUD_ITEMS; ++i) {
        const int32_t *f[] = {&s.circle[i].x, &s.circle[i].y, &s.circle[i].r,
                              &s.circle[i].spare};
        b.members("circle", i, circleMembers, f, 4);
    }
    b.colour("circleRgb", s.circleRgb);
    b.integers("crossOn", s.crossOn, HUD_ITEMS);
    for (int i = 0; i < HUD_ITEMS; ++i) {
        const int32_t *f[] = {&s.cross[i].x, &s.cross[i].y, &s.cross[i].h, &s.cross[i].w};
        b.members("cross", i, boxMembers, f, 4);
    }
    b.colour("crossRgb", s.crossRgb);
    b.integers("tboxOn", s.tboxOn, HUD_ITEMS);
    for (int i = 0; i < HUD_ITEMS; ++i) {
        const int32_t *f[] = {&s.tbox[i].x, &s.tbox[i].y, &s.tbox[i].h, &s.tbox[i].w,
                              &s.tbox[i].t};
        b.members("tbox", i, tboxMembers, f, 5);
    }
    b.colour("tboxRgb", s.tboxRgb);

    b.integers("blinkerOn", s.blinkerOn, HUD_ITEMS);
    for (int i = 0; i < HUD_ITEMS; ++i) {
        const int32_t *f[] = {&s.blinker[i].x, &s.blinker[i].y, &s.blinker[i].s,
                              &s.blinker[i].rate};
        b.members("blinker", i, blinkerMembers, f, 4);
    }
    b.colours("blinkerRgb", s.blinkerRgb, HUD_ITEMS);
    b.integers("blinkPhase", s.blinkPhase, HUD_ITEMS);
    b.integer("radarOn", s.radarOn);
    b.integer("radarCx", s.radarCx);
    b.integer("radarCy", s.radarCy);
    b.integer("radarR", s.radarR);
    b.integer("radarSa", s.radarSa);
    b.integer("radarTl", s.radarTl);
    b.colour("radarRgb", s.radarRgb);
    b.integer("radarAxis", s.radarAxis);
    b.integer("radarDot", s.radarDot);
    b.real("radarRange", s.radarRange);
    // ItemId arrays go through the integer path, which compiles only while ItemId is the same type
    // as int32_t.
    b.integers("radarScan", s.radarScan, HUD_SCANS);
    b.integers("meterOn", s.meterOn, HUD_METERS);
    for (int m = 0; m < HUD_METERS; ++m) {
        const int32_t *f[] = {&s.meter[m].x, &s.meter[m].y, &s.meter[m].length,
                              &s.meter[m].thickness, &s.meter[m].direction};
        b.members("meter", m, meterMembers, f, 5);
    }
    b.colours("meterRgb", s.meterRgb, HUD_METERS);
    b.integers("meterItem", s.meterItem, HUD_METERS);
    b.integers("meterAxis", s.meterAxis, HUD_METERS);
    b.reals("meterDivide", s.meterDivide, HUD_METERS);
    b.integers("coordOn", s.coordOn, HUD_COORDS);
    b.integers("coordX", s.coordX, HUD_COORDS);
    b.integers("coordY", s.coordY, HUD_COORDS);
    b.integer("coordDigits", s.coordDigits);
    b.integer("coordItem", s.coordItem);
    b.colour("coordRgb", s.coordRgb);
    b.real("coordDivide", s.coordDivide);

    b.integer("horizonItem", s.horizonItem);
    b.integer("horizonType", s.horizonType);
    b.integer("horizonHeight", s.horizonHeight);
    b.integer("horizonWidth", s.horizonWidth);
    return table;
}

// The table is built on the first call and shared from then on. Initialisation of a function-local
// static runs once, even when several threads make the first call together.
const FieldTable &fields()
{
    static const FieldTable table = buildFields();
    return table;
}

/* A field found by name: a whole entry, or one component of a colour
 * ("lineRgb.green"), which is then an integer of its own. */
struct FieldRef {
    size_t offset;
    HudFieldType kind;
};

// Looks for a whole entry first and only then for a colour component. Names such as "box[1].w"
// contain a dot as well, but the first pass settles them before any splitting. *ref is written
// only on success.
bool findField(std::string_view name, FieldRef *ref)
{
    static const char *const components[] = {"red", "green", "blue"};
    for (const FieldEntry &e : fields().entries) {
        if (e.name == name) {
            *ref = {e.offset, e.kind};
            return true;
        }
    }
    // Splitting at the last dot turns "blinkerRgb[3].blue" into "blinkerRgb[3]" and "blue".
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    std::string_view whole = name.substr(0, dot), component = name.substr(dot + 1);
    for (const FieldEntry &e : fields().entries) {
        // The kind test keeps a plain field from having components, so "leadValue.red" is unknown.
        if (e.kind != HUD_FIELD_COLOUR || e.name != whole)
            continue;
        for (int k = 0; k < 3; ++k) {
            // components follows the member order of HudColour, so k is also the number of int32_t
            // to step over: green has k = 1 and lies 4 bytes past the start of the triple.
            if (component == components[k]) {
                *ref = {e.offset + static_cast<size_t>(k) * sizeof(int32_t), HUD_FIELD_INTEGER};
                return true;
            }
        }
    }
    return false;
}

std::string integerText(int32_t v) { return std::to_string(v); }

std::string doubleText(double v)
{
    char text[64];
    // The shortest form of a double needs at most 24 characters, so the buffer cannot run out and
    // r.ec needs no test. to_chars writes no terminating zero; r.ptr marks the end.
    std::to_chars_result r = std::to_chars(text, text + sizeof text, v); /* shortest exact */
    return std::string(text, r.ptr);
}

// Compares directly instead of calling isdigit, so neither the locale nor a negative char value
// matters.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

/* Decimal, optional sign, the whole text, in the 32-bit range. */
bool parseInteger(std::string_view text, int32_t *value)
{
    // from_chars takes a leading minus but no plus, so the plus is removed here.
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
        if (text.empty() || !isDigit(text[0]))
            return false; /* from_chars would take "+-5" */
    }
    std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), *value);
    // The end test refuses trailing characters: for "4x" from_chars succeeds and stops at the x.
    // *value then already holds 4, so a caller must not use it after false. 2147483648 fails
    // through r.ec instead.
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

/* "inf" with an optional sign, or sign, digits with at most one point and an
 * optional exponent; no nan, no hexadecimal, nothing beyond the range. */
bool parseDouble(std::string_view text, double *value, bool *outOfRange)
{
    *outOfRange = false;
    bool negative = false;
    // The sign is taken off here and applied to the result at the end, because from_chars would
    // refuse a plus.
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Only this lower-case spelling counts. "INF" and "infinity" go on to the digit scan and fail
    // there for want of a digit.
    if (text == "inf") {
        *value = negative ? -std::numeric_limits<double>::infinity()
                          : std::numeric_limits<double>::infinity();
        return true;
    }
    // This scan settles the accepted grammar before from_chars sees the text, since from_chars on
    // its own would also take nan and other spellings of infinity.
    size_t p = 0, digits = 0;
    bool point = false;
    for (; p < text.size(); ++p) {
        if (isDigit(text[p]))
            ++digits;
        else if (text[p] == '.' && !point)
            point = true;
        else
            break;
    }
    // One digit on either side of the point is enough: ".5" and "5." pass, while "." and an empty
    // text do not.
    if (digits == 0)
        return false;
    if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
        // q runs ahead of p, which moves on only when the exponent has at least one digit; "1e"
        // and "1e+" are refused.
        size_t q = p + 1;
        if (q < text.size() && (text[q] == '+' || text[q] == '-'))
            ++q;
        size_t expStart = q;
        while (q < text.size() && isDigit(text[q]))
            ++q;
        if (q == expStart)
            return false;
        p = q;
    }
    if (p != text.size())
        return false;
    double result = 0.0;
    std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), result,
                                               std::chars_format::general);
    // Text such as "1e999" is well formed but has no finite double. The flag lets hudSetField give
    // a different message for it.
    if (r.ec == std::errc::result_out_of_range) {
        *outOfRange = true;
        return false;
    }
    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        return false;
    *value = negative ? -result : result;
    return true;
}

bool parseColour(std::string_view text, HudColour *c)
{
    // Collected locally so that *c stays as it was when a later part fails.
    int32_t part[3];
    for (int k = 0; k < 3; ++k) {
        size_t comma = text.find(',');
        bool last = k == 2;
        // A comma must follow the first two parts and must not follow the third: "1,2" fails at k
        // = 1 and "1,2,3,4" at k = 2.
        if (last != (comma == std::string_view::npos))
            return false;
        // For the last part comma is npos, and substr then takes the rest of the text.
        if (!parseInteger(text.substr(0, comma), &part[k]))
            return false;
        if (!last)
            text.remove_prefix(comma + 1);
    }
    *c = {part[0], part[1], part[2]};
    return true;
}

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

} // namespace

const std::vector<std::string> &hudFieldNames() { return fields().names; }

// Compares whole entries only, so "lineRgb.red", which hudGetField accepts, is unknown here.
bool hudFieldType(std::string_view name, HudFieldType *type)
{
    for (const FieldEntry &e : fields().entries) {
        if (e.name == name) {
            *type = e.kind;
            return true;
        }
    }
    return false;
}

bool hudGetField(const HudSettings &settings, std::string_view name, std::string *value)
{
    FieldRef ref;
    if (!findField(name, &ref))
        return false;
    // The offset stands in for a typed member access. memcpy then moves the bytes into a local of
    // the right type, which avoids reading through a cast pointer.
    const char *field = reinterpret_cast<const char *>(&settings) + ref.offset;
    switch (ref.kind) {
    case HUD_FIELD_INTEGER: {
        int32_t v;
        memcpy(&v, field, sizeof v);
        *value = integerText(v);
        break;
    }
    case HUD_FIELD_DOUBLE: {
        double v;
        memcpy(&v, field, sizeof v);
        *value = doubleText(v);
        break;
    }
    case HUD_FIELD_COLOUR: {
        HudColour c;
        memcpy(&c, field, sizeof c);
        *value = integerText(c.red) + "," + integerText(c.green) + "," + integerText(c.blue);
        break;
    }
    }
    return true;
}

bool hudSetField(HudSettings &settings, std::string_view assignment, std::string *error)
{
    // The first '=' separates name and value; a further one ends up in the value, where all three
    // parsers refuse it.
    size_t equals = assignment.find('=');
    if (equals == std::string_view::npos) {
        *error = quoted(assignment) + " is not name=value";
        return false;
    }
    std::string_view name = assignment.substr(0, equals);
    std::string_view text = assignment.substr(equals + 1);
    FieldRef ref;
    if (!findField(name, &ref)) {
        *error = "unknown field " + quoted(name);
        return false;
    }
    char *field = reinterpret_cast<char *>(&settings) + ref.offset;
    std::string prefix = std::string(name) + ": " + quoted(text);
    switch (ref.kind) {
    // Also handles a single colour component, which findField reports as an integer, so the other
    // two components keep their values.
    case HUD_FIELD_INTEGER: {
        // As in the other cases, the text is parsed into a local and copied only on success; that
        // is what leaves the record unchanged after an error.
        int32_t v;
        if (!parseInteger(text, &v)) {
            *error = prefix + " is not a 32-bit integer";
            return false;
        }
        memcpy(field, &v, sizeof v);
        break;
    }
    case HUD_FIELD_DOUBLE: {
        double v;
        bool outOfRange;
        if (!parseDouble(text, &v, &outOfRange)) {
            *error = prefix + (outOfRange ? " is beyond the range of a double (inf is allowed)"
                                          : " is not a decimal number or inf");
            return false;
        }
        memcpy(field, &v, sizeof v);
        break;
    }
    case HUD_FIELD_COLOUR: {
        HudColour c;
        if (!parseColour(text, &c)) {
            *error = prefix + " is not R,G,B (three 32-bit integers)";
            return false;
        }
        memcpy(field, &c, sizeof c);
        break;
    }
    }
    return true;
}

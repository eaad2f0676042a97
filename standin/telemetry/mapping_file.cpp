/*
 * Reads a TOML mapping into a Mapping that owns its strings, and lists the variable names its
 * expressions mention. The text is parsed as a whole, then the top-level keys are checked, and
 * source, constants, derived values and items are read in turn into the same Mapping. Expressions
 * are not evaluated or checked against columns here: they are stored as text with their place in
 * the file, so that later messages can point at them. The first mistake found ends the reading
 * with a HostError.
 */
#include "standin/telemetry/mapping_file.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "standin/core/host_error.h"
#include "standin/core/quote.h"
#include "standin/core/suggest.h"
#include "standin/files/atomic_file.h"

namespace standin {

namespace {

// Holds a view of the text, which must stay valid until read() returns, and its own copy of the
// file name. The TOML tree lives inside read(), so whatever goes into the Mapping is copied out of
// it.
class MappingReader {
public:
    MappingReader(std::string_view text, std::string file) : text_(text), file_(std::move(file)) {}

    Mapping read()
    {
        toml::table root;
        try {
            root = toml::parse(text_, file_);
        } catch (const toml::parse_error &e) {
            // Rethrown as a HostError so that a syntax error has the same file, line and column
            // form as the errors found by the checks below.
            throw HostError(placed(file_, placeOf(e.source()), std::string(e.description())));
        }
        Mapping m;
        m.file = file_;
        // Checked before the sections are read, so a misspelt section name is reported instead of
        // being quietly left out.
        only(root, {"source", "constants", "computed", "rates", "item"}, "");
        if (const toml::table *source = table(root, "source"))
            readSource(*source, m);
        if (const toml::table *constants = table(root, "constants"))
            for (const auto &[key, node] : *constants) {
                const auto value = node.value<double>();
                // TOML allows inf and nan as floats, so being a number is not enough; they are
                // refused here.
                if (!value || !std::isfinite(*value))
                    fail(node, "constant " + quote(std::string(key.str())) + " must be a number");
                m.constants.emplace_back(std::string(key.str()), *value);
            }
        // Both tables go into one list, with the rate flag set for names from [rates]. The flag is
        // taken from the first letter of the table name, so another table added to this loop must
        // not begin with r unless it holds rates.
        for (const char *name : {"computed", "rates"})
            if (const toml::table *t = table(root, name))
                for (const auto &[key, node] : *t)
                    m.derived.push_back({std::string(key.str()),
                                         expression(node, std::string(name) + "." +
                                                              std::string(key.str())),
                                         name[0] == 'r'});
        // toml++ keeps a table's keys sorted; each may use those written before it
        std::stable_sort(m.derived.begin(), m.derived.end(), [](const auto &a, const auto &b) {
            const TextPlace &p = a.expression.place, &q = b.expression.place;
            return p.line != q.line ? p.line < q.line : p.column < q.column;
        });
        readItems(root, m);
        return m;
    }

private:
    static TextPlace placeOf(const toml::source_region &region)
    {
        return {region.begin.line, region.begin.column};
    }

    [[noreturn]] void fail(const toml::node &node, const std::string &what) const
    {
        throw HostError(placed(file_, placeOf(node.source()), what));
    }

    // Gives null for a missing table, which callers take as an optional section, and fails when
    // the key exists with another type. The pointer belongs to the parsed tree and ends with it.
    const toml::table *table(const toml::table &parent, const char *key) const
    {
        const toml::node *node = parent.get(key);
        if (!node)
            return nullptr;
        if (!node->is_table())
            fail(*node, std::string(key) + " must be a table ([" + key + "])");
        return node->as_table();
    }

    // Unknown keys are mistakes, answered with the nearest known one.
    void only(const toml::table &t, const std::vector<std::string> &known,
              const std::string &where) const
    {
        for (const auto &[key, node] : t) {
            const std::string name(key.str());
            if (std::find(known.begin(), known.end(), name) != known.end())
                continue;
            // The message offers the near match if there is one, else the full list, joined as in
            // "id, type or name".
            const std::string near = didYouMean(name, known);
            std::string list;
            for (size_t k = 0; k < known.size(); ++k)
                list += (k == 0 ? "" : k + 1 == known.size() ? " or " : ", ") + known[k];
            throw HostError(placed(file_, placeOf(key.source()),
                                   "unknown key " + quote(name) + (where.empty() ? "" : " in " + where) +
                                       " (" + (near.empty() ? list : near) + ")"));
        }
    }

    // Takes strings and does not turn a number into text, so an unquoted id = 7 under [source] is
    // an error.
    std::string text(const toml::node &node, const std::string &what) const
    {
        const auto value = node.value<std::string>();
        if (!value || node.is_number())
            fail(node, what + " must be a string");
        return *value;
    }

    double number(const toml::node &node, const std::string &what) const
    {
        const auto value = node.value<double>();
        if (!value || !std::isfinite(*value))
            fail(node, what + " must be a number");
        return *value;
    }

    // A string is an expression; a number a constant one. The place is
    // the first character inside the quotes.
    MappedExpression expression(const toml::node &node, const std::string &what) const
    {
        TextPlace place = placeOf(node.source());
        if (node.is_number()) {
            const double n = number(node, what);
            char buffer[40];
            // Seventeen significant digits are enough to get the same double back when the text is
            // read again, so a number survives being stored as an expression: 0.1 becomes
            // 0.10000000000000001.
            std::snprintf(buffer, sizeof buffer, "%.17g", n);
            return {buffer, place};
        }
        if (!node.is_string())
            fail(node, what + " must be an expression (a string) or a number");
        std::string s = *node.value<std::string>();
        // A string of spaces or tabs is refused here, where the key's name is still at hand for
        // the message.
        if (s.find_first_not_of(" \t") == std::string::npos)
            fail(node, what + " is empty");
        ++place.column; // past the opening quote
        return {std::move(s), place};
    }

    void readSource(const toml::table &source, Mapping &m) const
    {
        // This list and the chain of branches below must change together: a key missing from the
        // list is refused, and one listed without a branch would be accepted and have no effect.
        only(source, {"format", "time", "time_unit", "separator", "decimal_comma", "id", "latitude",
                      "longitude", "altitude", "origin", "gap", "smooth"},
             "[source]");
        CsvOptions &csv = m.source.csv;
        for (const auto &[key, node] : source) {
            const std::string k(key.str());
            if (k == "format")
                m.source.format = text(node, k);
            else if (k == "time")
                csv.timeColumn = text(node, k);
            else if (k == "id")
                csv.idColumn = text(node, k);
            else if (k == "latitude")
                m.latitude = text(node, k);
            else if (k == "longitude")
                m.longitude = text(node, k);
            else if (k == "altitude")
                m.altitude = text(node, k);
            else if (k == "time_unit") {
                const auto unit = timeUnitNamed(text(node, k));
                if (!unit)
                    fail(node, std::string("time_unit must be one of ") + kTimeUnitNames);
                csv.timeUnit = *unit;
            } else if (k == "separator") {
                const std::string s = text(node, k);
                // Each accepted separator is one character long, which is why taking s[0] below
                // loses nothing.
                if (s != "," && s != ";" && s != "\t" && s != "|")
                    fail(node, "separator must be \",\", \";\", \"|\" or \"\\t\"");
                csv.separator = s[0];
            } else if (k == "decimal_comma") {
                if (!node.is_boolean())
                    fail(node, "decimal_comma must be true or false");
                csv.decimalComma = *node.value<bool>();
            } else if (k == "gap" || k == "smooth") {
                const double seconds = number(node, k);
                // Zero is allowed for smooth but not for gap. Negative numbers are refused for
                // both, and number() has already refused nan and inf.
                if (!(seconds > 0) && !(k == "smooth" && seconds == 0))
                    fail(node, k + " must be a number of seconds above 0");
                (k == "gap" ? m.gap : m.smooth) = seconds;
            } else if (k == "origin") {
                const toml::array *a = node.as_array();
                if (!a || a->size() < 2 || a->size() > 3)
                    fail(node, "origin must be [latitude, longitude] or [latitude, longitude, altitude]");
                // The altitude starts at 0 and stays so when two numbers are given: [48, 11]
                // becomes 48, 11, 0.
                std::array<double, 3> o{0, 0, 0};
                for (size_t c = 0; c < a->size(); ++c)
                    o[c] = number(*a->get(c), "origin");
                if (std::abs(o[0]) > 90 || std::abs(o[1]) > 180)
                    fail(node, "origin's latitude must be within ±90 and its longitude within ±180");
                m.origin = o;
            }
        }
        // Waits until the loop is done because the two keys depend on each other, and toml++'s
        // sorted keys bring decimal_comma before separator. With both set to a comma, "1,5" could
        // be one number or two fields.
        if (csv.decimalComma && csv.separator == ',')
            fail(source, "decimal_comma needs another separator than \",\" (\";\" is usual)");
    }

    void readItems(const toml::table &root, Mapping &m) const
    {
        const toml::node *node = root.get("item");
        if (!node)
            throw HostError(file_ + ": no [[item]]: the mapping drives no scene item");
        const toml::array *items = node->as_array();
        // This check is what lets the loop below dereference as_table() without testing it for
        // null.
        if (!items || !items->is_array_of_tables())
            fail(*node, "item must be a list of tables ([[item]])");
        // Shared by the readItem calls of this loop, so that an id repeated anywhere in the file
        // is caught at its second use.
        std::set<ItemId> ids;
        for (const toml::node &entry : *items)
            m.items.push_back(readItem(*entry.as_table(), ids));
    }

    MappedItem readItem(const toml::table &t, std::set<ItemId> &ids) const
    {
        only(t, {"id", "type", "name", "vehicle", "every", "position", "rotation", "scale"},
             "[[item]]");
        MappedItem item;
        item.place = placeOf(t.source());
        const toml::node *id = t.get("id");
        if (!id)
            throw HostError(placed(file_, item.place, "an [[item]] without an id"));
        const auto value = id->value<int64_t>();
        // The is_integer test is needed because value() can also convert from other types, such as
        // a float with a whole value. The range test keeps the cast below from changing the
        // number.
        if (!id->is_integer() || !value || *value == 0 || *value < INT32_MIN || *value > INT32_MAX)
            fail(*id, "id must be a nonzero 32-bit integer");
        item.id = static_cast<ItemId>(*value);
        // insert() reports false in second when the id was there already, so one call both tests
        // and records it.
        if (!ids.insert(item.id).second)
            fail(*id, "id " + std::to_string(item.id) + " is already another item's");
        if (const toml::node *type = t.get("type")) {
            const std::string name = text(*type, "type");
            if (name == "object")
                item.type = ItemType::Object;
            else if (name == "camera")
                item.type = ItemType::Camera;
            else if (name == "light")
                item.type = ItemType::Light;
            else
                fail(*type, "unknown type " + quote(name) + " (object, light or camera)");
        }
        if (const toml::node *name = t.get("name"))
            item.name = text(*name, "name");
        if (const toml::node *vehicle = t.get("vehicle"))
            item.vehicle = text(*vehicle, "vehicle");
        if (const toml::node *every = t.get("every")) {
            if (!every->is_boolean())
                fail(*every, "every must be true or false");
            item.every = *every->value<bool>();
        }
        const char *channels[] = {"position", "rotation", "scale"};
        for (size_t c = 0; c < 3; ++c) {
            const toml::node *node = t.get(channels[c]);
            if (!node)
                continue;
            // A channel is given whole or not at all: with the key left out its three entries stay
            // empty, and with it present all three must be expressions or numbers.
            const toml::array *a = node->as_array();
            if (!a || a->size() != 3)
                fail(*node, std::string(channels[c]) + " must be three expressions [x, y, z]" +
                                (c == 1 ? " (heading, pitch, bank)" : ""));
            // The nine channels lie in a row, three to a group. The bank, c = 1 and k = 2, goes to
            // 1 * 3 + 2 = 5, and scale's y to 2 * 3 + 1 = 7.
            for (size_t k = 0; k < 3; ++k)
                item.channels[c * 3 + k] =
                    expression(*a->get(k), std::string(channels[c]) + "[" + std::to_string(k) + "]");
        }
        return item;
    }

    std::string_view text_;
    std::string file_;
};

} // namespace

// Scans the characters without parsing the expression, so a function's name is returned along with
// the variables. A name repeated in the text appears once.
std::set<std::string> namesIn(const MappedExpression &expression)
{
    std::set<std::string> names;
    const std::string &t = expression.text;
    for (size_t k = 0; k < t.size();) {
        const auto nameChar = [&](size_t at) {
            return std::isalnum(static_cast<unsigned char>(t[at])) || t[at] == '_';
        };
        if (!nameChar(k)) {
            ++k;
            continue;
        }
        const size_t from = k;
        // Points are taken into the word, so "gps.speed" is one name and "2.5" is one word.
        // Numbers have to be consumed whole as well: if "1e3" were left after its first digit,
        // "e3" would look like a name.
        while (k < t.size() && (nameChar(k) || t[k] == '.'))
            ++k;
        // A word that starts with a digit is a number and is dropped: "2.5 * v" gives just v.
        if (!std::isdigit(static_cast<unsigned char>(t[from])))
            names.insert(t.substr(from, k - from));
    }
    return names;
}

// The names come as written, so constants and derived names are among them if an expression uses
// them. A derived value's own name is not added merely because it is defined.
std::set<std::string> namesUsed(const Mapping &mapping, bool derived)
{
    std::set<std::string> names;
    for (const MappedItem &item : mapping.items)
        for (const std::optional<MappedExpression> &e : item.channels)
            if (e)
                names.merge(namesIn(*e));
    if (derived)
        for (const Mapping::Derived &d : mapping.derived)
            names.merge(namesIn(d.expression));
    return names;
}

Mapping parseMappingText(std::string_view text, const std::string &file)
{
    return MappingReader(text, file).read();
}

Mapping readMappingFile(const std::filesystem::path &path)
{
    // 2 to the power of 20, that is 1048576 bytes, passed on as the size limit for reading the
    // file.
    constexpr size_t kMostBytes = size_t{1} << 20;
    return parseMappingText(readWholeFile(path, "mapping file", kMostBytes), path.string());
}

} // namespace standin

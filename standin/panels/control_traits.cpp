/*
 * Translates between typed words and the values of panel controls through one table, with a row
 * per control class holding a reader and a shower function. A caller finds a row by class or by
 * name, then calls through it. Readers take the words of one value, set the control and return an
 * empty string, or return a phrase naming what was expected and leave the control as it was.
 * Showers turn the current value back into text, adding an item's or object's name where one
 * matches. The table is constant, so lookups share no changing state.
 */
#include "standin/panels/control_traits.h"

#include <array>
#include <charconv>
#include <optional>

#include "host/lw_panels.h"
#include "standin/core/quote.h"
#include "standin/core/typed_text.h"
#include "standin/panels/panel_services.h"

namespace standin {

namespace {

using Words = std::vector<ValueWord>;

// Null for no words as well as for several, so callers treat both as a wrong value. The pointer
// refers into the caller's vector and lasts no longer than it.
const ValueWord *single(const Words &words)
{
    return words.size() == 1 ? &words[0] : nullptr;
}

std::string readNumber(PanelControl &c, const Words &words, const FileNameMap &)
{
    const ValueWord *v = single(words);
    std::optional<int32_t> number = v ? readInteger(v->text) : std::nullopt;
    if (!number)
        return "a 32-bit integer";
    c.setInt(*number);
    return "";
}

std::string readFloat(PanelControl &c, const Words &words, const FileNameMap &)
{
    const ValueWord *v = single(words);
    std::optional<double> d = v ? readDecimal(v->text) : std::nullopt;
    if (!d)
        return "a finite decimal number";
    c.setFloat(*d);
    return "";
}

// R G B as three words or R,G,B as one.
std::string readColour(PanelControl &c, const Words &words, const FileNameMap &)
{
    std::vector<std::string_view> parts;
    if (words.size() == 3) {
        for (const auto &v : words)
            parts.push_back(v.text);
    } else if (words.size() == 1) {
        std::string_view t = words[0].text;
        // Each pass takes the text before a comma and drops it with the comma: "1,2,3" yields "1"
        // and "2" here, and the remaining "3" is added after the loop. "1,2,3,4" yields four parts
        // and is refused below.
        for (std::size_t comma; (comma = t.find(',')) != std::string_view::npos;
             t.remove_prefix(comma + 1))
            parts.push_back(t.substr(0, comma));
        parts.push_back(t);
    }
    const std::string expected = "a colour (R G B or R,G,B)";
    if (parts.size() != 3)
        return expected;
    // All three parts are parsed before the control is touched, so a bad third number cannot leave
    // a half-changed colour. No range is checked here.
    std::array<int32_t, 3> rgb{};
    for (std::size_t k = 0; k < 3; ++k) {
        std::optional<int32_t> number = readInteger(parts[k]);
        if (!number)
            return expected;
        rgb[k] = *number;
    }
    c.setTriple(rgb);
    return "";
}

std::string readSwitch(PanelControl &c, const Words &words, const FileNameMap &)
{
    const ValueWord *v = single(words);
    if (!v)
        return "on or off";
    static const std::pair<std::string_view, int32_t> named[] = {
        {"on", 1}, {"off", 0}, {"true", 1}, {"false", 0}, {"yes", 1}, {"no", 0}};
    // Only unquoted words count, and the match is case-sensitive. A quoted "on" skips the integer
    // attempt too and ends in the error phrase.
    for (const auto &[word, state] : named)
        if (!v->quoted && v->text == word) {
            c.setInt(state);
            return "";
        }
    std::optional<int32_t> number = v->quoted ? std::nullopt : readInteger(v->text);
    if (!number)
        return "on, off or an integer";
    // The integer is stored as typed, not reduced to 0 or 1.
    c.setInt(*number);
    return "";
}

// An index, also one outside the items (the module must cope), or an
// item's quoted text, exactly or without its outer blanks.
std::string readItem(PanelControl &c, const Words &words, const FileNameMap &)
{
    const ValueWord *v = single(words);
    if (!v)
        return "an item";
    if (!v->quoted) {
        std::optional<int32_t> number = readInteger(v->text);
        if (!number)
            return "an item index or a quoted item text";
        c.setInt(*number);
        return "";
    }
    auto items = c.items();
    // Two passes, so an exact match anywhere beats a loose one earlier in the list: with items "
    // A" and "A", the quoted text "A" picks index 1, not 0. Among equal items the first wins.
    for (bool loose : {false, true})
        for (std::size_t k = 0; k < items.size(); ++k)
            if (loose ? withoutSpacesAround(items[k]) == withoutSpacesAround(v->text) : items[k] == v->text) {
                c.setInt(static_cast<int32_t>(k));
                return "";
            }
    std::string list;
    for (const auto &item : items)
        list += (list.empty() ? "" : ", ") + quote(item);
    return "one of its items (" + list + ")";
}

// An object's quoted name, its id, or none (0).
std::string readObject(PanelControl &c, const Words &words, const FileNameMap &)
{
    const ValueWord *v = single(words);
    if (!v)
        return "an object";
    if (!v->quoted && v->text == "none") {
        c.setInt(0);
        return "";
    }
    // Quoted text is compared with names only and unquoted text with ids only, so an object named
    // "12" needs quotes. Text that is no integer gives an empty optional, which equals no id. Of
    // objects sharing a name, the first listed is taken.
    for (const auto &o : c.objects())
        if (v->quoted ? o.name == v->text : readInteger(v->text) == o.id) {
            c.setInt(o.id);
            return "";
        }
    // Zero means no object, so it is accepted although the list need not contain it.
    if (!v->quoted && readInteger(v->text) == 0) {
        c.setInt(0);
        return "";
    }
    std::string list;
    for (const auto &o : c.objects())
        list += (list.empty() ? "" : ", ") + quote(o.name) + " " + std::to_string(o.id);
    return "an object it lists (" + (list.empty() ? std::string("none") : list) + ")";
}

// "" is a cancelled picker and goes through unmapped.
std::string readFileName(PanelControl &c, const Words &words, const FileNameMap &map)
{
    const ValueWord *v = single(words);
    if (!v)
        return "a file name";
    c.setText(map && !v->text.empty() ? map(v->text) : v->text);
    return "";
}

std::string showInteger(const PanelControl &c)
{
    return std::to_string(c.intValue());
}

std::string showFloat(const PanelControl &c)
{
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // at most 24 characters, so the buffer cannot run out. It adds no terminator, hence the string
    // is built from the end pointer.
    char text[64];
    auto r = std::to_chars(text, text + sizeof text, c.floatValue());
    return std::string(text, r.ptr);
}

std::string showColour(const PanelControl &c)
{
    return std::to_string(c.triple()[0]) + " " + std::to_string(c.triple()[1]) + " " +
           std::to_string(c.triple()[2]);
}

std::string showItem(const PanelControl &c)
{
    auto items = c.items();
    int32_t v = c.intValue();
    std::string out = std::to_string(v);
    // The index may lie outside the items, since readItem accepts such numbers; with three items,
    // 5 shows as "5 (no such item)".
    if (v >= 0 && static_cast<std::size_t>(v) < items.size())
        return out + " " + quote(items[static_cast<std::size_t>(v)]);
    return out + " (no such item)";
}

std::string showObject(const PanelControl &c)
{
    int32_t v = c.intValue();
    std::string out = std::to_string(v);
    if (v == 0)
        return out + " (none)";
    for (const auto &o : c.objects())
        if (o.id == v)
            return out + " " + quote(o.name);
    return out + " (no such object)";
}

std::string showFileName(const PanelControl &c)
{
    return quote(c.text());
}

using K = ControlClass;

// Entries are positional and must keep this column order. Where the two value types differ, the
// second is VALUE_INTEGER, in line with readers that store through setInt.
const std::vector<ControlTraits> rows = {
    {K::FileButton, "FileButtonControl", VALUE_STRING, VALUE_STRING, "file", "file", readFileName,
     showFileName},
    {K::Number, "NumControl", VALUE_INTEGER, VALUE_INTEGER, "integer", "set", readNumber, showInteger},
    {K::Float, "FloatControl", VALUE_FLOAT, VALUE_FLOAT, "decimal", "set", readFloat, showFloat},
    {K::MiniRgb, "MiniRGBControl", VALUE_INT_TRIPLE, VALUE_INT_TRIPLE, "colour", "set", readColour,
     showColour},
    {K::BoolButton, "BoolButtonControl", VALUE_BOOLEAN, VALUE_INTEGER, "switch", "set", readSwitch,
     showInteger},
    {K::Choice, "ChoiceControl", VALUE_CHOICE, VALUE_INTEGER, "choice", "choose", readItem, showItem},
    {K::Popup, "PopupControl", VALUE_CHOICE, VALUE_INTEGER, "popup", "choose", readItem, showItem},
    {K::ItemList, "LWListControl", VALUE_SCENE_ITEM, VALUE_INTEGER, "object", "set", readObject,
     showObject},
};

} // namespace

const std::vector<ControlTraits> &allControlTraits()
{
    return rows;
}

const ControlTraits &traitsOf(ControlClass kind)
{
    for (const ControlTraits &t : rows)
        if (t.kind == kind)
            return t;
    return rows.front(); // every class has a row
}

// The name must match exactly, and an unknown one gives null, which the caller has to check. A
// found pointer stays valid because the table never changes.
const ControlTraits *traitsNamed(std::string_view name)
{
    for (const ControlTraits &t : rows)
        if (t.name == name)
            return &t;
    return nullptr;
}

} // namespace standin

/*
 * Joins the hand-written explanations with the defaults of the settings record, as plain text or
 * Markdown. explainField() looks up one name, fills in its item number and wraps the result;
 * designDocument() copies a template and puts a table for each family at the marker line. Both
 * take the default from a freshly initialised record through defaultOf(), so no default is written
 * by hand.
 */
#include "standin/reference/design_reference.h"

#include <optional>

#include "shell/hud_settings.h"
#include "shell/hud_settings_fields.h"
#include "standin/reference/field_reference.h"

namespace standin::reference {

namespace {

std::string defaultOf(std::string_view key)
{
    HudSettings defaults;
    hudSettingsDefaults(&defaults);
    std::string name(key), value;
    // The record knows only real elements, so "box[i].w" is read as "box[0].w", and element 0
    // speaks for its whole array.
    for (size_t at = name.find("[i]"); at != std::string::npos; at = name.find("[i]"))
        name.replace(at, 3, "[0]");
    hudGetField(defaults, name, &value);
    return value;
}

// Words wrapped to `width` columns, each line after `indent`.
std::string wrapped(std::string_view text, size_t indent, size_t width)
{
    std::string out, line;
    auto flush = [&] {
        out += std::string(indent, ' ') + line + "\n";
        line.clear();
    };
    size_t p = 0;
    while (p < text.size()) {
        size_t end = text.find(' ', p);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view word = text.substr(p, end - p);
        // The width includes the indent, and the 1 is the joining space: indent 4 and width 78
        // leave 74 bytes of text. A longer word gets a line of its own, uncut.
        if (!line.empty() && indent + line.size() + 1 + word.size() > width)
            flush();
        if (!line.empty())
            line += ' ';
        line += word;
        p = end + 1;
    }
    if (!line.empty())
        flush();
    return out;
}

std::string summary(const FoundExplanation &found)
{
    const FieldExplanation &f = *found.field;
    std::string s = std::string(found.family->title) + ", ";
    s += f.label.empty() ? "on no panel" : "\"" + forItem(f.label, found.index) + "\"";
    // "W :" is on every row: name the row by its switch ("Box 2").
    const FieldExplanation &row = found.family->fields.front();
    // A name without an index, or a family whose first field has none, gets no row name.
    if (&row != &f && !f.label.empty() && found.index >= 0 &&
        row.key.find("[i]") != std::string_view::npos)
        s += " of \"" + forItem(row.label, found.index) + "\"";
    s += "; " + std::string(f.kind);
    if (!f.unit.empty())
        s += ", " + std::string(f.unit);
    s += "; default " + defaultOf(f.key);
    return s;
}

std::string cell(std::string text)
{
    // The search resumes after the two characters just written; otherwise it would find the same
    // bar again and never end.
    for (size_t at = text.find('|'); at != std::string::npos; at = text.find('|', at + 2))
        text.replace(at, 1, "\\|");
    return text;
}

std::string familySection(const FieldFamily &family)
{
    std::string s = "### " + std::string(family.title) + "\n\n";
    s += "Panel: " + std::string(family.panel) + ". " + std::string(family.intro) + "\n\n";
    if (family.id != "global" && family.id != "phases")
        s += "![" + std::string(family.title) + "](pictures/" + std::string(family.id) +
             ".png)\n\n";
    s += "| field | panel label | type | default | unit | what it does |\n";
    s += "|---|---|---|---|---|---|\n";
    // One row stands for a whole array, so "{n}" stays in the label and text here, unlike in
    // explainField().
    for (const FieldExplanation &f : family.fields) {
        std::string label = f.label.empty() ? "—" : "`" + std::string(f.label) + "`";
        s += "| `" + std::string(f.key) + "` | " + cell(label) + " | " + std::string(f.kind) +
             " | " + defaultOf(f.key) + " | " + (f.unit.empty() ? "" : std::string(f.unit)) +
             " | " + cell(std::string(f.text)) + " |\n";
    }
    return s + "\n";
}

} // namespace

std::string explainField(std::string_view fieldName)
{
    std::optional<FoundExplanation> found = findExplanation(fieldName);
    if (!found)
        return "";
    return wrapped(summary(*found), 4, 78) +
           wrapped(forItem(found->field->text, found->index), 4, 78);
}

std::string designDocument(std::string_view documentTemplate)
{
    std::string out;
    size_t p = 0;
    while (p < documentTemplate.size()) {
        size_t end = documentTemplate.find('\n', p);
        if (end == std::string_view::npos)
            end = documentTemplate.size();
        std::string_view line = documentTemplate.substr(p, end - p);
        // The match is exact: a trailing space or carriage return makes the marker an ordinary
        // line, copied through.
        if (line == "@FAMILIES@") {
            for (const FieldFamily &family : families())
                out += familySection(family);
        } else {
            out += std::string(line) + "\n";
        }
        p = end + 1;
    }
    return out;
}

} // namespace standin::reference

// What every field of a design means, for people: the hand-written half of
// `hud show --explain` and of the design reference (docs/design.md).
//
// Fields are grouped into families as the settings panels group them. Each
// explanation is keyed by the field's name with its index written "[i]"
// ("box[i].w" stands for box[0].w to box[3].w); labels and texts may hold
// "{n}", the item's number as the panels count it (index + 1), and "{axis}",
// X, Y or Z for the read-outs. The field names, types and defaults come from
// the module's own field table, so only the words can be wrong.
#ifndef STANDIN_REFERENCE_FIELD_REFERENCE_H
#define STANDIN_REFERENCE_FIELD_REFERENCE_H

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace standin::reference {

struct FieldExplanation {
    std::string_view key;   // "box[i].w"
    std::string_view label; // the panel's label ("W :"), empty when no panel shows it
    std::string_view kind;  // switch, integer, choice, colour, item, divisor
    std::string_view unit;  // "base px", "frame px", "frames", ... or empty
    std::string_view text;  // what it does, unusual values included
};

struct FieldFamily {
    std::string_view id;    // "lines": also the name of its example design and picture
    std::string_view title; // "Lines"
    std::string_view panel; // where the panels show it
    std::string_view intro; // a paragraph on the family as a whole
    std::span<const FieldExplanation> fields;
};

// Every family, in the order the panels offer them.
std::span<const FieldFamily> families();

// "box[2].w" -> "box[i].w"; the index, if any, in *index.
std::string explanationKey(std::string_view fieldName, int *index = nullptr);

// A field's family and explanation, or nothing for a name no family lists.
struct FoundExplanation {
    const FieldFamily *family;
    const FieldExplanation *field;
    int index; // -1 for a field without an index
};
std::optional<FoundExplanation> findExplanation(std::string_view fieldName);

// Text with "{n}" and "{axis}" filled in for item `index` (left alone when
// index is -1).
std::string forItem(std::string_view text, int index);

} // namespace standin::reference

#endif

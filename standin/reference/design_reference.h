// The design reference put together: the module's field table (names,
// types, defaults) joined with the hand-written explanations of
// field_reference.h, as the text of `hud show --explain` and as the field
// tables of docs/design.md.
#ifndef STANDIN_REFERENCE_DESIGN_REFERENCE_H
#define STANDIN_REFERENCE_DESIGN_REFERENCE_H

#include <string>
#include <string_view>

namespace standin::reference {

// The lines `hud show --explain` prints under one field: its family, panel
// label, type, unit and default, then what it does, indented and wrapped.
// Empty for a name no family explains.
std::string explainField(std::string_view fieldName);

// The reference document: the template with each "@FAMILIES@" line replaced
// by one section per family (heading, picture, field table).
std::string designDocument(std::string_view documentTemplate);

} // namespace standin::reference

#endif

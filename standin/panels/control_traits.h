// What the host does with each control class, one row a class: the
// description the module must give, the record its value travels in, how
// the page edits it, how a script names and reads its value, and how a
// dump shows it. The panel services, the edit script, the studio's driver
// and its page all take these from here.
#ifndef STANDIN_PANELS_CONTROL_TRAITS_H
#define STANDIN_PANELS_CONTROL_TRAITS_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

class PanelControl;

enum class ControlClass { FileButton, Number, Float, MiniRgb, BoolButton, Choice, Popup, ItemList };

// One word of a value as a script wrote it.
struct ValueWord {
    std::string text;
    bool quoted = false;
};

// Typed file names go through this before a file button gets them.
using FileNameMap = std::function<std::string(const std::string &)>;

struct ControlTraits {
    ControlClass kind;
    std::string_view name;      // "NumControl", as the module names the class
    int32_t descType;           // the ControlDesc type the module describes it with
    int32_t valueRecord;        // the ControlValue type of its value (tag 4)
    std::string_view pageKind;  // the page's editor: integer, decimal, colour, switch,
                                // choice, popup, object, file
    std::string_view verb;      // the script's command that edits it
    // Sets the control from a script's words; "" when they were a value of
    // the class, else what they must be ("a 32-bit integer"), the control
    // unchanged.
    std::string (*read)(PanelControl &control, const std::vector<ValueWord> &words,
                        const FileNameMap &map);
    // The value as a dump shows it: `3`, `1.5`, `255 0 0`, `2 " 5x5 "`,
    // `7 "Plane"`, `0 (none)`, `"out.hud"`.
    std::string (*show)(const PanelControl &control);
};

const ControlTraits &traitsOf(ControlClass kind);
// The row of a class the module names; nullptr for a name no row has.
const ControlTraits *traitsNamed(std::string_view name);
const std::vector<ControlTraits> &allControlTraits();

} // namespace standin

#endif

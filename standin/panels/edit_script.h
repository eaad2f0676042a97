// The edit script: a small line language that plays the user on the panels
// the module opens, in order.
//
//   panel "Kelvra Head-Up-Display (v2.5)"   # the panel that must open next
//   set "Pixel Expand :" 2                  # edit a value
//   choose "Static Items :" " Boxes "       # pick a choice item (index or text)
//     panel "H.U.D Boxes"                   # ...which opens this sub-panel
//     set "Box 1" on
//     set "W :"#1 40                        # #N: the N-th control with that label
//     ok
//   file "Save HUD" out.hud                 # type a name into a file button
//   press "Load HUD"                        # operate a control as it stands
//   ok                                      # or cancel
//
// A line is one command; blank lines, indentation and `#` comments (after a
// blank or at the start) mean nothing. Labels are quoted exactly as the
// panel shows them, blanks included; `\"` and `\\` escape inside quotes.
// Editing a control that has an event handler (set, choose, file) raises
// the event, as the user's edit does, and any panel it opens is answered by
// the lines that follow.
//
// Values by control class: NumControl an integer; FloatControl a decimal
// number; MiniRGBControl `R G B` or `R,G,B`; BoolButtonControl on, off,
// true, false, yes, no or an integer; ChoiceControl and PopupControl an item
// index (any integer) or the item's text, quoted, exactly or without its
// outer blanks; LWListControl an object's quoted name, its id, or none;
// FileButtonControl a name (a word or quoted; "" is a cancelled picker).
//
// Anything that does not match the panels as they open stops the play with
// one message naming the script line, the panel and the control; from then
// on every panel is cancelled, so the module unwinds without further edits.
#ifndef STANDIN_PANELS_EDIT_SCRIPT_H
#define STANDIN_PANELS_EDIT_SCRIPT_H

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "standin/panels/panel_services.h"

namespace standin {

enum class ScriptVerb { Panel, Set, Choose, File, Press, Ok, Cancel };

using ScriptToken = ValueWord;

struct ScriptCommand {
    ScriptVerb verb = ScriptVerb::Ok;
    int line = 0;           // from 1
    std::string subject;    // the panel title or the control label
    int occurrence = 0;     // #N from 1; 0 when not given
    std::vector<ScriptToken> values;
    std::string text;       // the line as written, for messages
};

// The commands of a whole script; std::nullopt and *error ("name:N: ...")
// at the first line that is not a command.
std::optional<std::vector<ScriptCommand>> parseScript(std::string_view text, const std::string &name,
                                                      std::string *error);

class ScriptPlayer : public PanelDriver {
public:
    // name appears in messages ("edit.txt:7: ..."). With dump, every panel
    // is printed as it opens, before the script acts on it.
    ScriptPlayer(std::string name, std::vector<ScriptCommand> commands, std::ostream *dump = nullptr);

    // Hands every typed file name through here before the file button gets
    // it (the edit command stages files so that a failed play writes none).
    void setFileNameMap(std::function<std::string(const std::string &)> map)
    {
        fileNameMap_ = std::move(map);
    }

    bool runModal(PanelView &panel) override;

    // Plays one edit line (set, choose, file, press) on an open panel, for a
    // driver that takes the user's edits one at a time; failed() tells.
    void applyOne(PanelView &panel, const ScriptCommand &command);

    // Call once the outermost panel has closed: lines left over are an
    // error too. False when the play failed.
    bool finish();

    // Lines not played yet, after a play that has not failed: the next
    // opening of the options starts there.
    bool linesLeft() const { return !failed() && next_ < commands_.size(); }

    bool failed() const { return !error_.empty(); }
    const std::string &error() const { return error_; }

private:
    void fail(const ScriptCommand *at, const PanelView *panel, const PanelControl *control,
              const std::string &what);
    void apply(PanelView &panel, const ScriptCommand &command);
    PanelControl *locate(PanelView &panel, const ScriptCommand &command);
    bool assign(PanelControl &control, const ScriptCommand &command);

    std::string name_;
    std::vector<ScriptCommand> commands_;
    std::size_t next_ = 0;
    std::ostream *dump_;
    FileNameMap fileNameMap_;
    std::string error_;
};

// Prints each panel as it opens and cancels it.
class DumpDriver : public PanelDriver {
public:
    explicit DumpDriver(std::ostream &out) : out_(out) {}
    bool runModal(PanelView &panel) override;

private:
    std::ostream &out_;
};

} // namespace standin

#endif

/*
 * Turns the text of an edit script into commands and plays them against the panels that open.
 * parseScript cuts the text into lines, lex cuts each line into words, and the verb table settles
 * how many words a command may carry; the result is the whole script or an error. ScriptPlayer
 * walks the commands with one cursor, next_, which nested panels share: raising a control's event
 * can open a sub-panel, which re-enters runModal and goes on from the cursor. The first failure
 * stays in error_, and from then on runModal answers false at once.
 */
#include "standin/panels/edit_script.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <optional>

#include "standin/core/quote.h"
#include "standin/core/suggest.h"
#include "standin/core/typed_text.h"

namespace standin {

namespace {

// The number is kept apart from the token because it picks among equal labels and is no part of
// the text; 0 means none was written, since lex refuses anything below 1.
struct Lexeme {
    ScriptToken token;
    int occurrence = 0; // #N straight after a quoted string
};


// Carriage return counts as a blank, so a script with CRLF line ends reads like one without;
// newline is absent because parseScript has already split on it.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Splits one line into words and quoted strings; a `#` that starts a word
// starts a comment.
bool lex(std::string_view line, std::vector<Lexeme> *out, std::string *error)
{
    // Each pass skips blanks and reads one lexeme, so `#` opens a comment only where a word would
    // start: `a#b` stays one word.
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        if (i == line.size() || line[i] == '#')
            return true;
        Lexeme lexeme;
        if (line[i] == '"') {
            lexeme.token.quoted = true;
            ++i;
            while (true) {
                if (i == line.size()) {
                    *error = "a quoted text is not closed";
                    return false;
                }
                char c = line[i++];
                if (c == '"')
                    break;
                // A backslash before any other character is kept as it stands, so `a\b` stays
                // three characters, while a backslash right before the closing quote escapes it
                // and leaves the text open.
                if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\'))
                    c = line[i++];
                lexeme.token.text += c;
            }
            // Only a `#` touching the quote is a number: `"W :"#1` gives occurrence 1, while in
            // `"W :" #1` the blank turns the rest into a comment.
            if (i < line.size() && line[i] == '#') {
                std::size_t start = ++i;
                while (i < line.size() && line[i] >= '0' && line[i] <= '9')
                    ++i;
                auto r = std::from_chars(line.data() + start, line.data() + i, lexeme.occurrence);
                // Refuses a bare `#`, `#0` and a number too large for an int, which from_chars
                // reports through ec.
                if (start == i || r.ec != std::errc() || lexeme.occurrence < 1) {
                    *error = "#N after a label needs a number from 1";
                    return false;
                }
            }
            if (i < line.size() && !isBlank(line[i])) {
                *error = "a blank must follow the quoted text " + quote(lexeme.token.text);
                return false;
            }
        } else {
            // A bare word runs to the next blank with no escapes; a quote or `#` inside it is an
            // ordinary character.
            std::size_t start = i;
            while (i < line.size() && !isBlank(line[i]))
                ++i;
            lexeme.token.text = std::string(line.substr(start, i - start));
        }
        out->push_back(std::move(lexeme));
    }
}

// The limits count the words after the subject. Whether those words suit the control is settled
// only at play time, when its class is known.
struct VerbForm {
    std::string_view word;
    ScriptVerb verb;
    bool subject;    // takes a quoted panel title or label
    bool occurrence; // the subject may carry #N
    int minValues;
    int maxValues;
    const char *usage;
};

// `set` takes up to three values because a colour may be written `255 0 0`. A new verb also needs
// its word in parseScript's fallback list and, if it acts on a control, a look at
// ScriptPlayer::apply.
constexpr VerbForm verbs[] = {
    {"panel", ScriptVerb::Panel, true, false, 0, 0, "panel \"TITLE\""},
    {"set", ScriptVerb::Set, true, true, 1, 3, "set \"LABEL\"[#N] VALUE"},
    {"choose", ScriptVerb::Choose, true, true, 1, 1, "choose \"LABEL\"[#N] ITEM"},
    {"file", ScriptVerb::File, true, true, 1, 1, "file \"LABEL\"[#N] NAME"},
    {"press", ScriptVerb::Press, true, true, 0, 0, "press \"LABEL\"[#N]"},
    {"ok", ScriptVerb::Ok, false, false, 0, 0, "ok"},
    {"cancel", ScriptVerb::Cancel, false, false, 0, 0, "cancel"},
};

// Quotes each word separately, so that a message shows where one ends and the next begins.
std::string joined(const std::vector<ScriptToken> &values)
{
    std::string out;
    for (const auto &v : values)
        out += (out.empty() ? "" : " ") + quote(v.text);
    return out;
}

} // namespace

std::optional<std::vector<ScriptCommand>> parseScript(std::string_view text, const std::string &name,
                                                      std::string *error)
{
    std::vector<ScriptCommand> commands;
    int number = 0;
    // The test on number gives an empty text one pass, which yields no commands. A newline at the
    // very end adds no further line.
    while (!text.empty() || number == 0) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++number;

        std::vector<Lexeme> lexemes;
        std::string what;
        if (!lex(line, &lexemes, &what)) {
            *error = name + ":" + std::to_string(number) + ": " + what;
            return std::nullopt;
        }
        if (lexemes.empty())
            continue;
        // Returns nullopt, so a caller can set the message and leave the parser in one statement.
        auto fail = [&](const std::string &message) {
            *error = name + ":" + std::to_string(number) + ": " + message;
            return std::nullopt;
        };
        const Lexeme &head = lexemes.front();
        const VerbForm *form = nullptr;
        // A quoted first word matches no verb: `"ok"` is an unknown command.
        for (const auto &v : verbs)
            if (!head.token.quoted && head.token.text == v.word)
                form = &v;
        if (!form) {
            std::vector<std::string> words;
            for (const auto &v : verbs)
                words.emplace_back(v.word);
            const std::string suggestion = didYouMean(head.token.text, words);
            return fail("unknown command " + quote(head.token.text) + " (" +
                        (suggestion.empty() ? "panel, set, choose, file, press, ok, cancel"
                                            : suggestion) +
                        ")");
        }

        ScriptCommand command;
        command.verb = form->verb;
        command.line = number;
        command.text = std::string(withoutSpacesAround(line));
        std::size_t next = 1;
        if (form->subject) {
            if (lexemes.size() < 2 || !lexemes[1].token.quoted)
                return fail(std::string("expected ") + form->usage);
            command.subject = lexemes[1].token.text;
            command.occurrence = lexemes[1].occurrence;
            if (command.occurrence && !form->occurrence)
                return fail(std::string("#N does not go with ") + std::string(form->word));
            next = 2;
        }
        for (std::size_t k = next; k < lexemes.size(); ++k) {
            if (lexemes[k].occurrence)
                return fail("#N goes after the label only");
            command.values.push_back(lexemes[k].token);
        }
        int count = static_cast<int>(command.values.size());
        if (count < form->minValues || count > form->maxValues)
            return fail(std::string("expected ") + form->usage);
        commands.push_back(std::move(command));
    }
    return commands;
}

// ---------------------------------------------------------------------------

ScriptPlayer::ScriptPlayer(std::string name, std::vector<ScriptCommand> commands, std::ostream *dump)
    : name_(std::move(name)), commands_(std::move(commands)), dump_(dump)
{
}

// Builds the message from the outside in: script and line, panel, control, then what went wrong.
// Later failures are dropped, so the one that stopped the play is not hidden by its consequences
// while nested panels unwind.
void ScriptPlayer::fail(const ScriptCommand *at, const PanelView *panel, const PanelControl *control,
                        const std::string &what)
{
    if (failed())
        return;
    error_ = name_ + (at ? ":" + std::to_string(at->line) : std::string(": after the last line")) + ": ";
    if (panel)
        error_ += "panel " + quote(panel->title()) + ": ";
    if (control) {
        error_ += std::string(className(control->kind())) + " " + quote(control->label());
        if (at && at->occurrence)
            error_ += "#" + std::to_string(at->occurrence);
        error_ += ": ";
    }
    error_ += what;
}

bool ScriptPlayer::runModal(PanelView &panel)
{
    if (failed())
        return false;
    try {
        // Printed before the script is checked, so a panel that the script did not expect still
        // shows in the dump.
        if (dump_)
            printPanel(*dump_, panel);
        if (next_ == commands_.size()) {
            fail(nullptr, &panel, nullptr, "opened, but the script has no lines left to answer it");
            return false;
        }
        const ScriptCommand &opening = commands_[next_];
        if (opening.verb != ScriptVerb::Panel) {
            fail(&opening, &panel, nullptr,
                 "opened, but the script does not expect a panel here (" + opening.text + ")");
            return false;
        }
        if (opening.subject != panel.title()) {
            fail(&opening, &panel, nullptr,
                 "opened, but the script expects panel " + quote(opening.subject));
            return false;
        }
        // The panel line is used up only once the title has matched exactly.
        ++next_;
        // apply returns nothing, so this test is what notices its failure, including one from a
        // sub-panel opened inside it.
        while (!failed()) {
            if (next_ == commands_.size()) {
                fail(nullptr, &panel, nullptr,
                     "left unanswered: the script ends before ok or cancel");
                return false;
            }
            // The cursor moves on before the command runs, because a sub-panel opened by it must
            // find its own panel line next.
            const ScriptCommand &command = commands_[next_++];
            switch (command.verb) {
            case ScriptVerb::Ok: return true;
            case ScriptVerb::Cancel: return false;
            case ScriptVerb::Panel:
                fail(&command, &panel, nullptr,
                     "is still open, but the script expects panel " + quote(command.subject) +
                         " (nothing opened it)");
                return false;
            default: apply(panel, command); break;
            }
        }
    } catch (const std::exception &e) {
        fail(nullptr, &panel, nullptr, e.what());
    }
    return false;
}

// Leaves next_ alone, as the command comes from the caller and not from commands_. An exception
// becomes a failure at that command's line.
void ScriptPlayer::applyOne(PanelView &panel, const ScriptCommand &command)
{
    try {
        apply(panel, command);
    } catch (const std::exception &e) {
        fail(&command, &panel, nullptr, e.what());
    }
}

bool ScriptPlayer::finish()
{
    if (!failed() && next_ < commands_.size()) {
        const ScriptCommand &left = commands_[next_];
        fail(&left, nullptr, nullptr,
             "left over after the last panel closed (" + left.text + ")");
    }
    return !failed();
}

PanelControl *ScriptPlayer::locate(PanelView &panel, const ScriptCommand &command)
{
    auto all = panel.findAll(command.subject);
    if (all.empty()) {
        std::vector<std::string> labels;
        for (std::size_t k = 0; k < panel.size(); ++k)
            labels.push_back(panel.control(k).label());
        const std::string suggestion = didYouMean(command.subject, labels);
        fail(&command, &panel, nullptr,
             "has no control labelled " + quote(command.subject) +
                 (suggestion.empty() ? "" : " (" + suggestion + ")"));
        return nullptr;
    }
    // An unnumbered label must be unique, so an edit never lands on an arbitrary one of several
    // equal labels.
    if (command.occurrence == 0 && all.size() > 1) {
        fail(&command, &panel, nullptr,
             "has " + std::to_string(all.size()) + " controls labelled " + quote(command.subject) +
                 "; say which with " + quote(command.subject) + "#1 to #" +
                 std::to_string(all.size()));
        return nullptr;
    }
    // Occurrences count from 1 in the order findAll gives: with two matches, #2 is all[1] and #3
    // is refused.
    std::size_t k = command.occurrence ? static_cast<std::size_t>(command.occurrence) : 1;
    if (k > all.size()) {
        fail(&command, &panel, nullptr,
             "has only " + std::to_string(all.size()) + " control" + (all.size() > 1 ? "s" : "") +
                 " labelled " + quote(command.subject));
        return nullptr;
    }
    return all[k - 1];
}

// The control's class decides how the words are read, so `set` works on every class. A refused
// value leaves the control unchanged, and false keeps apply from raising its event.
bool ScriptPlayer::assign(PanelControl &control, const ScriptCommand &command)
{
    const std::string expected = traitsOf(control.kind()).read(control, command.values, fileNameMap_);
    if (expected.empty())
        return true;
    fail(&command, &control.panel(), &control, joined(command.values) + " is not " + expected);
    return false;
}

// `choose` and `file` only narrow which classes are accepted; after that they take the same path
// as `set`.
void ScriptPlayer::apply(PanelView &panel, const ScriptCommand &command)
{
    PanelControl *control = locate(panel, command);
    if (!control)
        return;
    switch (command.verb) {
    case ScriptVerb::Choose:
        if (control->kind() != ControlClass::Choice && control->kind() != ControlClass::Popup) {
            fail(&command, &panel, control, "is not a choice; use set");
            return;
        }
        break;
    case ScriptVerb::File:
        if (control->kind() != ControlClass::FileButton) {
            fail(&command, &panel, control, "is not a file button; use set");
            return;
        }
        break;
    case ScriptVerb::Press:
        // `press` changes no value, so a control without an event would make the line do nothing;
        // that is a failure here, but not after an edit.
        if (!control->operate())
            fail(&command, &panel, control, "has no event to raise");
        return;
    default:
        break;
    }
    // The value is set first so that the event handler sees it. The call may not return until a
    // whole sub-panel has been played.
    if (assign(*control, command))
        control->operate(); // the edit raises the control's event, if it has one
}

// False is the answer for cancel, so the panel closes without an ok.
bool DumpDriver::runModal(PanelView &panel)
{
    printPanel(out_, panel);
    return false;
}

} // namespace standin

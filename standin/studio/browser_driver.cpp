/*
 * Plays the page's actions on the module's live panels while keeping three records of the session:
 * a script, an action history and a JSON state. Each open panel runs its own runModal loop, which
 * takes an action from nextAction, checks that it is meant for that panel, and lets play turn it
 * into a script line and apply it; an edit may open a sub-panel and so nest another loop. Undo
 * works by unwinding: the loops end as cancelled while restarting_ is set, then restart queues the
 * remaining history for replay. beginActivation has to come before an opening's first panel, since
 * the script lines start from empty there.
 */
#include "standin/studio/browser_driver.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "standin/core/quote.h"
#include "standin/panels/edit_script.h"
#include "standin/studio/design_folder.h"

namespace standin {

namespace {

// The page keeps this many of the module's messages.
constexpr std::size_t keptMessages = 20;

// Values that go into a line unquoted: numbers, colours, on/off, none.
bool plainWord(const std::string &text)
{
    if (text.empty() || text.size() > 64)
        return false;
    // Spaces, quotes and line breaks are outside this set, so an accepted value stays a single
    // word of the script line: "-12.5" and "on" pass, "1 2" and "On" do not.
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-' || c == '+' ||
               c == '.' || c == ',' || c == 'E';
    });
}

// The player names the script and line first ("edit:1: "); the page shows
// the edit where it was made, so that goes.
std::string withoutLinePrefix(const std::string &message)
{
    const std::string prefix = "edit:1: ";
    return message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : message;
}

} // namespace

nlohmann::json describePanel(const PanelView &panel)
{
    nlohmann::json controls = nlohmann::json::array();
    int32_t right = 0;
    for (std::size_t i = 0; i < panel.size(); ++i) {
        const PanelControl &c = panel.control(i);
        const Geometry &g = c.geometry();
        // The width comes from the furthest right edge: controls ending at 180 and 240 make a
        // panel 250 wide, and a panel without controls gets 10.
        right = std::max(right, g.x + g.width);
        nlohmann::json j = {{"index", i},
                            {"class", std::string(className(c.kind()))},
                            {"kind", std::string(traitsOf(c.kind()).pageKind)},
                            {"label", c.label()},
                            {"x", g.x},
                            {"y", g.y},
                            {"w", g.width},
                            {"h", g.height},
                            {"labelWidth", g.labelWidth},
                            {"event", c.hasHandler()}};
        switch (traitsOf(c.kind()).valueRecord) {
        case VALUE_STRING: j["value"] = c.text(); break;
        case VALUE_FLOAT: j["value"] = c.floatValue(); break;
        case VALUE_INT_TRIPLE: j["value"] = c.triple(); break;
        default: j["value"] = c.intValue(); break;
        }
        if (c.kind() == ControlClass::Choice || c.kind() == ControlClass::Popup)
            j["items"] = c.items();
        if (c.kind() == ControlClass::ItemList) {
            j["objects"] = nlohmann::json::array();
            for (const SceneObject &o : c.objects())
                j["objects"].push_back({{"id", o.id}, {"name", o.name}});
        }
        controls.push_back(std::move(j));
    }
    return {{"title", panel.title()},
            {"width", right + 10},
            {"height", panel.height().value_or(panel.defaultHeight())},
            {"controls", std::move(controls)}};
}

std::string scriptLine(const PanelControl &control, const PageAction &action, std::string *why)
{
    std::string subject = quote(control.label());
    auto same = control.panel().findAll(control.label());
    // A label shared by several controls gets its place among them, counted from 1, so the second
    // match for "X :" is written as "X :"#2. Without it the line would not say which control was
    // meant.
    if (same.size() > 1) {
        auto at = std::find(same.begin(), same.end(), &control);
        subject += "#" + std::to_string(at - same.begin() + 1);
    }
    if (action.kind == PageAction::Kind::Press)
        return "press " + subject;
    const ControlTraits &traits = traitsOf(control.kind());
    if (traits.valueRecord == VALUE_STRING)
        return std::string(traits.verb) + " " + subject + " " + quote(action.value);
    // Only string values are quoted. Others go in bare, so whatever could split into more words or
    // end the line is refused here.
    if (!plainWord(action.value)) {
        *why = quote(action.value) + " is not a value for " + std::string(traits.name) +
               " " + quote(control.label());
        return "";
    }
    return std::string(traits.verb) + " " + subject + " " + action.value;
}

BrowserDriver::BrowserDriver(SessionChannel &channel, Host &host, std::filesystem::path folder,
                             FileStage &stage)
    : channel_(channel), host_(host), folder_(std::move(folder)), stage_(stage)
{
}

std::optional<PageAction> BrowserDriver::nextAction()
{
    while (!restarting_) {
        // The replay has run dry, so the undo or redo that began it is now answered. The exchange
        // leaves 0 behind, which means that no answer is owed and keeps this from publishing again
        // on the next round.
        if (replay_.empty() && pendingSequence_) {
            sequence_ = std::exchange(pendingSequence_, 0);
            changed();
        }
        replaying_ = !replay_.empty();
        std::optional<PageAction> action;
        if (replaying_) {
            action = replay_.front();
            replay_.pop_front();
        } else {
            // Before waiting for the page, an edit that was held back is published, unless the
            // channel has another action queued by the end of the current interval. Without this
            // the last edit of a burst would stay unseen until the user did something else.
            if (unpublished_ && !channel_.queuedBy(published_ + kPublishEvery))
                changed(); // the burst is over
            action = channel_.next();
            if (!action)
                return std::nullopt;
            // Other actions show their sequence at once; an undo or redo has its own held until
            // the replay is over. When there is nothing to undo or redo, the next round finds
            // replay_ empty and publishes the message together with that sequence.
            const bool undoOrRedo =
                action->kind == PageAction::Kind::Undo || action->kind == PageAction::Kind::Redo;
            (undoOrRedo ? pendingSequence_ : sequence_) = action->sequence;
        }
        if (action->kind == PageAction::Kind::Undo) {
            if (history_.empty()) {
                say("info", "Nothing to undo");
                continue;
            }
            // A gesture's actions go together, the last first.
            const uint64_t group = history_.back().group;
            // Group 0 marks an action that stands alone. With groups 0, 7, 7, 7 in the history,
            // one undo takes the three 7s and a second takes the 0.
            do {
                undone_.push_back(history_.back());
                history_.pop_back();
            } while (group != 0 && !history_.empty() && history_.back().group == group);
            // The flag stays set until restart, so the loops of the outer panels get nothing
            // either and unwind in turn.
            restarting_ = true;
            return std::nullopt;
        }
        if (action->kind == PageAction::Kind::Redo) {
            if (undone_.empty()) {
                say("info", "Nothing to redo");
                continue;
            }
            const uint64_t group = undone_.back().group;
            // A gesture lies in undone_ back to front, so taking it from the end restores its
            // order: A, B, C were stored as C, B, A and are queued as A, B, C.
            do {
                replay_.push_back(undone_.back());
                undone_.pop_back();
            } while (group != 0 && !undone_.empty() && undone_.back().group == group);
            continue;
        }
        return action;
    }
    return std::nullopt;
}

void BrowserDriver::restart()
{
    restarting_ = false;
    // The history moves to the replay queue and is then emptied, because record adds each action
    // again as it is played; keeping it would double the entries. undone_ is left alone so that
    // redo still works.
    replay_.assign(history_.begin(), history_.end());
    history_.clear();
    closedOpenings_.clear();
    lines_.clear();
}

// Replayed actions pass through record too. Without the replaying_ test, the replay after an undo
// would empty the very list a redo needs.
void BrowserDriver::dropRedo()
{
    // A new action of the user's own makes what was undone unreachable.
    if (!replaying_)
        undone_.clear();
}

void BrowserDriver::beginActivation()
{
    lines_.clear();
    // The keys are control addresses, and a control of the new opening could be given an address
    // used in an earlier one.
    typedNames_.clear();
    mainClosedOk_ = false;
}

std::string BrowserDriver::scriptClosingWithOk() const
{
    std::string out;
    for (const std::string &line : lines_)
        out += line + "\n";
    // The innermost panel closes first, at its own indentation: with two panels open this adds "
    // ok" and then "ok".
    for (std::size_t i = open_.size(); i > 0; --i)
        out += std::string(2 * (i - 1), ' ') + "ok\n";
    return out;
}

std::string BrowserDriver::sessionScript() const
{
    return closedOpenings_ + (open_.empty() ? std::string() : scriptClosingWithOk());
}

void BrowserDriver::say(const std::string &kind, const std::string &first, const std::string &second)
{
    messages_.push_back({{"id", ++messageCount_}, {"kind", kind}, {"first", first}, {"second", second}});
    // The oldest message goes first, while ids keep counting up, so an id is not used again after
    // its message has been dropped.
    if (messages_.size() > keptMessages)
        messages_.erase(messages_.begin());
}

void BrowserDriver::collectMessages()
{
    // Reading starts at the count already seen, so repeated calls report nothing twice. This
    // relies on the host's lists only growing at the end.
    const auto &errors = host_.errors();
    for (; errorsSeen_ < errors.size(); ++errorsSeen_)
        say("error", errors[errorsSeen_].first, errors[errorsSeen_].second);
    const auto &infos = host_.infos();
    for (; infosSeen_ < infos.size(); ++infosSeen_)
        say("info", infos[infosSeen_].first, infos[infosSeen_].second);
}

nlohmann::json BrowserDriver::describe() const
{
    nlohmann::json panels = nlohmann::json::array();
    for (std::size_t i = 0; i < open_.size(); ++i) {
        nlohmann::json p = describePanel(*open_[i]);
        for (nlohmann::json &c : p["controls"]) {
            auto typed = typedNames_.find(&open_[i]->control(c["index"].get<std::size_t>()));
            if (typed != typedNames_.end())
                c["value"] = typed->second;
        }
        p["depth"] = i;
        // Each runModal call takes a new id, which tells apart two panels opened one after the
        // other at the same depth.
        p["id"] = openIds_[i];
        panels.push_back(std::move(p));
    }
    return {{"panels", std::move(panels)}, {"messages", messages_}, {"sequence", sequence_},
            {"undo", !history_.empty()}, {"redo", !undone_.empty()}};
}

// Messages are collected before the callback runs, so what it reads from describe already includes
// them. Setting published_ starts the next interval.
void BrowserDriver::changed()
{
    collectMessages();
    published_ = std::chrono::steady_clock::now();
    unpublished_ = false;
    if (changed_)
        changed_();
}

void BrowserDriver::playedOne()
{
    // With edits 5, 10 and 25 ms after the last publication, the first two only set unpublished_
    // and the third publishes.
    if (std::chrono::steady_clock::now() - published_ >= kPublishEvery)
        changed();
    else
        unpublished_ = true;
}

bool BrowserDriver::runModal(PanelView &panel)
{
    // Taken before the panel is added, so the main panel has depth 0 and its lines have no
    // indentation; its sub-panel has depth 1 and two spaces.
    const std::size_t depth = open_.size();
    if (mainTitle_.empty())
        mainTitle_ = panel.title();
    lines_.push_back(std::string(2 * depth, ' ') + "panel " + quote(panel.title()));
    open_.push_back(&panel);
    openIds_.push_back(++nextOpenId_);
    changed();

    bool ok = false;
    while (true) {
        std::optional<PageAction> action = nextAction();
        if (!action)
            break; // the studio is ending or undoing: cancel, and write nothing
        if (action->kind == PageAction::Kind::Reopen) {
            changed();
            continue; // the options are open already
        }
        // The page may have acted on a state that has since changed, such as a panel that has
        // closed. Both depth and title must match, or the edit could land on another panel's
        // control.
        if (action->depth != depth || action->title != panel.title()) {
            say("error", "That panel is not the one on top: " + quote(action->title),
                "the page has been brought up to date; try again");
            changed();
            continue;
        }
        if (action->kind == PageAction::Kind::Ok || action->kind == PageAction::Kind::Cancel) {
            ok = action->kind == PageAction::Kind::Ok;
            lines_.push_back(std::string(2 * depth, ' ') + (ok ? "ok" : "cancel"));
            record(*action);
            break;
        }
        // In the history before the event's own sub-panel adds its actions.
        const std::size_t at = history_.size();
        record(*action);
        // A refused edit leaves the history by index, since a sub-panel may have added actions
        // after it. During a restart the history is left as it is: the undo has already trimmed
        // it, and what remains is needed for the replay.
        if (!play(panel, *action) && !restarting_)
            history_.erase(history_.begin() + static_cast<std::ptrdiff_t>(at));
        playedOne();
    }
    open_.pop_back();
    openIds_.pop_back();
    if (depth == 0)
        mainClosedOk_ = false;
    // An unwound opening is not added to the closed script, because its replay will write those
    // lines again. An OK also counts for the module only when the channel is not stopping.
    const bool closed = !channel_.stopping() && !restarting_;
    if (depth == 0 && closed) {
        mainClosedOk_ = ok;
        for (const std::string &line : lines_)
            closedOpenings_ += line + "\n";
        closedLines_ += lines_.size();
    }
    changed();
    return ok && closed;
}

bool BrowserDriver::play(PanelView &panel, const PageAction &action)
{
    if (action.control >= panel.size()) {
        say("error", "The panel has no control " + std::to_string(action.control + 1));
        return false;
    }
    if (closedLines_ + lines_.size() >= kMostLines) {
        say("error", "The session holds " + std::to_string(kMostLines) +
                         " script lines, the most the studio keeps: this edit was not played",
            "export the session, close the options and start the studio again to go on");
        return false;
    }
    PanelControl &control = panel.control(action.control);
    std::string why;
    std::optional<std::filesystem::path> file;
    if (control.kind() == ControlClass::FileButton && action.kind == PageAction::Kind::Edit) {
        // The name is checked before any line is built or applied, so a refused one does not reach
        // the module.
        file = resolveInFolder(folder_, action.value, &why);
        if (!file) {
            say("error", why);
            return false;
        }
    }
    std::string line = scriptLine(control, action, &why);
    std::string error;
    // The edit goes through the script parser even though it was made in the page, so what is
    // played is what the exported line says. Anything other than exactly one command is refused.
    auto commands = line.empty() ? std::nullopt : parseScript(line, "edit", &error);
    if (!commands || commands->size() != 1) {
        say("error", line.empty() ? why : withoutLinePrefix(error));
        return false;
    }
    ScriptPlayer player("edit", {});
    // The script line keeps the name the user typed, while the player gets the name stage_ gives
    // for the resolved path.
    player.setFileNameMap([&](const std::string &) { return stage_.map(file->string()); });
    const std::size_t at = lines_.size();
    lines_.push_back(std::string(2 * (open_.size() - 1), ' ') + line);
    // A sub-panel the event opens comes back to runModal from in here, and
    // its lines follow this one.
    player.applyOne(panel, commands->front());
    if (player.failed()) {
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(at));
        say("error", withoutLinePrefix(player.error()));
        return false;
    }
    if (file) {
        typedNames_[&control] = action.value;
        try {
            stage_.commit();
        } catch (const std::exception &e) {
            // A failed commit is reported, but the edit still counts as played: the control
            // already has its value, so the line and the history entry stay.
            say("error", e.what());
        }
    }
    return true;
}

} // namespace standin

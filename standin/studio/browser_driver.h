// The user in a browser: a PanelDriver that hands every panel the module
// opens to the page, then waits for the page's actions and plays them on
// the panel, each as one edit-script line, so the session so far is always
// a script (what the preview replays and "Export script" gives).
//
// It runs on the thread that called the module and takes the page's actions
// from a SessionChannel; the module is called only from here, and only
// between two of its own calls. When the channel stops, every open panel is
// cancelled, so the module unwinds without further edits.
#ifndef STANDIN_STUDIO_BROWSER_DRIVER_H
#define STANDIN_STUDIO_BROWSER_DRIVER_H

#include <cstdint>
#include <deque>
#include <optional>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "standin/core/module_host.h"
#include "standin/panels/edit_session.h"
#include "standin/panels/panel_services.h"
#include "standin/studio/session_channel.h"

namespace standin {

class BrowserDriver : public PanelDriver {
public:
    // File-button names are taken inside folder and staged through stage,
    // which is committed after each file-button event.
    BrowserDriver(SessionChannel &channel, Host &host, std::filesystem::path folder,
                  FileStage &stage);

    // A new opening of the options: the script starts again.
    void beginActivation();

    // The next action to play: one left to replay after an undo, else the
    // page's next. Undo and redo are taken here: an undo drops the last
    // action played and sets restarting(), after which this gives nothing
    // and every open panel is cancelled, so the module unwinds; the studio
    // then puts the design back as the session found it and calls
    // restart(), and the session's actions are played again without that
    // one. A redo plays the action undone last. Nothing once the studio is
    // ending, too.
    std::optional<PageAction> nextAction();
    bool restarting() const { return restarting_; }
    void restart();
    // An action played between two openings of the options (a reopen).
    void record(const PageAction &action) { history_.push_back(action); dropRedo(); }
    bool runModal(PanelView &panel) override;

    // The lines played in this opening so far.
    const std::vector<std::string> &lines() const { return lines_; }
    // Those lines, then ok for every panel still open: what the design would
    // be if the user pressed OK everywhere now.
    std::string scriptClosingWithOk() const;

    // Every opening of the options in the session, the one open now closed
    // with OK everywhere: what "Export script" gives.
    std::string sessionScript() const;

    bool mainClosedOk() const { return mainClosedOk_; }
    // The title of the first panel the module opened, its main panel; ""
    // until it opens one.
    const std::string &mainTitle() const { return mainTitle_; }
    std::size_t openPanels() const { return open_.size(); }
    // The last action played (or refused).
    uint64_t sequence() const { return sequence_; }

    // The open panels and the module's messages, as the page draws them.
    nlohmann::json describe() const;
    // A message for the page (kind "error" or "info").
    void say(const std::string &kind, const std::string &first, const std::string &second = "");
    // Called after every change the page should see.
    void onChange(std::function<void()> changed) { changed_ = std::move(changed); }

    // Takes the module's new "Info Messages" into the page's list.
    void collectMessages();
    void setSequence(uint64_t sequence) { sequence_ = sequence; }

    // The most script lines a session keeps (all openings together), so
    // that its memory stays bounded; an edit past them is refused with a
    // message.
    static constexpr std::size_t kMostLines = 100000;

private:
    bool play(PanelView &panel, const PageAction &action);
    void dropRedo();
    void changed();
    // After an edit: published now, or, in a burst, at most every
    // kPublishEvery, so that a flood of edits costs linear time.
    void playedOne();
    static constexpr std::chrono::milliseconds kPublishEvery{20};

    SessionChannel &channel_;
    Host &host_;
    std::filesystem::path folder_;
    FileStage &stage_;
    std::vector<PanelView *> open_;
    std::vector<uint64_t> openIds_;
    uint64_t nextOpenId_ = 0;
    std::vector<std::string> lines_;
    std::string closedOpenings_;
    // Every action played in the session, in order; those undone, the last
    // undone last; those still to play again after an undo.
    std::vector<PageAction> history_, undone_;
    std::deque<PageAction> replay_;
    bool replaying_ = false; // the action in hand came from replay_
    bool restarting_ = false;
    // An undo's or redo's sequence, shown once the actions it plays again
    // have all been played, so the page never takes a state on the way for
    // the answer.
    uint64_t pendingSequence_ = 0;
    std::size_t closedLines_ = 0;
    std::chrono::steady_clock::time_point published_{};
    bool unpublished_ = false;
    // What the user typed into each file button: the control itself holds
    // the staged name the module was given.
    std::map<const PanelControl *, std::string> typedNames_;
    bool mainClosedOk_ = false;
    std::string mainTitle_;
    uint64_t sequence_ = 0;
    nlohmann::json messages_ = nlohmann::json::array();
    uint64_t messageCount_ = 0;
    std::size_t errorsSeen_ = 0, infosSeen_ = 0;
    std::function<void()> changed_;
};

// What the page needs of one panel: title, size, and every control with its
// class, label, geometry and value.
nlohmann::json describePanel(const PanelView &panel);

// The script line that plays an action on a control, or "" and *why when
// the value is not one the control's class takes.
std::string scriptLine(const PanelControl &control, const PageAction &action, std::string *why);

} // namespace standin

#endif

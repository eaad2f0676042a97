// What passes between the page's requests (on the server's threads) and the
// thread that calls the module: the user's actions in a queue, the session
// as the page shows it, and a change counter that event streams wait on.
// The module's thread alone takes actions and publishes the session; no
// other thread ever touches the module or its panels.
#ifndef STANDIN_STUDIO_SESSION_CHANNEL_H
#define STANDIN_STUDIO_SESSION_CHANNEL_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace standin {

// A counter that goes up on every change anyone may show.
class ChangeSignal {
public:
    void notify();
    uint64_t count() const;
    // The count once it differs from seen, or after the timeout.
    uint64_t waitPast(uint64_t seen, std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    uint64_t count_ = 0;
};

struct PageAction {
    enum class Kind { Edit, Press, Ok, Cancel, Reopen, Undo, Redo, SaveAs, Reload };
    Kind kind = Kind::Ok;
    std::size_t depth = 0;   // the open panel it is meant for, 0 the main one
    std::string title;       // that panel's title, checked against what is open
    std::size_t control = 0; // index in the panel, creation order from 0
    std::string value;       // as typed
    uint64_t group = 0;      // actions of one gesture (a drag) share one; undone together
    uint64_t sequence = 0;   // given by post()
};

class SessionChannel {
public:
    explicit SessionChannel(ChangeSignal &signal) : signal_(signal) {}

    // Queues an action; its sequence number, rising from 1, or 0 when
    // kMostQueued are waiting already (a flood is refused, not stored).
    uint64_t post(PageAction action);
    static constexpr std::size_t kMostQueued = 4096;
    // The next action, or nothing once stop() was called (or the last event
    // stream has been gone for the grace period).
    std::optional<PageAction> next();
    // Whether an action is queued (or the channel stopping) by the deadline.
    bool queuedBy(std::chrono::steady_clock::time_point deadline);

    void stop();
    bool stopping() const;

    // The session as the page shows it (its "version" is set here). Its
    // "script" is kept apart, so that reading the rest copies no script.
    void publish(nlohmann::json session);
    nlohmann::json session() const; // without the script
    std::string script() const;
    uint64_t version() const;

    // Event streams open now; when the last one has been gone for the grace
    // period and none came back, next() stops.
    void streamOpened();
    void streamClosed();

    ChangeSignal &signal() { return signal_; }

private:
    bool abandoned() const; // under mutex_

    ChangeSignal &signal_;
    mutable std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<PageAction> actions_;
    uint64_t posted_ = 0;
    bool stopping_ = false;
    nlohmann::json session_ = nlohmann::json::object();
    std::string script_;
    uint64_t version_ = 0;
    int streams_ = 0;
    bool hadStream_ = false;
    std::chrono::steady_clock::time_point lastStreamGone_{};
    static constexpr std::chrono::seconds grace_{5};
};

} // namespace standin

#endif

/*
 * Moves page actions one way and the published session the other, with one mutex over queue,
 * session and stream counts. post() wakes next(), which sleeps until there is an action, a stop or
 * an abandoned page. publish() and stop() change the state first and raise the signal after
 * releasing that mutex, so a woken waiter finds the new state and the two locks are never nested.
 */
#include "standin/studio/session_channel.h"

namespace standin {

void ChangeSignal::notify()
{
    {
        std::lock_guard lock(mutex_);
        ++count_;
    }
    changed_.notify_all();
}

uint64_t ChangeSignal::count() const
{
    std::lock_guard lock(mutex_);
    return count_;
}

// Returns at once if the count has already moved past seen, so a change made between two waits is
// not lost; several changes may show as one jump.
uint64_t ChangeSignal::waitPast(uint64_t seen, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return count_ != seen; });
    return count_;
}

uint64_t SessionChannel::post(PageAction action)
{
    uint64_t sequence;
    {
        std::lock_guard lock(mutex_);
        // A refusal uses up no number: after 5000 accepted actions, the next one accepted is still
        // 5001.
        if (actions_.size() >= kMostQueued)
            return 0;
        sequence = action.sequence = ++posted_;
        actions_.push_back(std::move(action));
    }
    queued_.notify_all();
    return sequence;
}

bool SessionChannel::abandoned() const
{
    // Before the first stream opens this stays false, so a slow first page load does not end the
    // session.
    return hadStream_ && streams_ == 0 &&
           std::chrono::steady_clock::now() - lastStreamGone_ > grace_;
}

std::optional<PageAction> SessionChannel::next()
{
    std::unique_lock lock(mutex_);
    while (true) {
        // Tested before the queue, so actions still waiting at a stop are dropped; setting
        // stopping_ makes abandonment final even if a stream returns.
        if (stopping_ || abandoned()) {
            stopping_ = true;
            return std::nullopt;
        }
        if (!actions_.empty()) {
            PageAction action = std::move(actions_.front());
            actions_.pop_front();
            return action;
        }
        // Woken by post() or stop(); the timeout catches the grace period.
        queued_.wait_for(lock, std::chrono::milliseconds(100));
    }
}

bool SessionChannel::queuedBy(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(mutex_);
    return queued_.wait_until(lock, deadline, [&] { return stopping_ || !actions_.empty(); });
}

void SessionChannel::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    signal_.notify();
}

bool SessionChannel::stopping() const
{
    std::lock_guard lock(mutex_);
    return stopping_;
}

void SessionChannel::publish(nlohmann::json session)
{
    {
        std::lock_guard lock(mutex_);
        session["version"] = ++version_;
        auto script = session.find("script");
        // Without a string script, the previous script_ stays.
        if (script != session.end() && script->is_string()) {
            script_ = std::move(script->get_ref<std::string &>());
            session.erase(script);
        }
        session_ = std::move(session);
    }
    signal_.notify();
}

nlohmann::json SessionChannel::session() const
{
    std::lock_guard lock(mutex_);
    return session_;
}

std::string SessionChannel::script() const
{
    std::lock_guard lock(mutex_);
    return script_;
}

uint64_t SessionChannel::version() const
{
    std::lock_guard lock(mutex_);
    return version_;
}

void SessionChannel::streamOpened()
{
    std::lock_guard lock(mutex_);
    ++streams_;
    hadStream_ = true;
}

void SessionChannel::streamClosed()
{
    std::lock_guard lock(mutex_);
    --streams_;
    // Stamped at every close, so the grace period counts from the latest one.
    lastStreamGone_ = std::chrono::steady_clock::now();
}

} // namespace standin

/*
 * Runs one thread that turns the newest wanted state into a published result. The setters change
 * wanted_ under mutex_ and wake run(), which copies the state, renders it with the mutex released
 * and stores the outcome in latest_ before notifying. render() wraps attempt() with a single retry
 * on a new worker. A change that comes late in a long render interrupts the worker, and overtaken_
 * tells the thread that the failure was intended.
 */
#include "standin/studio/preview_scheduler.h"

#include <algorithm>
#include <exception>

namespace standin {

PreviewScheduler::PreviewScheduler(StartWorker start, ChangeSignal &changed, FrameSpan range,
                                   std::chrono::milliseconds giveUpAfter)
    : start_(std::move(start)), changed_(changed), range_(range), giveUpAfter_(giveUpAfter)
{
    wanted_.frame = range.first;
    // Started last, when the members run() uses are all set.
    thread_ = std::thread([this] { run(); });
}

PreviewScheduler::~PreviewScheduler()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, or the thread could test its wait condition just before and then
        // miss the wake-up.
        stopping_ = true;
        if (worker_)
            worker_->interrupt();
    }
    wake_.notify_all();
    thread_.join();
}

void PreviewScheduler::wanted()
{
    dirty_ = true;
    // With the default 2 s, a change 0.5 s into a render lets it finish, while one at 2.5 s
    // interrupts it. overtaken_ goes up first, so the broken render is not taken for a failure.
    if (worker_ && busySince_ && std::chrono::steady_clock::now() - *busySince_ > giveUpAfter_) {
        overtaken_ = true;
        worker_->interrupt();
    }
}

void PreviewScheduler::setSession(std::string block, std::string script, uint64_t sequence)
{
    {
        std::lock_guard lock(mutex_);
        wanted_.block = std::move(block);
        wanted_.script = std::move(script);
        wantedSequence_ = sequence;
        sessionKnown_ = true;
        wanted();
    }
    wake_.notify_all();
}

void PreviewScheduler::setFrame(int32_t frame)
{
    {
        std::lock_guard lock(mutex_);
        wanted_.frame = std::clamp(frame, range_.first, range_.last);
        wanted();
    }
    wake_.notify_all();
}

void PreviewScheduler::setOverlay(bool overlay)
{
    {
        std::lock_guard lock(mutex_);
        wanted_.overlay = overlay;
        wanted();
    }
    wake_.notify_all();
}

std::shared_ptr<const PreviewResult> PreviewScheduler::latest() const
{
    std::lock_guard lock(mutex_);
    return latest_;
}

std::optional<PreviewImage> PreviewScheduler::attempt(const PreviewRequest &request,
                                                      std::string &failure)
{
    try {
        PreviewProcess *worker;
        {
            std::lock_guard lock(mutex_);
            // Tested under the same lock that creates the worker, so none is started after the
            // destructor has looked for one to interrupt.
            if (stopping_)
                return std::nullopt;
            // start_ runs with mutex_ held and must not call back into the scheduler.
            if (!worker_)
                worker_ = start_();
            // The plain pointer stays valid without the lock because this thread alone resets
            // worker_.
            worker = worker_.get();
            busySince_ = std::chrono::steady_clock::now();
        }
        PreviewImage image = worker->render(request);
        std::lock_guard lock(mutex_);
        busySince_.reset();
        if (std::exchange(overtaken_, false))
            worker_.reset(); // done just before it was stopped: the next one is a new one
        return image;
    } catch (const std::exception &e) {
        // An exception from start_ lands here too; unwinding has already released its lock.
        failure = e.what();
        std::lock_guard lock(mutex_);
        busySince_.reset();
        worker_.reset(); // a new one for the next attempt
        return std::nullopt;
    }
}

std::optional<PreviewImage> PreviewScheduler::render(const PreviewRequest &request,
                                                     std::string &notice)
{
    std::string failure;
    std::optional<PreviewImage> image = attempt(request, failure);
    // Reading overtaken_ also clears it, so one interruption cancels one request.
    auto given = [&] {
        std::lock_guard lock(mutex_);
        return stopping_ || std::exchange(overtaken_, false);
    };
    // An image with its own error text is still an answer and is not retried.
    if (image || given())
        return image;
    // Once more with a new worker: the one that stopped may have been
    // killed from outside. Twice on the same request is the request's doing.
    image = attempt(request, failure);
    if (given())
        return std::nullopt;
    if (image) {
        // failure still holds the first attempt's message, as a successful attempt leaves it
        // alone.
        notice = "Started the preview worker again: " + failure;
        return image;
    }
    PreviewImage error;
    error.error = "The preview could not be rendered: " + failure +
                  "; it is tried again with the next change";
    return error;
}

void PreviewScheduler::run()
{
    while (true) {
        PreviewRequest request;
        uint64_t sequence;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || (dirty_ && sessionKnown_); });
            if (stopping_)
                break;
            request = wanted_;
            sequence = wantedSequence_;
            // Cleared with the copy, so a change made during the render brings another round.
            dirty_ = false;
        }
        auto started = std::chrono::steady_clock::now();
        std::string notice;
        std::optional<PreviewImage> image = render(request, notice);
        if (!image)
            continue; // overtaken, or stopping
        auto result = std::make_shared<PreviewResult>();
        result->image = std::move(*image);
        result->notice = std::move(notice);
        result->sequence = sequence;
        result->frame = request.frame;
        result->milliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count();
        {
            std::lock_guard lock(mutex_);
            result->number = ++results_;
            // A result without a base gets number 0 but leaves base_ alone: bases A, A, none, A, B
            // are numbered 1, 1, 0, 1, 2. Holding base_ also keeps its address from being reused
            // by a new base.
            if (result->image.base && result->image.base != base_) {
                base_ = result->image.base;
                ++bases_;
            }
            result->baseNumber = result->image.base ? bases_ : 0;
            latest_ = std::move(result);
        }
        // Notified after latest_ is set and the mutex is released, so a listener can call latest()
        // at once.
        changed_.notify();
    }
    std::lock_guard lock(mutex_);
    worker_.reset();
}

} // namespace standin

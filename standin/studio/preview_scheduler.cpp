#include "standin/studio/preview_scheduler.h"

#include <algorithm>
#include <chrono>
#include <exception>

namespace standin {

PreviewScheduler::PreviewScheduler(StartWorker start, ChangeSignal &changed, FrameSpan range)
    : start_(std::move(start)), changed_(changed), range_(range)
{
    wanted_.frame = range.first;
    thread_ = std::thread([this] { run(); });
}

PreviewScheduler::~PreviewScheduler()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void PreviewScheduler::setSession(std::string block, std::string script, uint64_t sequence)
{
    {
        std::lock_guard lock(mutex_);
        wanted_.block = std::move(block);
        wanted_.script = std::move(script);
        wantedSequence_ = sequence;
        sessionKnown_ = dirty_ = true;
    }
    wake_.notify_all();
}

void PreviewScheduler::setFrame(int32_t frame)
{
    {
        std::lock_guard lock(mutex_);
        wanted_.frame = std::clamp(frame, range_.first, range_.last);
        dirty_ = true;
    }
    wake_.notify_all();
}

std::shared_ptr<const PreviewResult> PreviewScheduler::latest() const
{
    std::lock_guard lock(mutex_);
    return latest_;
}

void PreviewScheduler::run()
{
    std::unique_ptr<PreviewProcess> worker;
    while (true) {
        PreviewRequest request;
        uint64_t sequence;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || (dirty_ && sessionKnown_); });
            if (stopping_)
                return;
            request = wanted_;
            sequence = wantedSequence_;
            dirty_ = false;
        }
        auto result = std::make_shared<PreviewResult>();
        result->sequence = sequence;
        result->frame = request.frame;
        auto started = std::chrono::steady_clock::now();
        try {
            if (!worker)
                worker = start_();
            result->image = worker->render(request);
        } catch (const std::exception &e) {
            worker.reset(); // started again for the next request
            result->image = PreviewImage{};
            result->image.error = e.what();
        }
        result->milliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count();
        {
            std::lock_guard lock(mutex_);
            result->number = ++results_;
            latest_ = std::move(result);
        }
        changed_.notify();
    }
}

} // namespace standin

// Keeps the preview up to date on a thread of its own: the newest session
// and frame are rendered by the worker; requests that were overtaken while
// the worker was busy are dropped, so the latest edit always wins.
#ifndef STANDIN_STUDIO_PREVIEW_SCHEDULER_H
#define STANDIN_STUDIO_PREVIEW_SCHEDULER_H

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "standin/core/render_loop.h"
#include "standin/studio/preview_worker.h"
#include "standin/studio/session_channel.h"

namespace standin {

struct PreviewResult {
    PreviewImage image;
    uint64_t sequence = 0; // the last page action the session held
    int32_t frame = 0;
    double milliseconds = 0; // the worker's round trip
    uint64_t number = 0;     // rising with every result
};

class PreviewScheduler {
public:
    using StartWorker = std::function<std::unique_ptr<PreviewProcess>()>;

    // Frames are kept inside range; the first is shown to begin with.
    PreviewScheduler(StartWorker start, ChangeSignal &changed, FrameSpan range);
    ~PreviewScheduler(); // stops the thread and the worker
    PreviewScheduler(const PreviewScheduler &) = delete;
    PreviewScheduler &operator=(const PreviewScheduler &) = delete;

    // From the module's thread: the session as it stands.
    void setSession(std::string block, std::string script, uint64_t sequence);
    // From the page: the frame to show (the nearest one in the range).
    void setFrame(int32_t frame);

    // Null until the first result.
    std::shared_ptr<const PreviewResult> latest() const;

private:
    void run();

    StartWorker start_;
    ChangeSignal &changed_;
    FrameSpan range_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    PreviewRequest wanted_;
    uint64_t wantedSequence_ = 0;
    bool dirty_ = false;
    bool sessionKnown_ = false;
    bool stopping_ = false;
    uint64_t results_ = 0;
    std::shared_ptr<const PreviewResult> latest_;
    std::thread thread_;
};

} // namespace standin

#endif

// Keeps the preview up to date on a thread of its own: the newest session
// and frame are rendered by the worker; requests that were overtaken while
// the worker was busy are dropped, so the latest edit always wins. A worker
// that stops is started again (and the result says so); one that is still
// busy after a while when a newer request comes is stopped and started
// again for it, so a far frame cannot hold the preview up for hours.
#ifndef STANDIN_STUDIO_PREVIEW_SCHEDULER_H
#define STANDIN_STUDIO_PREVIEW_SCHEDULER_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "standin/core/render_loop.h"
#include "standin/studio/preview_worker.h"
#include "standin/studio/session_channel.h"

namespace standin {

struct PreviewResult {
    PreviewImage image;      // image.error set when there is no picture
    std::string notice;      // beside the picture: the worker was started again
    uint64_t sequence = 0;   // the last page action the session held
    int32_t frame = 0;
    double milliseconds = 0; // the worker's round trip
    uint64_t number = 0;     // rising with every result
    uint64_t baseNumber = 0; // rising with every new image.base; 0 with none
};

class PreviewScheduler {
public:
    using StartWorker = std::function<std::unique_ptr<PreviewProcess>()>;

    // Frames are kept inside range; the first is shown to begin with.
    // A render still running after giveUpAfter when a newer request comes
    // is abandoned for it.
    PreviewScheduler(StartWorker start, ChangeSignal &changed, FrameSpan range,
                     std::chrono::milliseconds giveUpAfter = std::chrono::seconds(2));
    ~PreviewScheduler(); // stops the worker at once and the thread
    PreviewScheduler(const PreviewScheduler &) = delete;
    PreviewScheduler &operator=(const PreviewScheduler &) = delete;

    // From the module's thread: the session as it stands.
    void setSession(std::string block, std::string script, uint64_t sequence);
    // From the page: the frame to show (the nearest one in the range).
    void setFrame(int32_t frame);
    // From the page: the overlay (the HUD alone with its alpha) or the frame.
    void setOverlay(bool overlay);

    // Null until the first result.
    std::shared_ptr<const PreviewResult> latest() const;

private:
    void run();
    // The image, or nothing when the request was overtaken or the
    // scheduler is stopping.
    std::optional<PreviewImage> render(const PreviewRequest &request, std::string &notice);
    std::optional<PreviewImage> attempt(const PreviewRequest &request, std::string &failure);
    void wanted(); // under mutex_: a newer request is there

    StartWorker start_;
    ChangeSignal &changed_;
    FrameSpan range_;
    std::chrono::milliseconds giveUpAfter_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    PreviewRequest wanted_;
    uint64_t wantedSequence_ = 0;
    bool dirty_ = false;
    bool sessionKnown_ = false;
    bool stopping_ = false;
    uint64_t results_ = 0;
    std::shared_ptr<const PreviewResult> latest_;
    std::shared_ptr<const PreviewBase> base_; // the latest result's, numbered bases_
    uint64_t bases_ = 0;
    // Made and dropped by the scheduler's thread under mutex_, so that
    // other threads may interrupt it under mutex_.
    std::unique_ptr<PreviewProcess> worker_;
    std::optional<std::chrono::steady_clock::time_point> busySince_;
    bool overtaken_ = false;
    std::thread thread_;
};

} // namespace standin

#endif

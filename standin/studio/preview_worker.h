// The live preview's worker: a second `hud` process with its own copy of
// the module, so the preview never calls the module the studio is editing
// with. For each request it loads a fresh instance from the design's
// original block, replays the session so far (an edit script that ends by
// closing every open panel with OK) on the module's own panels, catches
// the blinker phases up from the first frame of the range, and renders the
// frame.
//
// Protocol, over the worker's standard input and output: one request a line
// as JSON {"block", "script", "frame", "overlay"}. One answer: a line with
// the length of its head, the head as JSON {"width", "height", "error",
// "fields", "base", "changes"}, then "base" bytes of a new base frame's RGBA
// (none when the base is the last answer's: the same footage frame, or the
// overlay's empty one) and "changes" bytes that make the base the picture
// (preview_changes.h). Nothing follows the head of an error.
#ifndef STANDIN_STUDIO_PREVIEW_WORKER_H
#define STANDIN_STUDIO_PREVIEW_WORKER_H

#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "standin/process/child_process.h"

namespace standin {

struct PreviewSetup {
    std::string modulePath;
    std::optional<std::filesystem::path> scene;
    std::optional<std::string> in; // a video, an image or a pattern; the demo footage without
    int32_t width = 640, height = 480;
    double fps = 30;
    int32_t sequenceStart = 0;       // where the blinker phases start
    std::filesystem::path folder;    // where file-button names are taken
};

struct PreviewRequest {
    std::string block;  // the original design; empty for the defaults
    std::string script; // empty: the block as it is, no panels opened
    int32_t frame = 0;
    // The HUD alone with its own alpha, as `hud render --overlay` makes it,
    // in place of the frame through the design.
    bool overlay = false;
};

// What the picture was made on: the footage frame, or the overlay's empty
// frame. Interleaved RGBA8, row 0 first.
struct PreviewBase {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

struct PreviewImage {
    int32_t width = 0, height = 0;
    std::shared_ptr<const PreviewBase> base; // shared by the pictures made on it; null after an error
    std::vector<uint8_t> changes;            // what makes the base this picture
    std::string error;
    std::string fields; // the replayed settings, a JSON object of field texts by name

    // The picture whole, as RGBA8; empty after an error.
    std::vector<uint8_t> rgba() const;
};

// The hidden subcommand's arguments for a setup (after `hud studio-preview`).
std::vector<std::string> previewArguments(const PreviewSetup &setup);

// The worker's loop, until in ends. HostError when the module or the input
// cannot be opened at all.
void runPreviewWorker(const PreviewSetup &setup, std::istream &in, std::ostream &out);

// The studio's side: a running worker. It ends by itself when the thread
// that started it ends (or the whole studio does), so it never outlives it.
class PreviewProcess {
public:
    // Starts program with the arguments; HostError when it cannot.
    PreviewProcess(const std::string &program, const std::vector<std::string> &arguments);
    ~PreviewProcess(); // stops the worker at once: nothing of it is worth waiting for
    PreviewProcess(const PreviewProcess &) = delete;
    PreviewProcess &operator=(const PreviewProcess &) = delete;

    // HostError saying how the worker ended when it has gone away.
    PreviewImage render(const PreviewRequest &request);
    // From any thread, render() running or not: stops the worker, so that
    // a render() in progress fails at once.
    void interrupt();

private:
    bool readExactly(char *data, std::size_t size);
    std::string readHead();
    [[noreturn]] void gone();
    [[noreturn]] void unreadable();

    std::mutex mutex_; // interrupt() against the worker being reaped
    ChildProcess worker_;
    std::shared_ptr<const PreviewBase> base_; // the worker's last one
};

} // namespace standin

#endif

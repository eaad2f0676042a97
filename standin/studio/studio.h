// `hud studio`: the filter's options opened on one design file with the
// browser playing the user, beside a live preview over the user's frame.
//
// One instance is loaded from the design file (defaults when it does not
// exist) and the interface server is activated on it, as `hud edit` does;
// the panels the module opens go to the page. OK in the main panel saves
// the instance over the design file (temporary file, then rename); Cancel,
// Ctrl-C or a page that went away writes nothing. The page can then open
// the options again. The server ends on Ctrl-C, or when the last page has
// been closed for a few seconds (a reload comes back within them).
#ifndef STANDIN_STUDIO_STUDIO_H
#define STANDIN_STUDIO_STUDIO_H

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "standin/core/render_loop.h"
#include "standin/core/scene.h"
#include "standin/images/image_frames.h"
#include "standin/studio/preview_worker.h"

namespace standin {

struct StudioOptions {
    std::filesystem::path design;
    std::optional<std::filesystem::path> scene;
    std::optional<std::string> in;
    std::optional<FrameSpan> frames; // default: the scene's key range
    std::optional<ImageSize> size;
    int port = 0; // 0: a free one
    bool open = true; // with xdg-open, when there is a display
    bool force = false; // open a file that is not a design, and save a design over it
    std::optional<std::string> modulePath;
};

// The frames the slider offers without --frames: from the first to the
// last key of any channel in the scene, or 0-89 when it has none.
FrameSpan sceneKeyRange(const Scene &scene);

// Runs until Ctrl-C or the last page is gone; the URL goes to out.
// HostError when the module, a file or the port cannot be opened.
void runStudio(const StudioOptions &options, std::ostream &out);

} // namespace standin

#endif

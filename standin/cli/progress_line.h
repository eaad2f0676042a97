// The text of the render's progress line, apart from the terminal that
// shows it.
#ifndef STANDIN_CLI_PROGRESS_LINE_H
#define STANDIN_CLI_PROGRESS_LINE_H

#include <cstdint>
#include <string>

namespace standin {

// "hud: frame 45 of 90, 30.0 fps, 0:02 left"; without a total (0, an
// open-ended input) "hud: frame 45, 30.0 fps"; with catchingUp the frames
// are the ones processed for --sequence-start ("hud: catching up, frame
// 10 of 50, ..."). Rate and time left are left out until some time has
// passed (seconds > 0) and a frame is done. Time left is rounded up to
// whole seconds, "M:SS" or "H:MM:SS".
std::string progressLine(int64_t done, int64_t total, double seconds, bool catchingUp = false);

} // namespace standin

#endif

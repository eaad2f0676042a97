/*
 * Builds the progress text from plain numbers, adding the total, the rate and the time left only
 * where the numbers allow them.
 */
#include "standin/cli/progress_line.h"

#include <cmath>
#include <cstdio>

namespace standin {

namespace {

// Rounds up first, then splits: 3725.2 becomes 3726 and reads 1:02:06, while 59.5 reads 1:00. The
// cap also keeps an infinite or huge value within range of the integer cast.
std::string clock(double seconds)
{
    // Beyond about 31 years the count is shown as such a clock anyway.
    const double capped = std::fmin(std::ceil(seconds), 1e9);
    const auto whole = static_cast<long long>(capped);
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

} // namespace

std::string progressLine(int64_t done, int64_t total, double seconds, bool catchingUp)
{
    std::string line = catchingUp ? "hud: catching up, frame " : "hud: frame ";
    line += std::to_string(done);
    if (total > 0)
        line += " of " + std::to_string(total);
    if (seconds > 0 && done > 0) {
        // 45 frames in 1.5 seconds give 30.0 fps, and the 45 left of 90 then take 0:02.
        const double fps = static_cast<double>(done) / seconds;
        char rate[48];
        std::snprintf(rate, sizeof rate, fps < 1e7 ? ", %.1f fps" : ", %.3g fps", fps);
        line += rate;
        if (total > 0 && done <= total)
            line += ", " + clock(static_cast<double>(total - done) / fps) + " left";
    }
    return line;
}

} // namespace standin

// The text of the progress line.
#include <gtest/gtest.h>

#include "standin/cli/progress_line.h"

TEST(ProgressLine, Text)
{
    // The rate is done / seconds and the time left is (total - done) / rate, rounded up to whole
    // seconds: 45 of 90 in 1.5 s is 30 fps with 1.5 s to go, shown as 0:02, and even 1e-300 s
    // leaves 0:01. No frames or no time gives no rate; a total of 0 drops the total and the time
    // left.
    struct Row {
        int64_t done, total;
        double seconds;
        bool catchingUp;
        const char *line;
    } rows[] = {
        {0, 90, 0.0, false, "hud: frame 0 of 90"},
        {5, 90, 0.0, false, "hud: frame 5 of 90"},
        {0, 90, 2.0, false, "hud: frame 0 of 90"},
        {45, 90, 1.5, false, "hud: frame 45 of 90, 30.0 fps, 0:02 left"},
        {44, 90, 1.5, false, "hud: frame 44 of 90, 29.3 fps, 0:02 left"},
        {90, 90, 3.0, false, "hud: frame 90 of 90, 30.0 fps, 0:00 left"},
        {10, 0, 2.0, false, "hud: frame 10, 5.0 fps"},
        {1, 100000, 1.0, false, "hud: frame 1 of 100000, 1.0 fps, 27:46:39 left"},
        {1, 3, 61.0, false, "hud: frame 1 of 3, 0.0 fps, 2:02 left"},
        {10, 50, 0.5, true, "hud: catching up, frame 10 of 50, 20.0 fps, 0:02 left"},
        {3, 4, 1e-300, false, "hud: frame 3 of 4, 3e+300 fps, 0:01 left"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(standin::progressLine(row.done, row.total, row.seconds, row.catchingUp),
                  row.line);
    }
}

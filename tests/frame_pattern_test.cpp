// Frame-name patterns: printf and hash forms, and single names.
#include <gtest/gtest.h>

#include "standin/files/frame_pattern.h"

using standin::FramePattern;

TEST(FramePattern, Names)
{
    struct Row {
        const char *pattern;
        int32_t frame;
        const char *name;
        bool sequence;
    } rows[] = {
        {"out/f_%04d.png", 7, "out/f_0007.png", true},
        {"out/f_%04d.png", 12345, "out/f_12345.png", true},
        {"out/f_%04d.png", -5, "out/f_-005.png", true},
        {"f%d.exr", 42, "f42.exr", true},
        {"f_####.tif", 3, "f_0003.tif", true},
        {"f_#.tif", 31, "f_31.tif", true},
        {"a#b_%03d.png", 9, "a#b_009.png", true}, // the printf form comes first
        {"100%%_%02d.png", 4, "100%_04.png", true},
        {"still.png", 99, "still.png", false},
        {"50%%.png", 1, "50%.png", false},
        {"odd%5d.png", 1, "odd%5d.png", false}, // only zero padding is a pattern
        {"odd%x.png", 1, "odd%x.png", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.pattern);
        FramePattern p(row.pattern);
        EXPECT_EQ(p.name(row.frame), row.name);
        EXPECT_EQ(p.isSequence(), row.sequence);
    }
}

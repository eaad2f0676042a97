// Frame-name patterns: printf and hash forms, and single names.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include "standin/files/frame_pattern.h"

using standin::FramePattern;

TEST(FramePattern, Names)
{
    // The padding is a minimum width that counts the minus sign: with %04d, -5 becomes -005 and
    // 12345 keeps all its digits. A pattern without a number yields the same name for every frame,
    // though %% still turns into %.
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
        // A doubled percent sign alone does not make a sequence, and neither does a conversion the
        // pattern does not support.
        EXPECT_EQ(p.isSequence(), row.sequence);
    }
}

TEST(FramePattern, AWideFieldIsNeverCut)
{
    // Past any fixed buffer: frames 1 and 2 must still have names of their own.
    FramePattern p("f_%0300d.png");
    // 299 zeros and the digit 1 fill the field of 300. A name cut short would lose the digit, and
    // frames 1 and 2 would collide.
    EXPECT_EQ(p.name(1), "f_" + std::string(299, '0') + "1.png");
    EXPECT_NE(p.name(1), p.name(2));
}

TEST(FramePattern, TheFrameOfAFileName)
{
    // The pattern may carry a folder, but the file name is compared without one. A number counts
    // only if the pattern would write it in exactly that form: f_7.png is refused for %04d,
    // because frame 7 is named f_0007.png.
    struct Row {
        const char *pattern, *fileName;
        // Empty when the name belongs to no frame, including a number outside int32_t: 2147483647
        // is accepted, 2147483648 is not.
        std::optional<int32_t> frame;
    } rows[] = {
        {"out/f_%04d.png", "f_0007.png", 7},
        {"out/f_%04d.png", "f_12345.png", 12345},
        {"out/f_%04d.png", "f_-005.png", -5},
        {"out/f_%04d.png", "f_7.png", std::nullopt}, // not the pattern's padding
        {"out/f_%04d.png", "f_00007.png", std::nullopt},
        {"out/f_%04d.png", "f_0007.png.tmp", std::nullopt},
        {"out/f_%04d.png", "g_0007.png", std::nullopt},
        {"out/f_%04d.png", "f_.png", std::nullopt},
        {"out/f_%04d.png", "f_+007.png", std::nullopt},
        {"f%d.exr", "f2147483647.exr", 2147483647},
        {"f_%d.png", "f_0001.png", std::nullopt}, // longer than frame 1's own name
        {"f%d.exr", "f2147483648.exr", std::nullopt},
        {"f%d.exr", "f-2147483648.exr", INT32_MIN},
        {"f_####.tif", "f_0003.tif", 3},
        {"a/%d/f.png", "f.png", std::nullopt}, // the number is in a folder's name
        {"still.png", "still.png", std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.pattern) + " " + row.fileName);
        EXPECT_EQ(FramePattern(row.pattern).frameOfFileName(row.fileName), row.frame);
    }
    // True only when the number stands in the last path component; a number in a folder's name and
    // a pattern with no number both give false.
    EXPECT_TRUE(FramePattern("out/f_%d.png").numberInFileName());
    EXPECT_FALSE(FramePattern("a/%d/f.png").numberInFileName());
    EXPECT_FALSE(FramePattern("still.png").numberInFileName());
}

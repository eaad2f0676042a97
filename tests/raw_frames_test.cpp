// Raw RGBA frame streams: whole frames in and out, a partial frame reported.
#include <gtest/gtest.h>

#include <sstream>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif
#include <string>

#include "standin/core/standin.h"
#include "standin/files/raw_frames.h"
#include "tests/frame_bytes.h"

using namespace standin;

using testsupport::rawFrames;
using testsupport::solid;

TEST(RawFrames, PartialFrameIsReportedWithItsSize)
{
    // One whole frame of 3 * 2 * 4 = 24 bytes, then 10 bytes of a second one.
    std::string input = rawFrames({Frame(3, 2)}) + std::string(10, '\x7f');
    std::istringstream in(input);
    RawFrameReader reader(in, 3, 2);
    // The first frame of the stream is read as number 40: the number does not seek, it only names
    // the frame in the error.
    ASSERT_TRUE(reader.read(40).has_value());
    try {
        reader.read(41);
        FAIL() << "no error";
    } catch (const HostError &e) {
        EXPECT_STREQ(e.what(),
                     "standard input ended inside frame 41 (10 of 24 bytes of a 3x2 RGBA frame)")
            << "named by its frame number";
    }
}

TEST(RawFrames, WriterAndReaderAgreeByteForByte)
{
    Frame a(3, 2);
    // The last pixel, at byte (1 * 3 + 2) * 4 = 20, and below it the first, at byte 0: together
    // they pin the row order and the channel order.
    a.setPixel(2, 1, {1, 2, 3, 4});
    a.setPixel(0, 0, {250, 251, 252, 253});
    std::ostringstream out;
    RawFrameWriter writer(out);
    writer.write(0, a);
    writer.write(1, solid(3, 2, {5, 6, 7, 8}));
    const std::string bytes = out.str();
    ASSERT_EQ(bytes.size(), 48u);
    EXPECT_EQ(bytes.substr(0, 4), "\xfa\xfb\xfc\xfd");
    EXPECT_EQ(bytes.substr(20, 4), std::string("\x01\x02\x03\x04", 4));
    std::istringstream in(bytes);
    RawFrameReader reader(in, 3, 2);
    EXPECT_EQ(reader.read(0), a);
    EXPECT_EQ(reader.read(1), solid(3, 2, {5, 6, 7, 8}));
    // Input that ends exactly between frames is a normal end, not the error that a partial frame
    // gives.
    EXPECT_EQ(reader.read(2), std::nullopt);
    EXPECT_THROW(RawFrameReader(in, 0, 5), HostError);
}

#ifndef _WIN32
// Frames are megabytes: a pipe on either end is widened so that a frame
// passes in a few wake-ups; a plain stream is left as it is.
TEST(RawFrames, PipesAreWidenedForWholeFrames)
{
    for (const int side : {0, 1}) {
        SCOPED_TRACE(side == 0 ? "read end" : "write end");
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        // Checked before the call as well, so that the 1 MiB found afterwards is known to come
        // from setBinaryMode and not from the system's default.
        EXPECT_LT(::fcntl(ends[side], F_GETPIPE_SZ), 1 << 20);
        std::FILE *stream = ::fdopen(ends[side], side == 0 ? "r" : "w");
        ASSERT_NE(stream, nullptr);
        standin::setBinaryMode(stream);
        EXPECT_GE(::fcntl(ends[side], F_GETPIPE_SZ), 1 << 20);
        // fdopen handed this descriptor to the stream, so fclose closes it and only the other end
        // is closed by hand.
        std::fclose(stream);
        ::close(ends[1 - side]);
    }
}
#endif

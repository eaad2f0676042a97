// `hud render` with videos in and out: the built program, run in a fresh
// directory, its videos probed with ffprobe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_support.h"
#include "frame_bytes.h"
#include "standin/images/image_frames.h"
#include "standin/video/video_probe.h"
#include "video_support.h"

using standin::Frame;

namespace {

std::vector<Frame> decode(const std::filesystem::path &path)
{
    return decodeFrames(path);
}

// Keeps the order of names, so the result compares in one step with the frames decoded from a
// video.
std::vector<Frame> readImages(const TempDir &dir, const std::vector<std::string> &names)
{
    std::vector<Frame> frames;
    for (const std::string &name : names)
        frames.push_back(standin::readImage((dir / name).string()));
    return frames;
}

} // namespace

TEST(VideoRender, EveryFrameOfAVideoInOrderNotTheFirstRepeated)
{
    TempDir dir;
    makeClip(dir / "clip.mkv", "96x64", 25, 6, {"-c:v", "ffv1"});
    const std::vector<Frame> source = decode(dir / "clip.mkv");
    ASSERT_EQ(source.size(), 6u);
    // If the first two pictures were alike, a render that repeated the first could pass unnoticed.
    ASSERT_NE(source[0], source[1]);

    // PNG is lossless and nothing is drawn without --demo, so the images must equal the decoded
    // clip exactly.
    HudRun all = runHud(dir, {"render", "--in", "clip.mkv", "--out", "all/f_%d.png"});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out, "hud: wrote 6 frames, all/f_0.png to all/f_5.png\n");
    EXPECT_EQ(readImages(dir, {"all/f_0.png", "all/f_1.png", "all/f_2.png", "all/f_3.png",
                               "all/f_4.png", "all/f_5.png"}),
              source);

    // The range includes both ends, and the files keep the numbers of the input's frames instead
    // of starting again at 0.
    HudRun some = runHud(dir, {"render", "--in", "clip.mkv", "--frames", "2-4", "--out",
                               "some/f_%d.png"});
    ASSERT_EQ(some.status, 0) << some.err;
    EXPECT_EQ(dir.list("some"), (std::vector<std::string>{"f_2.png", "f_3.png", "f_4.png"}));
    // The iterator pair excludes its end: begin() + 2 to begin() + 5 is frames 2, 3 and 4.
    EXPECT_EQ(readImages(dir, {"some/f_2.png", "some/f_3.png", "some/f_4.png"}),
              std::vector<Frame>(source.begin() + 2, source.begin() + 5));
}

TEST(VideoRender, VideoToVideoKeepsFramesRateAndAudio)
{
    // The expected values are ffprobe's names, not the encoders'. WebM does not take AAC, so there
    // the input's audio has to come out as Opus.
    struct Case {
        const char *out, *codec, *pixelFormat, *audio;
    } cases[] = {
        {"out.mp4", "h264", "yuv420p", "aac"},
        {"out.mkv", "h264", "yuv420p", "aac"},
        {"out.mov", "prores", "yuva444p12le", "aac"},
        {"out.webm", "vp9", "yuv420p", "opus"},
    };
    TempDir dir;
    // Twelve frames at 24 a second make half a second. Both sides are even, as yuv420p needs with
    // libx264.
    makeClip(dir / "in.mp4", "48x32", 24, 12, {"-c:v", "libx264", "-pix_fmt", "yuv420p"}, "aac");
    makeClip(dir / "silent.mp4", "48x32", 24, 12, {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.out);
        HudRun run = runHud(dir, {"render", "--in", "in.mp4", "--out", c.out});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("12 frames"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("with the input's audio"), std::string::npos) << run.out;
        const Probed p = probeOutput(dir / c.out);
        EXPECT_EQ(p.codec, c.codec);
        EXPECT_EQ(p.pixelFormat, c.pixelFormat);
        EXPECT_EQ(p.width, 48);
        EXPECT_EQ(p.frames, 12);
        EXPECT_EQ(p.audioCodec, c.audio);
        EXPECT_EQ(standin::probeVideo(dir / c.out)->rate.value(), 24.0);

        // Writes to the same name as the run before, so an empty audioCodec also shows that the
        // earlier video with sound was replaced.
        HudRun silent = runHud(dir, {"render", "--in", "silent.mp4", "--out", c.out});
        ASSERT_EQ(silent.status, 0) << silent.err;
        EXPECT_EQ(probeOutput(dir / c.out).audioCodec, "");
    }
}

TEST(VideoRender, EncodingOptionsPassThrough)
{
    TempDir dir;
    // Without --in, the size, the rate and the number of frames all come from the options.
    HudRun run = runHud(dir, {"render", "--size", "32x32", "--frames", "0-2", "--fps", "12",
                              "--out", "out.mov", "--codec", "png", "--pix-fmt", "rgba"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "hud: wrote out.mov: 3 frames, png rgba\n");
    const Probed p = probeOutput(dir / "out.mov");
    EXPECT_EQ(p.codec, "png");
    EXPECT_EQ(p.pixelFormat, "rgba");
    EXPECT_EQ(p.frames, 3);
    EXPECT_EQ(standin::probeVideo(dir / "out.mov")->rate.value(), 12.0);
    EXPECT_EQ(decode(dir / "out.mov"), std::vector<Frame>(3, Frame(32, 32)))
        << "black with alpha 0, kept exactly";

    // An .mp4 gets yuv420p by default, so yuv444p in the result can only come from the option.
    HudRun crf = runHud(dir, {"render", "--size", "32x32", "--out", "crf.mp4", "--crf", "0",
                              "--pix-fmt", "yuv444p"});
    ASSERT_EQ(crf.status, 0) << crf.err;
    EXPECT_EQ(probeOutput(dir / "crf.mp4").pixelFormat, "yuv444p");
}

TEST(VideoRender, AStillStaysAStillAndRawFramesGoIntoVideo)
{
    TempDir dir;
    const Frame still = testsupport::solid(16, 8, {10, 200, 30, 255});
    standin::writeImage((dir / "still.png").string(), still);
    // Frames 3 to 6 are four, and a still gives the same picture for all of them. FFV1 in bgra
    // keeps it exactly, alpha included.
    HudRun run = runHud(dir, {"render", "--in", "still.png", "--frames", "3-6", "--out",
                              "still.mkv", "--codec", "ffv1", "--pix-fmt", "bgra"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(decode(dir / "still.mkv"), std::vector<Frame>(4, still));

    // Colours and alpha differ between the two frames, so a swapped order or a lost alpha would
    // show.
    const std::vector<Frame> raw = {testsupport::solid(16, 8, {1, 2, 3, 4}),
                                    testsupport::solid(16, 8, {5, 6, 7, 8})};
    // Raw pixels on standard input carry no dimensions, so --size has to say where one frame ends
    // and the next begins. Without --frames the input's length decides: two frames in, two out.
    HudRun piped = runHud(dir, {"render", "--in", "-", "--size", "16x8", "--out", "raw.mkv",
                                "--codec", "ffv1", "--pix-fmt", "bgra"},
                          testsupport::rawFrames(raw));
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(decode(dir / "raw.mkv"), raw);
}

TEST(VideoRender, FrameTimesFollowTheVideosRateUnlessFpsIsGiven)
{
    // The demo's horizon banks with the scene's plane, keyed by frame: the
    // same pictures at another rate put the HUD elsewhere.
    TempDir dir;
    makeClip(dir / "clip.mkv", "64x48", 24, 4, {"-c:v", "ffv1"});
    // The same pictures as images, decoded by the host's own reader.
    const std::vector<Frame> pictures = decode(dir / "clip.mkv");
    // The renders below ask for frames 0 to 3, so there must be exactly one image for each.
    ASSERT_EQ(pictures.size(), 4u);
    for (size_t n = 0; n < pictures.size(); ++n)
        standin::writeImage((dir / ("png_" + std::to_string(n) + ".png")).string(), pictures[n]);
    // Puts the shared options before the caller's and the output after them. Each call names its
    // own folder, so no run overwrites the images of another.
    auto render = [&](std::vector<std::string> args, const std::string &out) {
        args.insert(args.begin(), {"render", "--demo", "--quiet", "--frames", "0-3"});
        args.insert(args.end(), {"--out", out + "/f_%d.png"});
        HudRun run = runHud(dir, args);
        // ASSERT_EQ would not compile here: it returns without a value, and this lambda returns
        // the images.
        EXPECT_EQ(run.status, 0) << run.err;
        return readImages(dir, {out + "/f_0.png", out + "/f_1.png", out + "/f_2.png",
                                out + "/f_3.png"});
    };
    // No --fps here, so the clip's own 24 must set the frame times; the image sequence below,
    // which has no rate of its own, is told 24 and has to match.
    const auto video = render({"--in", "clip.mkv"}, "video");
    const auto video30 = render({"--in", "clip.mkv", "--fps", "30"}, "video30");
    EXPECT_EQ(video, render({"--in", "png_%d.png", "--fps", "24"}, "png24"));
    EXPECT_EQ(video30, render({"--in", "png_%d.png", "--fps", "30"}, "png30"));
    // Shows that the rate matters to the picture at all; otherwise the two comparisons above would
    // prove nothing. Frame 3 is at 0.125 s at 24 frames a second and at 0.1 s at 30.
    EXPECT_NE(video, video30);
}

TEST(VideoRender, ErrorsAreOneLineAndLeaveNoVideo)
{
    TempDir dir;
    makeClip(dir / "clip.mkv", "32x24", 25, 5, {"-c:v", "ffv1"});
    dir.write("broken.mp4", "not a video\n");
    // Status 2 goes with options that are wrong in themselves, such as a --crf that is no number;
    // status 1 with what turns up against the input or in the encoder. Frames count from 0, so
    // frame 9 needs a video of 10.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"--size", "33x24", "--out", "out.mp4"}, 1,
         "cannot write video out.mp4: libx264: width not divisible by 2 (33x24)"},
        {{"--in", "clip.mkv", "--out", "out.mp4", "--codec", "-frames:v"}, 1,
         "cannot write video out.mp4: unknown encoder '-frames:v'"},
        {{"--in", "clip.mkv", "--frames", "2-9", "--out", "out.mp4"}, 1,
         "video clip.mkv has 5 frames, not the 10 that frame 9 needs"},
        {{"--in", "broken.mp4", "--out", "out.mp4"}, 1,
         "cannot read video broken.mp4: mov,mp4,m4a,3gp,3g2,mj2: moov atom not found; "
         "Invalid data found when processing input"},
        {{"--in", "clip.mkv", "--frames", "-1-2", "--out", "out.mp4"}, 2,
         "--frames -1-2: the frames of a video are numbered from 0"},
        {{"--in", "clip.mkv", "--size", "16x16", "--out", "out.mp4"}, 1,
         "--in clip.mkv is 32x24, not the 16x16 of --size"},
        {{"--out", "out.png", "--codec", "libx264"}, 2,
         "--codec is for a video --out (.mp4, .mov, .mkv or .webm)"},
        {{"--out", "out.mp4", "--crf", "high"}, 2, "--crf high: expected a number, 0 or above"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"render"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(testing::PrintToString(args));
        HudRun run = runHud(dir, args);
        EXPECT_EQ(run.status, c.status);
        // Compares the whole of standard error, so a further line let through from ffmpeg would
        // fail as well.
        EXPECT_EQ(run.err, "hud: error: " + c.message + "\n");
        // The two inputs are all that may remain. The cases share the folder, so a file left by
        // one would also fail those after it.
        EXPECT_EQ(dir.list(), (std::vector<std::string>{"broken.mp4", "clip.mkv"}));
    }
}

TEST(VideoRender, EveryJobCountGivesTheSameFrames)
{
    // The demo's blinkers and radar over a video, in and out: decoding and
    // encoding stay in frame order however many frames are in flight.
    TempDir dir;
    // Twenty frames are more than the largest job count, 8, so even that run cannot take them all
    // at once.
    makeClip(dir / "clip.mkv", "64x48", 24, 20, {"-c:v", "ffv1"});
    std::vector<Frame> first;
    for (const char *jobs : {"1", "2", "3", "8"}) {
        SCOPED_TRACE(jobs);
        const std::string out = std::string("out-") + jobs + ".mkv";
        HudRun run = runHud(dir, {"render", "--demo", "--quiet", "--in", "clip.mkv", "--jobs",
                                  jobs, "--out", out, "--codec", "ffv1", "--pix-fmt", "bgra"});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<Frame> frames = decode(dir / out);
        ASSERT_EQ(frames.size(), 20u);
        // True in the first pass alone, as the size was just checked to be 20. The run with one
        // job becomes the reference for the others.
        if (first.empty())
            first = frames;
        EXPECT_EQ(frames, first);
    }
    // Guards the comparison above: if the pictures were all alike, a changed order would go
    // unseen.
    EXPECT_NE(first.front(), first.back());
}

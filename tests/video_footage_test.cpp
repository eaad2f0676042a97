// What footage carries, through `hud render`: its rotation applied, its
// frame times and audio packets kept, its metadata, chapters, subtitle and
// data streams copied, ranges by frame and by time equal to a plain decode,
// and damaged files refused in one line with nothing left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli_support.h"
#include "standin/images/image_frames.h"
#include "video_support.h"

using standin::Frame;
using standin::Rgba;

namespace {

// ffmpeg run to its end in dir; false when it failed.
bool ffmpeg(const TempDir &dir, std::vector<std::string> args)
{
    // Put in front of the caller's arguments, as ffmpeg's global options: -nostdin keeps it from
    // reading the test's input, and -y overwrites without a question that nobody would answer. At
    // loglevel error, run.err holds only what went wrong.
    args.insert(args.begin(), {"-hide_banner", "-nostdin", "-loglevel", "error", "-y"});
    const HudRun run = runProgram("ffmpeg", dir, args);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.status == 0;
}

// ffprobe's answer for the entries, one value per line.
std::vector<std::string> probed(const TempDir &dir, const std::string &file,
                                const std::vector<std::string> &what)
{
    // p=0 drops the section name that csv puts before each line, so a line is just its values.
    // Several entries of one section share a line, joined by commas in ffprobe's own order, as in
    // ass,fra.
    std::vector<std::string> args = {"-v", "error", "-of", "csv=p=0"};
    args.insert(args.end(), what.begin(), what.end());
    args.push_back("file:" + file);
    const HudRun run = runProgram("ffprobe", dir, args);
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// The presentation times of a stream's packets ("v" or "a"), in order.
std::vector<double> packetTimes(const TempDir &dir, const std::string &file, const char *stream)
{
    // stod throws on a value that is no number, such as the N/A ffprobe prints for a packet
    // without a time, so each packet here needs one.
    std::vector<double> times;
    for (const std::string &t : probed(dir, file, {"-select_streams", stream, "-show_entries",
                                                   "packet=pts_time"}))
        times.push_back(std::stod(t));
    // Packets come in decoding order, which differs from the order shown once the encoder uses
    // B-frames: a frame shown later can be stored first. Sorted, entry i is the time of frame i.
    std::sort(times.begin(), times.end());
    return times;
}

} // namespace

// Each turn is checked twice, in a single picture and in a video. The stored 32x16 picture has its
// 4x4 square at x 0-3, y 0-3. Turned by 90 it is 16x32 with the square at x 12-15, y 0-3, so (14,
// 1) must be red; by 270 the square lies at x 0-3, y 28-31, which holds (1, 30).
TEST(VideoFootage, RotationIsAppliedAndTheOutputIsUpright)
{
    // A red square in the stored picture's top left corner, blue elsewhere.
    struct Case {
        int degrees, width, height, redX, redY;
    } cases[] = {
        {0, 32, 16, 1, 1},
        {90, 16, 32, 14, 1},
        {180, 32, 16, 30, 14},
        {270, 16, 32, 1, 30},
    };
    TempDir dir;
    ASSERT_TRUE(ffmpeg(dir, {"-f", "lavfi", "-i",
                             "color=c=blue:s=32x16:r=10,drawbox=x=0:y=0:w=4:h=4:c=red:t=fill",
                             "-frames:v", "3", "-c:v", "png", "-pix_fmt", "rgba", "stored.mp4"}));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.degrees);
        const std::string clip = "turned-" + std::to_string(c.degrees) + ".mp4";
        remuxTurned(dir / "stored.mp4", dir / clip, c.degrees);
        const auto stream = standin::probeVideo(dir / clip);
        ASSERT_TRUE(stream);
        EXPECT_EQ(stream->rotation, c.degrees);

        HudRun run = runHud(dir, {"render", "--quiet", "--in", clip, "--frames", "0", "--out",
                                  "shown.png"});
        ASSERT_EQ(run.status, 0) << run.err;
        const Frame shown = standin::readImage((dir / "shown.png").string());
        ASSERT_EQ(shown.width(), c.width);
        ASSERT_EQ(shown.height(), c.height);
        // The middle, (16, 8) or (8, 16), lies outside the square at every turn, so it must be
        // blue.
        const Rgba red = shown.pixel(c.redX, c.redY), blue = shown.pixel(c.width / 2, c.height / 2);
        EXPECT_TRUE(red.r > 240 && red.b < 16) << int(red.r) << "," << int(red.b);
        EXPECT_TRUE(blue.b > 240 && blue.r < 16) << int(blue.r) << "," << int(blue.b);

        // A flag kept on pixels already turned would make a player turn them a second time, so the
        // written size must be the turned one and the flag 0.
        run = runHud(dir, {"render", "--quiet", "--in", clip, "--out", "upright.mp4"});
        ASSERT_EQ(run.status, 0) << run.err;
        const auto written = standin::probeVideo(dir / "upright.mp4");
        ASSERT_TRUE(written);
        EXPECT_EQ(written->rotation, 0) << "no rotation flag on the output";
        EXPECT_EQ(written->width, c.width);
        EXPECT_EQ(written->height, c.height);
    }
}

TEST(VideoFootage, UnevenFrameTimesAndTheAudioAreKept)
{
    // Frames 10 to 19 of 30 dropped: a gap of a third of a second, as a
    // phone leaves when it slows down.
    TempDir dir;
    // select drops 10 of the 30 frames, and -fps_mode vfr keeps ffmpeg from filling the hole with
    // repeated frames. Frame 9 is at 9/30 s and the next one kept at 20/30 s, so that step is
    // 11/30 s, about 0.367, instead of 1/30.
    ASSERT_TRUE(ffmpeg(dir, {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=30", "-f", "lavfi",
                             "-i", "sine=frequency=440", "-t", "1", "-vf",
                             "select='not(between(n,10,19))'", "-fps_mode", "vfr", "-c:v",
                             "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "vfr.mp4"}));
    const std::vector<double> frames = packetTimes(dir, "vfr.mp4", "v");
    ASSERT_EQ(frames.size(), 20u);
    for (const char *out : {"out.mp4", "out.mov", "out.mkv"}) {
        SCOPED_TRACE(out);
        const HudRun run = runHud(dir, {"render", "--quiet", "--in", "vfr.mp4", "--out", out});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<double> kept = packetTimes(dir, out, "v");
        ASSERT_EQ(kept.size(), frames.size());
        // Measured from the first frame, so a constant shift of the whole stream is allowed.
        // Matroska stores whole milliseconds by default: 1/30 s becomes 0.033, and the difference
        // of two such roundings can be off by up to 1 ms, which 0.0015 covers.
        for (size_t i = 0; i < kept.size(); ++i)
            EXPECT_NEAR(kept[i] - kept[0], frames[i] - frames[0], 0.0015) << "frame " << i;
        EXPECT_NEAR(kept[10] - kept[9], 11.0 / 30, 0.0015) << "the gap is still there";
    }
    // The audio copied packet for packet, at the same times.
    HudRun run = runHud(dir, {"render", "--quiet", "--in", "vfr.mp4", "--out", "copy.mp4"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(packetTimes(dir, "copy.mp4", "a"), packetTimes(dir, "vfr.mp4", "a"));
}

TEST(VideoFootage, MetadataChaptersSubtitlesAndDataGoAlong)
{
    TempDir dir;
    dir.write("words.srt", "1\n00:00:00,000 --> 00:00:00,500\nhello\n\n"
                           "2\n00:00:00,600 --> 00:00:00,900\nworld\n");
    dir.write("meta.txt", ";FFMETADATA1\ntitle=Flight 7\n"
                          "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=500\ntitle=Takeoff\n"
                          "[CHAPTER]\nTIMEBASE=1/1000\nSTART=500\nEND=1000\ntitle=Climb\n");
    // A timecode track is a data stream of its own.
    ASSERT_TRUE(ffmpeg(dir, {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-f", "lavfi",
                             "-i", "sine", "-i", "words.srt", "-i", "meta.txt", "-map", "0:v",
                             "-map", "1:a", "-map", "2:s", "-map_metadata", "3", "-map_chapters",
                             "3", "-t", "1", "-c:v", "libx264", "-c:a", "aac", "-c:s",
                             "mov_text", "-timecode", "01:00:00:00", "-metadata",
                             "creation_time=2026-01-02T03:04:05Z", "source.mov"}));
    // Two data streams: besides the timecode, the MOV writer stores the chapter titles as a text
    // track, which ffprobe lists as data.
    const std::vector<std::string> streams =
        probed(dir, "source.mov", {"-show_entries", "stream=codec_type"});
    ASSERT_EQ(streams, (std::vector<std::string>{"video", "audio", "subtitle", "data", "data"}));
    struct Case {
        const char *out;
        std::vector<std::string> streams; // codec types, in order
    } cases[] = {
        {"out.mov", streams},
        {"out.mp4", streams},
        // Matroska takes no timecode track (its time goes as a tag) and no
        // mov_text, which is converted.
        {"out.mkv", {"video", "audio", "subtitle"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.out);
        const HudRun run = runHud(dir, {"render", "--quiet", "--in", "source.mov", "--out", c.out});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(probed(dir, c.out, {"-show_entries", "stream=codec_type"}), c.streams);
        EXPECT_EQ(probed(dir, c.out, {"-show_entries", "format_tags=title"}),
                  std::vector<std::string>{"Flight 7"});
        EXPECT_EQ(probed(dir, c.out, {"-show_entries", "format_tags=creation_time"}),
                  std::vector<std::string>{"2026-01-02T03:04:05.000000Z"});
        EXPECT_EQ(probed(dir, c.out, {"-show_entries", "chapter_tags=title"}),
                  (std::vector<std::string>{"Takeoff", "Climb"}));
    }
    // A range keeps the chapters it reaches, shifted with the frames.
    const HudRun run = runHud(dir, {"render", "--quiet", "--in", "source.mov", "--start", "0.6",
                                    "--out", "later.mov"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Takeoff ends at 0.5 s, before the range, and is dropped. Climb began at 0.5, which is 0.1 s
    // before the new start, so its start is held at 0 rather than going negative.
    EXPECT_EQ(probed(dir, "later.mov", {"-show_entries", "chapter_tags=title"}),
              std::vector<std::string>{"Climb"});
    EXPECT_EQ(probed(dir, "later.mov", {"-show_entries", "chapter=start_time"}),
              std::vector<std::string>{"0.000000"});
}

// A Matroska file with the clip's video and a DVD subtitle stream (pictures
// of text, which no text format holds) of one packet, written through
// libavformat: ffmpeg cannot make such pictures from text.
void addPictureSubtitles(const std::filesystem::path &clip, const std::filesystem::path &to)
{
    // The header must come before any packet and the trailer after the last one. ASSERT macros
    // return from this function alone, which is why it returns void; the calling test carries on
    // after such a failure.
    AVFormatContext *in = nullptr;
    ASSERT_EQ(avformat_open_input(&in, clip.c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(in, nullptr), 0);
    AVFormatContext *out = nullptr;
    ASSERT_GE(avformat_alloc_output_context2(&out, nullptr, "matroska", to.c_str()), 0);
    AVStream *video = avformat_new_stream(out, nullptr);
    avcodec_parameters_copy(video->codecpar, in->streams[0]->codecpar);
    // The tag copied from the MP4 names the codec in that container's terms; 0 lets the Matroska
    // muxer choose its own.
    video->codecpar->codec_tag = 0;
    video->time_base = in->streams[0]->time_base;
    AVStream *pictures = avformat_new_stream(out, nullptr);
    pictures->codecpar->codec_type = AVMEDIA_TYPE_SUBTITLE;
    pictures->codecpar->codec_id = AV_CODEC_ID_DVD_SUBTITLE;
    // Milliseconds, the unit Matroska uses by default, so the packet's duration of 200 below means
    // 0.2 s, half of the 0.4 s that the caller's 10 frames at 25 a second last.
    pictures->time_base = {1, 1000};
    ASSERT_GE(avio_open(&out->pb, to.c_str(), AVIO_FLAG_WRITE), 0);
    ASSERT_GE(avformat_write_header(out, nullptr), 0);
    AVPacket *packet = av_packet_alloc();
    ASSERT_GE(av_new_packet(packet, 8), 0);
    std::fill_n(packet->data, 8, uint8_t{0});
    packet->pts = packet->dts = 0;
    packet->duration = 200; // within the video, which sets the file's length
    packet->stream_index = 1;
    // This call takes over the packet's data and leaves the packet blank, so the same one can be
    // filled again by the reading loop.
    EXPECT_GE(av_interleaved_write_frame(out, packet), 0);
    while (av_read_frame(in, packet) >= 0) {
        // Writing the header may have changed video->time_base, so the times are converted to the
        // value it has now. Every packet is written as stream 0, so the clip must hold nothing but
        // its video.
        av_packet_rescale_ts(packet, in->streams[0]->time_base, video->time_base);
        packet->stream_index = 0;
        EXPECT_GE(av_interleaved_write_frame(out, packet), 0);
    }
    av_packet_free(&packet);
    // The trailer also writes out packets still held back for interleaving, so the file has to
    // stay open until after it; freeing the context does not close it.
    EXPECT_GE(av_write_trailer(out), 0);
    avio_closep(&out->pb);
    avformat_free_context(out);
    avformat_close_input(&in);
}

// The cues of each output are read back as SubRip, so words is both the input and, for a whole
// clip, the expected result, down to the blank line ffmpeg writes after the last cue. Two sources
// are needed to reach both conversion and plain copying in either container family.
TEST(VideoFootage, TextSubtitlesBecomeACodecTheContainerTakes)
{
    TempDir dir;
    const std::string words = "1\n00:00:00,000 --> 00:00:00,500\nhello <i>there</i>\n\n"
                              "2\n00:00:00,600 --> 00:00:00,900\nworld\n\n";
    dir.write("words.srt", words);
    for (auto [codec, file] : {std::pair{"mov_text", "mov_text.mp4"}, {"srt", "subrip.mkv"}})
        ASSERT_TRUE(ffmpeg(dir, {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-i",
                                 "words.srt", "-map", "0:v", "-map", "1:s", "-t", "1", "-c:v",
                                 "libx264", "-c:s", codec, "-metadata:s:s:0", "language=fra",
                                 file}));
    // In the last row --start 0.55 falls between frames at 25 a second: frame 13 is at 0.52 and
    // frame 14 at 0.56, so the output starts at 0.56. The first cue, over at 0.5, is gone, and the
    // second moves from 0.600-0.900 to 0.040-0.340.
    struct Case {
        const char *in, *out;
        std::vector<std::string> range;
        const char *codec; // of the output's subtitles
        std::string cues;  // as ffmpeg writes them out in SubRip
    } cases[] = {
        {"mov_text.mp4", "out.mkv", {}, "ass", words},
        {"mov_text.mp4", "out.webm", {}, "webvtt", words},
        {"subrip.mkv", "out.mp4", {}, "mov_text", words},
        {"mov_text.mp4", "copied.mov", {}, "mov_text", words},
        {"subrip.mkv", "copied.mkv", {}, "subrip", words},
        {"mov_text.mp4", "later.mkv", {"--start", "0.55"}, "ass",
         "1\n00:00:00,040 --> 00:00:00,340\nworld\n\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.in) + " to " + c.out);
        std::vector<std::string> args = {"render", "--quiet", "--in", c.in, "--out", c.out};
        args.insert(args.end(), c.range.begin(), c.range.end());
        const HudRun run = runHud(dir, args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(probed(dir, c.out, {"-select_streams", "s", "-show_entries",
                                      "stream=codec_name:stream_tags=language"}),
                  std::vector<std::string>{std::string(c.codec) + ",fra"});
        // Turned back into SubRip so that one form serves for ASS, WebVTT and mov_text alike, with
        // the italics and the times included.
        const HudRun cues = runProgram("ffmpeg", dir, {"-v", "error", "-i", c.out, "-map", "0:s",
                                                       "-f", "srt", "-"});
        EXPECT_EQ(cues.out, c.cues) << cues.err;
    }
    // Pictures of text go into Matroska as they are, but WebM takes none:
    // one line says which stream is left out.
    makeClip(dir / "clip.mp4", "64x48", 25, 10, {"-c:v", "libx264"});
    addPictureSubtitles(dir / "clip.mp4", dir / "pictures.mkv");
    HudRun run = runHud(dir, {"render", "--quiet", "--in", "pictures.mkv", "--out", "kept.mkv"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(probed(dir, "kept.mkv", {"-show_entries", "stream=codec_name"}),
              (std::vector<std::string>{"h264", "dvd_subtitle"}));
    run = runHud(dir, {"render", "--quiet", "--in", "pictures.mkv", "--out", "left.webm"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Streams count from 0, so the pictures are stream 1, after the video. The comparison covers
    // all of standard error: the warning appears despite --quiet, and nothing else does.
    EXPECT_EQ(run.err, "hud: warning: stream 1 of pictures.mkv (dvd_subtitle subtitles) is left "
                       "out: left.webm cannot hold them\n");
    EXPECT_EQ(probed(dir, "left.webm", {"-show_entries", "stream=codec_type"}),
              std::vector<std::string>{"video"});
}

// At 20 frames a second frame n is shown at n/20 s, and a time range takes the frames from its
// start up to but not including its end. --start 1.05 --duration 0.5 covers 1.05 to 1.55 s: frame
// 21 is in, frame 31 at 1.55 is out, so 21 to 30 remain. first and last are both included.
TEST(VideoFootage, EveryRangeFormIsWhatAPlainDecodeGives)
{
    // Keyframes every 8 frames, so that a range starts between them and
    // the seek to the keyframe before it must decode its way forward.
    TempDir dir;
    makeClip(dir / "clip.mp4", "64x48", 20, 40, {"-c:v", "libx264", "-g", "8", "-pix_fmt",
                                                 "yuv420p"}, "aac");
    const std::vector<Frame> all = decodeFrames(dir / "clip.mp4");
    ASSERT_EQ(all.size(), 40u);
    struct Case {
        std::vector<std::string> range;
        int first, last;
    } cases[] = {
        {{"--frames", "5-9"}, 5, 9},
        {{"--frames", "13"}, 13, 13},
        {{"--frames", "33-"}, 33, 39},
        {{"--start", "1.05", "--duration", "0.5"}, 21, 30},
        {{"--start", "0:01.5"}, 30, 39},
        {{"--start", "00:00:00.3", "--duration", "0.05"}, 6, 6},
        {{"--duration", "0.2"}, 0, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.range));
        // A directory for each case, so that its list shows a frame too many as well as one
        // missing. hud runs in it, hence the full path to the clip.
        TempDir out;
        std::vector<std::string> args = {"render", "--quiet", "--in", (dir / "clip.mp4").string(),
                                         "--out", "f_%d.png"};
        args.insert(args.end(), c.range.begin(), c.range.end());
        const HudRun run = runHud(out, args);
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> names;
        // The files keep the source's frame numbers instead of counting from 0: 33- gives f_33.png
        // to f_39.png.
        for (int n = c.first; n <= c.last; ++n)
            names.push_back("f_" + std::to_string(n) + ".png");
        std::sort(names.begin(), names.end());
        ASSERT_EQ(out.list(), names);
        for (int n = c.first; n <= c.last; ++n)
            EXPECT_EQ(standin::readImage((out / ("f_" + std::to_string(n) + ".png")).string()),
                      all[static_cast<size_t>(n)])
                << "frame " << n;
    }
}

// The clip has frames 0 to 39 over 2 s. A frame number is one less than the count it needs, so
// 38-45 asks for 46 frames and 40- for 41. 1:75 is refused since seconds after a minute stay below
// 60, and a duration of 0 would choose no frame.
TEST(VideoFootage, ARangePastTheEndIsRefusedBeforeDecoding)
{
    TempDir dir;
    makeClip(dir / "clip.mp4", "64x48", 20, 40, {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
    struct Case {
        std::vector<std::string> range;
        std::string message;
    } cases[] = {
        {{"--frames", "38-45"}, "video clip.mp4 has 40 frames, not the 46 that frame 45 needs"},
        {{"--frames", "40-"}, "video clip.mp4 has 40 frames, not the 41 that frame 40 needs"},
        {{"--start", "2.5"}, "video clip.mp4 is 2 s long: --start 2.5 is past its end"},
        {{"--frames", "1-2", "--start", "1"},
         "--frames and --start both choose the frames: give one of them"},
        {{"--start", "1:75"},
         "--start 1:75: expected a time in seconds (12.5, 1:02.5 or 00:01:02.5)"},
        {{"--duration", "0"},
         "--duration 0: expected a time in seconds above 0 (12.5, 1:02.5 or 00:01:02.5)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.range));
        std::vector<std::string> args = {"render", "--in", "clip.mp4", "--out", "out.mp4"};
        args.insert(args.end(), c.range.begin(), c.range.end());
        const HudRun run = runHud(dir, args);
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(run.err, "hud: error: " + c.message + "\n");
        EXPECT_EQ(dir.list(), std::vector<std::string>{"clip.mp4"});
    }
}

// Each input is tried twice. Without --allow-damaged it must fail with one line; with it, files
// that still hold pictures are rendered with a warning, and files with none still fail.
TEST(VideoFootage, DamagedVideosAreOneLineAndLeaveNothing)
{
    TempDir dir;
    makeClip(dir / "clip.mkv", "160x120", 25, 100, {"-c:v", "libx264", "-g", "25", "-pix_fmt",
                                                    "yuv420p"}, "aac");
    const std::string whole = TempDir::read(dir / "clip.mkv");
    // The first 60 percent of the bytes. The header at the front stays whole and still gives a
    // length of 4 s, more than the frames that remain.
    dir.write("truncated.mkv", whole.substr(0, whole.size() * 6 / 10));
    std::string corrupt = whole;
    // A fixed formula damages the same 3000 bytes in each run. None keeps its value: 7x + 13 = x
    // modulo 256 would need 6x = -13, and 6x is even while 13 is odd.
    for (size_t i = corrupt.size() * 4 / 10; i < corrupt.size() * 4 / 10 + 3000; ++i)
        corrupt[i] = static_cast<char>(corrupt[i] * 7 + 13);
    dir.write("corrupt.mkv", corrupt);
    // Two streams of different sizes one after the other.
    ASSERT_TRUE(ffmpeg(dir, {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-t", "1",
                             "-c:v", "libx264", "-pix_fmt", "yuv420p", "small.ts"}));
    // The offset of 1 s makes these times follow on from small.ts, and MPEG-TS files can be joined
    // by appending bytes. Each part has 25 frames, so the larger ones are frames 25-49, as the
    // message says.
    ASSERT_TRUE(ffmpeg(dir, {"-f", "lavfi", "-i", "testsrc2=size=192x144:rate=25", "-t", "1",
                             "-c:v", "libx264", "-pix_fmt", "yuv420p", "-output_ts_offset", "1",
                             "large.ts"}));
    dir.write("resized.ts", TempDir::read(dir / "small.ts") + TempDir::read(dir / "large.ts"));
    dir.write("empty.mp4", "");
    makeClip(dir / "sound.mkv", "8x8", 25, 1, {"-vn", "-c:a", "flac"}, "flac");
    struct Case {
        const char *in;
        std::string message; // after "hud: error: "
        bool renders;        // with --allow-damaged
    } cases[] = {
        {"truncated.mkv", "video truncated.mkv is damaged: frames ", true},
        {"corrupt.mkv", "video corrupt.mkv is damaged: frames ", true},
        {"resized.ts", "video resized.ts is damaged: frames 25-49 are resized to 192x144", true},
        {"empty.mp4", "cannot read video empty.mp4: mov,mp4,m4a,3gp,3g2,mj2: moov atom not found",
         false},
        {"sound.mkv", "cannot read video sound.mkv: it has no video stream", false},
    };
    // Listed once all inputs exist; a refused case must leave the directory just like this, so a
    // rendered output is removed at the end of its turn.
    const std::vector<std::string> inputs = dir.list();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        HudRun run = runHud(dir, {"render", "--in", c.in, "--out", "out.mp4"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.rfind("hud: error: " + c.message, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(dir.list(), inputs) << "nothing left at the output";

        run = runHud(dir, {"render", "--quiet", "--allow-damaged", "--in", c.in, "--out",
                           "out.mp4"});
        if (!c.renders) {
            EXPECT_EQ(run.status, 1);
            continue;
        }
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.rfind("hud: warning: video " + std::string(c.in) + " is damaged: ", 0),
                  0u)
            << run.err;
        const Probed p = probeOutput(dir / "out.mp4");
        EXPECT_GT(p.frames, 0);
        if (std::string(c.in) == "truncated.mkv") {
            // The sound cut where the pictures end, not at the file's end.
            const std::vector<double> video = packetTimes(dir, "out.mp4", "v");
            const std::vector<double> audio = packetTimes(dir, "out.mp4", "a");
            ASSERT_FALSE(video.empty());
            ASSERT_FALSE(audio.empty());
            // Packet times are start times, and sound packets do not line up with frames, so the
            // last one may start a little later: 0.1 s is two and a half frames at 25 a second.
            EXPECT_LT(audio.back(), video.back() + 0.1);
            EXPECT_LT(p.duration, 3.0) << "of the 4 s the file had whole";
        }
        std::filesystem::remove(dir / "out.mp4");
    }
}

// Sound that runs on after the pictures is common in edited footage, and
// no sign of a file cut short: Matroska gives the file's length, the
// longer stream's, and the video track's own only as a tag.
TEST(VideoFootage, AVideoShorterThanItsSoundIsWhole)
{
    TempDir dir;
    const struct {
        const char *name;
        std::vector<std::string> codecs;
    } clips[] = {
        {"clip.mkv", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"}},
        {"clip.webm", {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-c:a", "libopus"}},
        {"clip.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"}},
    };
    for (const auto &clip : clips) {
        SCOPED_TRACE(clip.name);
        // -t before an -i limits that input alone: 1 s of pictures, 25 frames, and 2 s of sound.
        std::vector<std::string> args = {"-f", "lavfi", "-t", "1", "-i",
                                         "testsrc2=size=64x48:rate=25", "-f", "lavfi", "-t", "2",
                                         "-i", "sine=frequency=440"};
        args.insert(args.end(), clip.codecs.begin(), clip.codecs.end());
        args.push_back(clip.name);
        ASSERT_TRUE(ffmpeg(dir, args));
        const HudRun run = runHud(dir, {"render", "--quiet", "--in", clip.name, "--out", "out.mkv"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(probeOutput(dir / "out.mkv").frames, 25);
    }
}

TEST(VideoFootage, DepthOptionsAndJobCounts)
{
    TempDir dir;
    makeClip(dir / "deep.mkv", "64x48", 25, 10, {"-c:v", "libx264", "-pix_fmt", "yuv420p10le"},
             "aac");
    struct Case {
        std::vector<std::string> args;
        std::string codecTag, pixelFormat;
    } cases[] = {
        {{"--out", "deep.mp4"}, "avc1", "yuv420p10le"},
        {{"--out", "tagged.mp4", "--codec", "libx265", "--encoder-option", "tag=hvc1",
          "--encoder-option", "preset=ultrafast", "--encoder-option", "x265-params=log-level=0"},
         "hvc1", "yuv420p10le"},
        {{"--out", "plain.mp4", "--pix-fmt", "yuv420p", "--muxer-option", "movflags=+faststart"},
         "avc1", "yuv420p"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::vector<std::string> args = {"render", "--quiet", "--in", "deep.mkv"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const HudRun run = runHud(dir, args);
        ASSERT_EQ(run.status, 0) << run.err;
        // Each row has to begin with --out and its file, as the name is taken from there.
        const std::string out = c.args[1];
        EXPECT_EQ(probed(dir, out, {"-select_streams", "v", "-show_entries",
                                    "stream=codec_tag_string,pix_fmt"}),
                  std::vector<std::string>{c.codecTag + "," + c.pixelFormat});
    }
    // movflags=+faststart puts the index before the pictures.
    const std::string plain = TempDir::read(dir / "plain.mp4");
    EXPECT_LT(plain.find("moov"), plain.find("mdat"));

    const HudRun bad = runHud(dir, {"render", "--in", "deep.mkv", "--out", "bad.mp4",
                                    "--encoder-option", "no-such-option=1"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "hud: error: cannot write video bad.mp4: libx264 has no option "
                       "no-such-option\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.mp4"));

    // The same bytes for any number of frames at once, audio and all.
    std::string first;
    for (const char *jobs : {"1", "3", "8"}) {
        SCOPED_TRACE(jobs);
        const HudRun run = runHud(dir, {"render", "--demo", "--quiet", "--in", "deep.mkv",
                                        "--jobs", jobs, "--out", "jobs.mp4"});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string bytes = TempDir::read(dir / "jobs.mp4");
        // The run with one job sets the standard, and 3 and 8 are held against it. EXPECT_TRUE
        // rather than EXPECT_EQ keeps two whole video files out of a failure message.
        if (first.empty())
            first = bytes;
        EXPECT_TRUE(bytes == first) << "--jobs " << jobs << " wrote other bytes";
    }
}

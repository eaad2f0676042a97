// The shipped telemetry examples, each its own log, mapping and design over
// footage of our own making, through the real module: at three frames the
// render is the render of a still scene holding what the log says there
// (the read-out digits, the meter lengths, the horizon's bank, the radar's
// contacts). The examples' designs are what their assignments make.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli_support.h"
#include "temp_dir.h"
#include "standin/images/image_frames.h"

namespace fs = std::filesystem;

namespace {

// Checks the telemetry examples against independent sources of the same picture. The first test
// renders a frame twice over one generated clip, once driven by the example's log and mapping and
// once from a still scene written by hand in the table below, and wants identical files. The
// second rebuilds each design from its text file of assignments, and the third compares the
// committed pictures with fresh ones. The examples folder is read in place, while everything
// produced goes into a temporary directory.
const fs::path kExamples = fs::path(HUD_EXAMPLES_DIR) / "telemetry";

struct Frame {
    // Frame 15 is 15 / 30 = 0.5 s into the clip, frame 90 is 3 s.
    int number;      // at 30 fps
    // A JSON fragment that is placed between "[" and "]", so it must not end in a comma. Values
    // are those after the mapping: for the drone, 9, 27 and 40.5 km/h appear as scales 0.2, 0.6
    // and 0.9, which is the speed divided by 45.
    const char *items; // the scene's items that show the same
};

// The name is the stem of the example's .hud and .toml files; the log is given in full because its
// extension differs, .csv or .gpx.
struct Example {
    const char *name, *log;
    std::vector<Frame> frames;
};

// What each example's log holds at 1 s, 2 s and 3 s (or 0.5 s, 1.5 s, 3 s).
const Example kExamplesTable[] = {
    {"drone", "drone.csv",
     {// roll -10, speed 2.5 m/s (9 km/h), height 5 m, battery 99.5 %
      {15, R"({"id": 7, "type": "object", "rotation": [0, 0, -10]},
              {"id": 8, "type": "object", "scale": [0.2, 0.995, 1]},
              {"id": 9, "type": "object", "position": [9, 5, 99.5]})"},
      // roll -20, 7.5 m/s (27 km/h), 15 m, 98.5 %
      {45, R"({"id": 7, "type": "object", "rotation": [0, 0, -20]},
              {"id": 8, "type": "object", "scale": [0.6, 0.985, 1]},
              {"id": 9, "type": "object", "position": [27, 15, 98.5]})"},
      // roll 15, 11.25 m/s (40.5 km/h), 30 m, 97 %
      {90, R"({"id": 7, "type": "object", "rotation": [0, 0, 15]},
              {"id": 8, "type": "object", "scale": [0.9, 0.97, 1]},
              {"id": 9, "type": "object", "position": [40.5, 30, 97]})"}}},
    {"bike", "bike.gpx",
     {// 5 m/s (18 km/h), heart rate 115, cadence 68
      {30, R"({"id": 20, "type": "object", "scale": [0.3333333333333333, 0.575, 0.5666666666666667]},
              {"id": 21, "type": "object", "position": [18, 115, 68]})"},
      {60, R"({"id": 20, "type": "object", "scale": [0.4, 0.6, 0.6333333333333333]},
              {"id": 21, "type": "object", "position": [21.6, 120, 76]})"},
      {90, R"({"id": 20, "type": "object", "scale": [0.4666666666666667, 0.625, 0.7]},
              {"id": 21, "type": "object", "position": [25.2, 125, 84]})"}}},
    {"radar", "contacts.csv",
     {// own ship 12 m north a second (in 30 m radar units); A still at
      // 615 m east and north; B going west, C east
      {30, R"({"id": 1, "type": "camera", "position": [0, 0, 0.4]},
              {"id": 31, "type": "object", "position": [615, 0, 615]},
              {"id": 32, "type": "object", "position": [-325, 0, 200]},
              {"id": 33, "type": "object", "position": [90, 0, -465]})"},
      {60, R"({"id": 1, "type": "camera", "position": [0, 0, 0.8]},
              {"id": 31, "type": "object", "position": [615, 0, 615]},
              {"id": 32, "type": "object", "position": [-340, 0, 200]},
              {"id": 33, "type": "object", "position": [130, 0, -465]})"},
      {90, R"({"id": 1, "type": "camera", "position": [0, 0, 1.2]},
              {"id": 31, "type": "object", "position": [615, 0, 615]},
              {"id": 32, "type": "object", "position": [-355, 0, 200]},
              {"id": 33, "type": "object", "position": [170, 0, -465]})"}}},
};

TEST(TelemetryExamples, EachRendersWhatItsLogSaysAtThreeFrames)
{
    TempDir dir;
    const std::string clip = (dir / "clip.mp4").string();
    // 3.5 s at 30 fps makes 105 frames, 0 to 104, so the last frame compared, 90, lies within the
    // clip.
    const std::string make = "ffmpeg -loglevel error -f lavfi -i testsrc2=s=320x240:r=30 -t 3.5 "
                             "-pix_fmt yuv420p -c:v libx264 " + shellQuote(clip);
    ASSERT_EQ(std::system(make.c_str()), 0);
    for (const Example &example : kExamplesTable) {
        const std::string design = (kExamples / (std::string(example.name) + ".hud")).string();
        for (const Frame &frame : example.frames) {
            SCOPED_TRACE(std::string(example.name) + " frame " + std::to_string(frame.number));
            const std::string n = std::to_string(frame.number);
            dir.write("still.json", std::string("{\"items\": [") + frame.items + "]}");
            // Both renders share the design, footage and frame, so a difference can only come from
            // where the items' values were taken. The range "15-15" selects a single frame.
            const std::vector<std::string> common = {"render", "--quiet", "--design", design,
                                                     "--in", clip, "--frames", n + "-" + n};
            std::vector<std::string> driven = common, still = common;
            driven.insert(driven.end(), {"--telemetry", (kExamples / example.log).string(), "--map",
                                         (kExamples / (std::string(example.name) + ".toml")).string(),
                                         "--out", "driven.png"});
            still.insert(still.end(), {"--scene", "still.json", "--out", "still.png"});
            HudRun run = runHud(dir, driven);
            ASSERT_EQ(run.status, 0) << run.err;
            // A successful exit is not enough: a warning about the log would show up here even if
            // the picture came out right.
            EXPECT_EQ(run.err, "") << "no gaps and no warnings in the example";
            run = runHud(dir, still);
            ASSERT_EQ(run.status, 0) << run.err;
            // Both pictures are written by the same program in the same way, so the files can be
            // compared byte for byte. The comparison sits inside EXPECT_TRUE to keep image bytes
            // out of the failure message.
            EXPECT_TRUE(TempDir::read(dir / "driven.png") == TempDir::read(dir / "still.png"))
                << "the render differs from the still scene's";
        }
    }
}

TEST(TelemetryExamples, TheDesignsAreWhatTheirAssignmentsMake)
{
    TempDir dir;
    for (const char *name : {"drone", "bike", "radar"}) {
        SCOPED_TRACE(name);
        const std::string design = (dir / (std::string(name) + ".hud")).string();
        ASSERT_EQ(runHud(dir, {"new", design}).status, 0);
        std::vector<std::string> args = {"set", design};
        // One or more assignments to a line, separated by spaces; blank lines and lines starting
        // with "#" are skipped. All of them are collected into the arguments of a single hud set.
        std::string text = TempDir::read(kExamples / (std::string(name) + ".txt"));
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            // Without a final newline end is npos, and end - at is then far longer than the text;
            // substr stops at the end of the text, and the next line sets at to the size so that
            // the loop ends.
            const std::string line = text.substr(at, end - at);
            at = end == std::string::npos ? text.size() : end + 1;
            if (line.empty() || line[0] == '#')
                continue;
            size_t w = 0;
            while (w < line.size()) {
                size_t space = line.find(' ', w);
                if (space == std::string::npos)
                    space = line.size();
                // Two spaces in a row give an empty word here, which would otherwise reach hud set
                // as an empty argument.
                if (space > w)
                    args.push_back(line.substr(w, space - w));
                // After the last word this is one past the line's length, which ends the loop.
                w = space + 1;
            }
        }
        ASSERT_EQ(runHud(dir, args).status, 0);
        // The rebuilt design must match the shipped one byte for byte, so a change to the .txt
        // file or to the defaults of hud new means regenerating the .hud file.
        EXPECT_TRUE(TempDir::read(design) == TempDir::read(kExamples / (std::string(name) + ".hud")));
    }
}

TEST(TelemetryExamples, CommittedPicturesAreWhatTheBuildRenders)
{
    TempDir dir;
    for (const char *name : {"drone", "bike", "radar"}) {
        SCOPED_TRACE(name);
        const fs::path out = dir / (std::string(name) + ".png");
        // The paths are quoted because the command goes through a shell and they may hold spaces;
        // name comes from the fixed list above and needs no quoting.
        const std::string command = shellQuote((kExamples / "render-picture.sh").string()) + " " +
                                    shellQuote(HUD_BINARY) + " " + name + " " + shellQuote(out.string());
        ASSERT_EQ(std::system(command.c_str()), 0);
        const fs::path committed =
            fs::path(HUD_DOCS_DIR) / "pictures" / ("telemetry-" + std::string(name) + ".png");
        // Decoded pixels are compared, not files, so a picture that was merely compressed
        // differently still passes.
        EXPECT_TRUE(standin::readImage(out.string()).toRgba8() ==
                    standin::readImage(committed.string()).toRgba8())
            << committed << " differs from what the build renders: run scripts/make-docs.sh";
    }
}

} // namespace

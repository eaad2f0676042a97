// hud scene import and hud render --telemetry, through the real program:
// each mistake in one clear line with file:line:column and nothing written;
// every form of time sync putting a known event on the expected frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "cli_support.h"
#include "studio_process.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Runs scene import, render and the studio on small logs and checks what they write, or that they
// write nothing. kMap and kLog are the good pair: the error rows swap one of them for a broken
// variant, or add a broken time map, and the studio test uses both as they are. The sync test
// brings its own log with a sudden jump and compares telemetry renders with still scenes from
// either side of it. Expected messages quote places in kMap, such as 4:10 for alt_ft and 7:26 for
// speed, so moving text in it changes them.
const char *kMap = "[constants]\n"
                   "ft = 0.3048\n"
                   "[computed]\n"
                   "alt_m = \"alt_ft * ft\"\n"
                   "[[item]]\n"
                   "id = 7\n"
                   "position = [0, \"alt_m\", \"speed\"]\n";

// Heights are in feet and the mapping multiplies them by 0.3048, so 100, 110 and 120 become 30.48,
// 33.528 and 36.576.
const char *kLog = "time,alt_ft,speed\n0,100,5\n0.5,110,6\n1,120,7\n";

TEST(TelemetryImport, WritesTheItemsKeyedInSeconds)
{
    TempDir dir;
    dir.write("log.csv", kLog);
    dir.write("map.toml", kMap);
    HudRun run = runHud(dir, {"scene", "import", "log.csv", "--map", "map.toml", "--out", "s.json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "hud: wrote s.json\n");
    // Compared in full, so layout and number format count too. Each key is the time followed by
    // the three coordinates: 0.5 s gives 0, then 110 * 0.3048 = 33.528, then the speed 6
    // unchanged.
    EXPECT_EQ(TempDir::read(dir / "s.json"),
              "{\n  \"keys\": \"seconds\",\n  \"items\": [\n    {\"id\": 7, \"type\": \"object\",\n"
              "     \"position\": [\n       [0, 0, 30.48, 5],\n       [0.5, 0, 33.528, 6],\n"
              "       [1, 0, 36.576, 7]]}\n  ]\n}\n");
    // and the scene reads back for a render
    run = runHud(dir, {"render", "--scene", "s.json", "--frames", "0-1", "--out", "f_%d.png",
                       "--quiet"});
    EXPECT_EQ(run.status, 0) << run.err;
}

TEST(TelemetryImport, EachMistakeIsOneLineWithItsPlaceAndNothingIsWritten)
{
    struct Row {
        // A null log stands for the GPX case. The message is the expected start of the error,
        // since some rows stop where the parser's own wording begins.
        const char *what, *log, *map, *message;
        // Options put after the common ones; the time map row is the one that uses them.
        std::vector<std::string> extra;
    } rows[] = {
        {"unparsable number", "time,alt_ft,speed\n0,100,5\n0.5,1l0,6\n", kMap,
         "log.csv:3:5: \"1l0\" is not a number (column \"alt_ft\", which map.toml:4 uses)", {}},
        {"time going backwards", "time,alt_ft,speed\n0,100,5\n1,110,6\n0.5,120,7\n", kMap,
         "log.csv:4:1: time goes backwards: 0.5 comes before line 3's (rows go in rising time "
         "order)", {}},
        {"unparsable time", "time,alt_ft,speed\n0,100,5\nsoon,110,6\n", kMap,
         "log.csv:3:1: \"soon\" is not a time (column \"time\": seconds or an ISO 8601 date)", {}},
        {"missing column", "time,alt_ft,sped\n0,100,5\n", kMap,
         "map.toml:7:26: no column \"speed\" in log.csv (did you mean \"sped\"?)", {}},
        {"missing column in a computed one", "time,altft,speed\n0,100,5\n", kMap,
         "map.toml:4:10: no column \"alt_ft\" in log.csv (did you mean \"altft\"?)", {}},
        {"short row", "time,alt_ft,speed\n0,100,5\n0.5,110\n", kMap,
         "log.csv:3:1: 2 fields where the header has 3", {}},
        {"open quote", "time,alt_ft,speed\n0,100,5\n0.5,\"110,6\n", kMap,
         "log.csv:3:5: this quoted field has no closing quote", {}},
        {"mapping syntax", kLog, "[[item]]\nid = 7\nposition = [0, \"alt_ft\"\n",
         "map.toml:3:25: ", {}},
        {"unknown mapping key", kLog, "[[item]]\nid = 7\nrotaton = [0, 0, 0]\n",
         "map.toml:3:1: unknown key \"rotaton\" in [[item]] (did you mean \"rotation\"?)", {}},
        {"expression syntax", kLog, "[[item]]\nid = 7\nscale = [\"speed *\", 1, 1]\n",
         "map.toml:3:", {}},
        {"bad gpx", nullptr, kMap, "log.gpx:3:3: not well-formed XML: ", {}},
        {"time map going back", kLog, kMap,
         "times.txt:2:3: times go in rising order, both the footage's and the telemetry's",
         {"--time-map", "times.txt"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        const std::string log = row.log ? "log.csv" : "log.gpx";
        dir.write(log, row.log ? row.log : "<gpx version=\"1.1\">\n<trk><trkseg>\n</trk>\n");
        dir.write("map.toml", row.map);
        // Footage rises from 0 to 1 while telemetry falls from 5 to 4, and the place 2:3 is that
        // 4. The file is written for every row, so the final directory listing has the same shape
        // throughout.
        dir.write("times.txt", "0 5\n1 4\n");
        std::vector<std::string> args = {"scene", "import", log, "--map", "map.toml", "--out", "s.json"};
        args.insert(args.end(), row.extra.begin(), row.extra.end());
        const HudRun run = runHud(dir, args);
        EXPECT_EQ(run.status, 1);
        const std::string prefix = std::string("hud: error: ") + row.message;
        EXPECT_EQ(run.err.substr(0, prefix.size()), prefix) << run.err;
        // The first newline must also be the last character, which rules out a second line.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
        EXPECT_FALSE(fs::exists(dir / "s.json"));
        // Listing the whole directory also catches a partial or temporary output left under
        // another name than s.json.
        EXPECT_EQ(dir.list(), (std::vector<std::string>{log, "map.toml", "times.txt"}));
    }
}

TEST(TelemetryImport, GpsbabelMissingIsSaidPlainly)
{
    TempDir dir;
    // The length is passed explicitly, so exactly these two bytes are written whatever their
    // values.
    dir.write("ride.fit", std::string("\x0e\x10", 2));
    dir.write("map.toml", kMap);
    // Created empty and then used as the whole PATH, so a gpsbabel installed on the machine
    // running the test cannot be found.
    fs::create_directories(dir / "bin");
    // A PATH with hud's own folder and nothing else: no gpsbabel.
    const HudRun run = runHud(dir, {"scene", "import", "ride.fit", "--map", "map.toml", "--out",
                                    "s.json"},
                              "", {"env", "PATH=" + (dir / "bin").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("ride.fit: reading it needs gpsbabel, which could not be run"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("apt-get install gpsbabel"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "s.json"));
}

// TMPDIR set for the test's lifetime, then put back.
class TmpdirSetting {
public:
    // Changes the environment of the whole test process, which programs started afterwards
    // inherit. It therefore has to be constructed before the studio is started.
    explicit TmpdirSetting(const fs::path &dir)
    {
        // Copied into a string before setenv, because the pointer from getenv may no longer hold
        // the old value after it.
        if (const char *before = std::getenv("TMPDIR"))
            saved_ = before;
        setenv("TMPDIR", dir.c_str(), 1);
    }
    ~TmpdirSetting()
    {
        if (saved_)
            setenv("TMPDIR", saved_->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

private:
    // Empty when TMPDIR was not set at all, which differs from being set to an empty string: the
    // destructor removes the variable in the first case and restores it in the second.
    std::optional<std::string> saved_;
};

// The studio's folders for a telemetry scene under dir.
std::vector<std::string> telemetryFolders(const TempDir &dir)
{
    std::vector<std::string> found;
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test.
    for (const std::string &name : dir.list("tmp"))
        if (name.rfind("hud-studio-telemetry-", 0) == 0)
            found.push_back(name);
    return found;
}

TEST(TelemetryImport, TheStudioShowsTheItemsTheLogDrives)
{
    TempDir dir;
    dir.write("log.csv", kLog);
    dir.write("map.toml", kMap);
    // Must exist before the studio starts, since it is about to be named as the temporary
    // directory.
    fs::create_directories(dir / "tmp");
    {
        // The studio's own temporary folder goes where TMPDIR says, here.
        TmpdirSetting tmpdir(dir / "tmp");
        // Declared after tmpdir and so destroyed before it; the old TMPDIR comes back once the
        // studio object is gone.
        StudioProcess studio(dir / "design.hud",
                             {"--telemetry", (dir / "log.csv").string(), "--map", (dir / "map.toml").string()});
        ASSERT_GT(studio.port(), 0);
        const std::vector<std::string> folders = telemetryFolders(dir);
        // The folder can only be inspected while the studio runs. An assertion is used because the
        // next line indexes the first entry.
        ASSERT_EQ(folders.size(), 1u) << ::testing::PrintToString(dir.list("tmp"));
        const std::string scene = TempDir::read(dir / "tmp" / folders[0] / "scene.json");
        EXPECT_NE(scene.find("\"keys\": \"seconds\""), std::string::npos) << scene;
        // The log's last row after the mapping: 120 * 0.3048 = 36.576 at 1 s, which shows that the
        // computed column was worked out too.
        EXPECT_NE(scene.find("[1, 0, 36.576, 7]"), std::string::npos) << scene;
        kill(studio.pid(), SIGTERM);
        int status = 0;
        // Waits until the studio has really exited; without it the check below could look before
        // the folder had been removed.
        waitpid(studio.pid(), &status, 0);
    }
    EXPECT_EQ(telemetryFolders(dir), std::vector<std::string>{}) << "the studio leaves no folder behind";
}

// A plain video of 30 fps that says it began at 12:00:10 on the log's day.
void makeClip(const TempDir &dir)
{
    // 4 s at 30 fps gives frames 0 to 119, enough for the latest event at frame 90. The creation
    // time puts the clip's start 10 s after the log's first row.
    const std::string command =
        "ffmpeg -loglevel error -f lavfi -i color=c=0x203040:s=160x120:r=30 -t 4 -pix_fmt "
        "yuv420p -c:v libx264 -metadata creation_time=2024-05-01T12:00:10Z " +
        shellQuote((dir / "clip.mp4").string());
    ASSERT_EQ(std::system(command.c_str()), 0);
}

TEST(TelemetrySync, EverySyncFormPutsTheEventOnItsFrame)
{
    TempDir dir;
    // The log still says 0 at 11.99 s and 500 at 12 s. One frame earlier is 1/30 s back, or 4/30 s
    // at speed 4, and both fall before 11.99 s, so the earlier frame shows a plain 0 and not a
    // value from within the jump.
    makeClip(dir);
    // The height jumps from 0 to 500 at 12:00:12, 12 s into the log.
    dir.write("log.csv", "time,alt\n2024-05-01T12:00:00Z,0\n2024-05-01T12:00:11.99Z,0\n"
                         "2024-05-01T12:00:12Z,500\n2024-05-01T12:00:30Z,500\n");
    dir.write("map.toml", "[[item]]\nid = 7\nposition = [0, \"alt\", 0]\n");
    dir.write("times.txt", "# footage, telemetry\n0 9\n3 12\n");
    dir.write("before.json", R"({"items": [{"id": 7, "type": "object", "position": [0, 0, 0]}]})");
    dir.write("after.json", R"({"items": [{"id": 7, "type": "object", "position": [0, 500, 0]}]})");
    const std::string design = std::string(HUD_EXAMPLES_DIR) + "/designs/coords.hud";
    struct Row {
        const char *form;
        std::vector<std::string> options;
        // Found by solving for telemetry second 12. Offset 11 gives 12 - 11 = 1 s, frame 30;
        // creation time gives 12 - 10 = 2 s, frame 60, and with -0.5 added 2.5 s, frame 75. At
        // speed 4 from offset 10 it is (12 - 10) / 4 = 0.5 s, frame 15. The time map pairs footage
        // 3 s with telemetry 12 s, frame 90.
        int frame; // the first frame that shows the event
    } rows[] = {
        {"offset", {"--offset", "11"}, 30},
        {"creation time", {"--sync", "creation-time"}, 60},
        {"creation time, fine-tuned", {"--sync", "creation-time", "--offset", "-0.5"}, 75},
        {"speed", {"--offset", "10", "--speed", "4"}, 15},
        {"time map", {"--time-map", "times.txt"}, 90},
    };
    // Renders just two frames, the one before the event and the event's own, so that an error of a
    // single frame in either direction is noticed. The pattern in out is filled with the frame
    // number.
    const auto render = [&](const std::vector<std::string> &extra, int frame, const std::string &out) {
        std::vector<std::string> args = {"render", "--quiet", "--design", design, "--in", "clip.mp4",
                                         "--frames", std::to_string(frame - 1) + "-" + std::to_string(frame),
                                         "--out", out};
        args.insert(args.end(), extra.begin(), extra.end());
        return runHud(dir, args);
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.form);
        std::vector<std::string> options = {"--telemetry", "log.csv", "--map", "map.toml"};
        options.insert(options.end(), row.options.begin(), row.options.end());
        HudRun run = render(options, row.frame, "t_%03d.png");
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_EQ(render({"--scene", "before.json"}, row.frame, "b_%03d.png").status, 0);
        ASSERT_EQ(render({"--scene", "after.json"}, row.frame, "a_%03d.png").status, 0);
        char before[16], at[16];
        // Must follow the same %03d pattern as the output names passed to render; frame 29 becomes
        // 029.png.
        std::snprintf(before, sizeof before, "%03d.png", row.frame - 1);
        std::snprintf(at, sizeof at, "%03d.png", row.frame);
        EXPECT_EQ(TempDir::read(dir / ("t_" + std::string(before))),
                  TempDir::read(dir / ("b_" + std::string(before))))
            << "frame " << row.frame - 1 << " still shows 0";
        EXPECT_EQ(TempDir::read(dir / ("t_" + std::string(at))),
                  TempDir::read(dir / ("a_" + std::string(at))))
            << "frame " << row.frame << " shows 500";
        // Guards the two checks above: if the design did not show the height, the still pictures
        // would be equal and every sync form would seem to pass.
        EXPECT_NE(TempDir::read(dir / ("a_" + std::string(at))),
                  TempDir::read(dir / ("b_" + std::string(at))));
    }
}

} // namespace

// Commands that would destroy a file they read, or one that is no design:
// refused unless --force, with what the file looks like; read-only commands
// warn and go on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_support.h"
#include "standin/files/design_file.h"
#include "standin/images/image_frames.h"

namespace {

// Heads the script that prepare() writes to edit.txt, naming the panel its set and ok lines are
// for.
const std::string mainLine = "panel \"Kelvra Head-Up-Display (v2.5)\"\n";

// Bytes of the inputs as they were before a command ran, to compare with the directory afterwards.
// The length of png also fills in the size that the messages quote.
struct Files {
    std::string png, design, json;
};

// a.png, d.hud (a design), s.json, f_0001.png, f_0002.png, edit.txt
Files prepare(const TempDir &dir)
{
    // One encoding copied, so that each input is compared with its own bytes.
    standin::writeImage((dir / "a.png").string(), standin::Frame(3, 2));
    std::filesystem::copy_file(dir / "a.png", dir / "f_0001.png");
    std::filesystem::copy_file(dir / "a.png", dir / "f_0002.png");
    dir.write("d.hud", TempDir::read(std::string(HUD_EXAMPLES_DIR) + "/demo.hud"));
    // Exactly 12 bytes with the newline, a count the expected messages below spell out; changing
    // this text means changing them too.
    dir.write("s.json", "{\"fps\": 25}\n");
    dir.write("edit.txt", mainLine + "set \"Pixel Expand :\" 2\nok\n");
    return {TempDir::read(dir / "a.png"), TempDir::read(dir / "d.hud"),
            TempDir::read(dir / "s.json")};
}

TEST(InputProtection, WhatAFileLooksLike)
{
    // An empty kind means the bytes pass as a design. Length matters as well as content: "100 0 0
    // 7" padded to 4096 bytes passes, while "100 0 0" alone is text of 7 bytes. Sizes count bytes,
    // not characters, so the four letters of the UTF-8 row make 5. Literals holding a NUL need an
    // explicit length, and "\x7F" stands apart from "ELF" because E would be read as another hex
    // digit.
    const struct {
        const char *what;
        std::string bytes;
        std::optional<std::string> kind;
    } rows[] = {
        {"nothing: a new design", "", std::nullopt},
        {"a design", "100 0 0 7" + std::string(4096 - 9, '\0'), std::nullopt},
        {"a design of text alone", std::string(4096, '7'), std::nullopt},
        {"a block with control bytes", "\x01\x02" + std::string(4094, '\0'),
         "binary data of 4096 bytes"},
        {"a short design", "100 0 0", "text of 7 bytes"},
        {"a PNG", std::string("\x89PNG\r\n\x1a\n", 8) + "rest", "a PNG image of 12 bytes"},
        {"a JPEG", "\xFF\xD8\xFF\xE0", "a JPEG image of 4 bytes"},
        {"a TIFF", std::string("II*\0", 4), "a TIFF image of 4 bytes"},
        {"an EXR", "\x76\x2F\x31\x01", "an OpenEXR image of 4 bytes"},
        {"a program", "\x7F" "ELF", "a program or library of 4 bytes"},
        {"JSON", " \n{\"fps\": 30}", "JSON text of 13 bytes"},
        {"one byte", "x", "text of 1 byte"},
        {"UTF-8 text", "caf\xC3\xA9", "text of 5 bytes"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(standin::notADesign(row.bytes), row.kind);
    }
}

TEST(InputProtection, SetAndEditRefuseAFileThatIsNoDesign)
{
    // In err, {png} stands for the size of a.png, which depends on the encoder and is known only
    // once prepare() has run. The refusals exit with 1 and leave the target alone; warnings go
    // with exit 0.
    struct Row {
        std::vector<std::string> args;
        int status;
        std::string err;
        bool changed; // the file was written
    } rows[] = {
        {{"set", "a.png", "baseSize=7"}, 1,
         "hud: error: a.png is not a design: it looks like a PNG image of {png} bytes (--force "
         "writes a design over it)\n",
         false},
        {{"set", "s.json", "baseSize=7"}, 1,
         "hud: error: s.json is not a design: it looks like JSON text of 12 bytes (--force writes "
         "a design over it)\n",
         false},
        {{"edit", "a.png", "--script", "edit.txt"}, 1,
         "hud: error: a.png is not a design: it looks like a PNG image of {png} bytes (--force "
         "saves a design over it)\n",
         false},
        {{"set", "--force", "a.png", "baseSize=7"}, 0, "", true},
        {{"edit", "--force", "a.png", "--script", "edit.txt"}, 0, "", true},
        // nothing is saved: a warning only
        {{"edit", "a.png", "--dump-panels"}, 0,
         "hud: warning: a.png is not a design: it looks like a PNG image of {png} bytes; read as "
         "one\n",
         false},
        {{"show", "a.png"}, 0,
         "hud: warning: a.png is not a design: it looks like a PNG image of {png} bytes; read as "
         "one\n",
         false},
        {{"set", "empty.hud", "baseSize=7"}, 0, "", true},
        {{"set", "d.hud", "baseSize=7"}, 0, "", true},
    };
    for (const Row &row : rows) {
        std::string trace;
        for (const std::string &a : row.args)
            trace += a + " ";
        SCOPED_TRACE(trace);
        // A fresh directory for each row, because the rows that succeed in writing would otherwise
        // hand their changed files to the next one.
        TempDir dir;
        const Files files = prepare(dir);
        dir.write("empty.hud", "");
        // Finds the file argument by position. For set it is the last but one, before the
        // assignment; for edit and show it is the first argument after the command, or the one
        // after --force. So {"edit", "--force", "a.png", ...} gives index 2 and {"show", "a.png"}
        // gives index 1. A row with its options in another order needs this changed.
        const std::string target = row.args[0] == "set" ? row.args[row.args.size() - 2]
                                                        : row.args[row.args[1] == "--force" ? 2 : 1];
        const std::string before = TempDir::read(dir / target);
        HudRun run = runHud(dir, row.args);
        EXPECT_EQ(run.status, row.status);
        std::string err = row.err;
        const size_t at = err.find("{png}");
        if (at != std::string::npos)
            err.replace(at, 5, std::to_string(files.png.size()));
        EXPECT_EQ(run.err, err);
        const std::string after = TempDir::read(dir / target);
        if (row.changed) {
            EXPECT_EQ(after.size(), 4096u);
            // Size alone proves little, since a target that already was a 4096-byte block would
            // pass without being written; its contents must differ too.
            EXPECT_NE(after, before);
        } else {
            EXPECT_EQ(after, before);
        }
    }
}

TEST(InputProtection, RenderWarnsOfADesignThatIsNoDesign)
{
    TempDir dir;
    prepare(dir);
    // JSON text given as a design is only read here, so the command warns, still exits with 0 and
    // writes its image.
    HudRun run = runHud(dir, {"render", "--design", "s.json", "--quiet", "--out", "o.png"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "hud: warning: s.json is not a design: it looks like JSON text of 12 "
                       "bytes; read as one\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "o.png"));
}

TEST(InputProtection, RenderRefusesAnOutputThatNamesAnInput)
{
    // The args follow "render --quiet". Inputs are matched as files, not as spellings: ./a.png, a
    // path through sub/.. and a symbolic link all count as the input. Only names the chosen frames
    // really produce matter: frames 2-3 may write f_0002.png while a.png is the input, and
    // f_%d.png gives f_1.png, which is not f_0001.png.
    struct Row {
        std::vector<std::string> args;
        std::string err; // empty: allowed
    } rows[] = {
        {{"--in", "f_%04d.png", "--frames", "1-2", "--out", "f_%04d.png"},
         "--out f_%04d.png (frame 1) would write over the input f_0001.png"},
        {{"--in", "f_%04d.png", "--frames", "1-2", "--out", "sub/../f_####.png"},
         "--out sub/../f_####.png (frame 1) would write over the input f_0001.png"},
        {{"--in", "a.png", "--out", "./a.png"}, "--out ./a.png would write over the input a.png"},
        {{"--in", "a.png", "--out", "link.png"},
         "--out link.png would write over the input a.png"},
        {{"--in", "f_%04d.png", "--frames", "2", "--out", "f_%04d.png"},
         "--out f_%04d.png (frame 2) would write over the input f_0002.png"},
        {{"--design", "d.hud", "--save-scene", "d.hud"},
         "--save-scene d.hud would write over the input d.hud"},
        {{"--in", "f_%04d.png", "--frames", "1-2", "--save-scene", "f_0002.png"},
         "--save-scene f_0002.png would write over the input f_0002.png"},
        // frames outside the span, other names: nothing read is written
        {{"--in", "a.png", "--frames", "2-3", "--out", "f_%04d.png"}, ""},
        {{"--in", "f_%04d.png", "--frames", "1-2", "--out", "f_%d.png"}, ""},
        {{"--scene", "s.json", "--save-scene", "t.json"}, ""},
        // the scene written back in place, as --save-scene is meant to
        {{"--scene", "s.json", "--save-scene", "s.json"}, ""},
    };
    // Each row runs without and with --force; with it, even the refused rows must succeed
    // silently.
    for (const bool force : {false, true}) {
        for (const Row &row : rows) {
            std::vector<std::string> args = {"render", "--quiet"};
            if (force)
                args.push_back("--force");
            args.insert(args.end(), row.args.begin(), row.args.end());
            std::string trace;
            for (const std::string &a : args)
                trace += a + " ";
            SCOPED_TRACE(trace);
            TempDir dir;
            const Files files = prepare(dir);
            // The sub/../ row needs this directory to exist, or the system could not resolve the
            // path through it.
            std::filesystem::create_directory(dir / "sub");
            // The relative target is looked up from the link's own directory, so it means the
            // a.png beside it.
            std::filesystem::create_symlink("a.png", dir / "link.png");
            HudRun run = runHud(dir, args);
            if (row.err.empty() || force) {
                EXPECT_EQ(run.status, 0) << run.err;
                EXPECT_EQ(run.err, "");
                continue;
            }
            // This refusal exits with 2, unlike the 1 that set and edit return for a file that is
            // no design.
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.err, "hud: error: " + row.err + " (--force allows it)\n");
            EXPECT_EQ(TempDir::read(dir / "a.png"), files.png);
            EXPECT_EQ(TempDir::read(dir / "d.hud"), files.design);
            EXPECT_EQ(TempDir::read(dir / "s.json"), files.json);
            // f_0001.png began as a copy of a.png, so the same saved bytes serve for both.
            EXPECT_EQ(TempDir::read(dir / "f_0001.png"), files.png);
        }
    }
}

TEST(InputProtection, AFrameNumberFieldWiderThanANameIsRefused)
{
    TempDir dir;
    // The name would take 2 + 300 + 4 = 306 bytes, over the limit of 255. The second run's 200
    // digits make 206 and fit.
    HudRun run = runHud(dir, {"render", "--frames", "0-1", "--out", "f_%0300d.png"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "hud: error: --out f_%0300d.png: the frame number's field makes frame 0's "
                       "name longer than the 255 bytes a file name can be\n");
    HudRun fits = runHud(dir, {"render", "--frames", "0-1", "--quiet", "--out", "f_%0200d.png"});
    EXPECT_EQ(fits.status, 0) << fits.err;
    // Counting the directory also shows that the refused run before it left nothing behind.
    EXPECT_EQ(dir.list().size(), 2u) << "two frames, two names";
}

} // namespace

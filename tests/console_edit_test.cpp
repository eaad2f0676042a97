// hud-console --edit, the built program: it must save, dump and refuse
// exactly as `hud edit` does on the same script, and its log must say what
// the module said and how the edit ended, since the Windows comparison
// trusts what the two consoles agree on.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli_support.h"

namespace {

namespace fs = std::filesystem;

const std::string mainLine = "panel \"Kelvra Head-Up-Display (v2.5)\"\n";

// A missing file gives nullopt, not an empty string. Two missing files therefore compare equal,
// while a missing file and an empty one do not.
std::optional<std::string> fileIn(const TempDir &dir, const std::string &name)
{
    if (!fs::exists(dir / name))
        return std::nullopt;
    return TempDir::read(dir / name);
}

// The arguments come by value because the module option is inserted in front of them; the caller's
// row stays as it was.
HudRun runConsole(const TempDir &dir, std::vector<std::string> args)
{
    args.insert(args.begin(), {"--module", HUD_MODULE_PATH});
    return runProgram(HUD_CONSOLE_BINARY, dir, args);
}

TEST(ConsoleEdit, SavesDumpsAndRefusesAsHudEditDoes)
{
    const struct {
        const char *what;
        bool existing; // a design with the defaults is there before the edit
        std::string script;
        int status;
        std::string log;
        bool written;
        // Just the last row sets this to false. Its unknown command is refused before a panel
        // opens, although the panel line stands above it, while the missing control in the row
        // before is found with the main panel already open.
        bool dumped = true; // a panel opened before the play ended
    } rows[] = {
        {"a sub-panel and the main panel, a message from the module", false,
         mainLine + "choose \"Static Items :\" 1\n  panel \"H.U.D Boxes\"\n  set \"Box 2\" on\n"
                    "  set \"W :\"#2 40\n  ok\nfile \"Load HUD\" \"\"\nok\n",
         0, "  error \"Nope - Load didn't work...\" \"(Because you clicked CANCEL? Hope so!)\"\nwrote\n",
         true},
        {"a new design cancelled", false, mainLine + "cancel\n", 0, "not written\n", false},
        {"an existing design cancelled after a sub-panel's OK", true,
         mainLine + "choose \"Static Items :\" 0\n  panel \"H.U.D Lines\"\n  set \"Line 1\" on\n"
                    "  ok\ncancel\n",
         0, "wrote\n", true},
        {"a control the panel lacks", false, mainLine + "set \"Nope :\" 1\nok\n", 1,
         "failed: edit.txt:2: panel \"Kelvra Head-Up-Display (v2.5)\": has no control labelled "
         "\"Nope :\"\n",
         false},
        {"a line that is no command", true, mainLine + "sett \"Digit Size :\" 1\nok\n", 1,
         "failed: edit.txt:2: unknown command \"sett\" (did you mean \"set\"?)\n", false, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        TempDir consoleDir, hudDir;
        // Both directories must start alike, so hud new makes the existing design for the console
        // as well.
        for (const TempDir *dir : {&consoleDir, &hudDir}) {
            dir->write("edit.txt", row.script);
            if (row.existing) {
                ASSERT_EQ(runHud(*dir, {"new", "design.hud"}).status, 0);
            }
        }
        // Read after the setup and before the edit. For a new design it is nullopt, so the later
        // comparison with it also notices a file coming into being.
        const std::optional<std::string> before = fileIn(consoleDir, "design.hud");

        HudRun console = runConsole(consoleDir, {"--edit", "design.hud", "--script", "edit.txt",
                                                 "--dump", "panels.txt", "--log", "edit.log"});
        HudRun hud = runHud(hudDir, {"edit", "design.hud", "--script", "edit.txt", "--dump-panels"});
        EXPECT_EQ(console.status, row.status) << console.err;
        EXPECT_EQ(hud.status, row.status) << hud.err;
        EXPECT_EQ(fileIn(consoleDir, "edit.log"), row.log);
        if (row.status != 0) {
            // "failed: " is 8 characters. The rest, with its newline, is the reason that both
            // programs print after their own prefixes.
            const std::string reason = row.log.substr(8); // after "failed: "
            EXPECT_EQ(console.err, "hud-console: " + reason);
            EXPECT_EQ(hud.err, "hud: error: " + reason);
        }

        const std::string wrote = "hud: wrote design.hud\n";
        std::string hudDump = hud.out;
        // hud edit prints its dump and the "wrote" line to the same stream, while the console puts
        // the dump in a file, so the line is cut off before comparing. The size test keeps the
        // subtraction from wrapping round when the output is shorter than that line.
        if (row.written && hudDump.size() >= wrote.size())
            hudDump.erase(hudDump.size() - wrote.size());
        // A missing panels.txt is unequal even to an empty dump, so the console has to create the
        // file in the refused row too.
        EXPECT_EQ(fileIn(consoleDir, "panels.txt"), hudDump);
        EXPECT_EQ(!hudDump.empty(), row.dumped);

        const std::optional<std::string> design = fileIn(consoleDir, "design.hud");
        EXPECT_EQ(design, fileIn(hudDir, "design.hud"));
        // For an existing design this compares contents, so the sub-panel's OK must have changed
        // the bytes even though the main panel was cancelled.
        EXPECT_EQ(design != before, row.written);
        if (design) {
            EXPECT_EQ(design->size(), 4096u);
        }
    }
}

TEST(ConsoleEdit, OptionsThatDoNotGoTogetherExitWithTwoAndWriteNothing)
{
    const std::vector<std::vector<std::string>> rows = {
        {"--edit", "design.hud"},
        {"--script", "edit.txt"},
        {"--dump", "panels.txt", "--new"},
        {"--edit", "design.hud", "--script", "edit.txt", "--frames", "0-1"},
        {"--edit", "design.hud", "--script", "edit.txt", "--new"},
        {"--edit", "design.hud", "--script", "edit.txt", "--save", "saved"},
    };
    for (const auto &args : rows) {
        SCOPED_TRACE(args.back());
        TempDir dir;
        // The script itself is valid, so status 2 can come from the options alone.
        dir.write("edit.txt", mainLine + "ok\n");
        HudRun run = runConsole(dir, args);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_EQ(run.err.rfind("hud-console: ", 0), 0u) << run.err;
        // The script is the one file left, so no design, dump or saved file was begun before the
        // refusal.
        EXPECT_EQ(dir.list(), std::vector<std::string>{"edit.txt"});
    }
}

} // namespace

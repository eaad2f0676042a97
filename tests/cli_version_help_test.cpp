// `hud --version` and the end of every subcommand's --help, through the
// real program.
#include <gtest/gtest.h>

#include <string>

#include "cli_support.h"

namespace {

// Runs the real program for its version text and for the help of six subcommands, and checks what
// reaches standard output. Both tests start it through runHud in a temporary directory and require
// status 0 before looking at the text. The version is searched for fragments, not compared whole,
// so what follows "module: " is free to vary.
TEST(CliVersion, NamesTheProgramAndWhatTheModuleSaysOfItself)
{
    TempDir dir;
    HudRun run = runHud(dir, {"--version"});
    ASSERT_EQ(run.status, 0) << run.err;
    const char *lines[] = {
        "hud 2.5 (the Kelvra HUD stand-in host)\nmodule: ",
        "\n  interface version 2 (sync word 0x04121994)\n",
        "\n  server ImageFilterHandler \"Kelvra_HUDBETA\"\n",
        "\n  server ImageFilterInterface \"Kelvra_HUDBETA\"\n",
        "\n  description: Kelvra HUD v2.5\n",
    };
    for (const char *line : lines) {
        SCOPED_TRACE(line);
        EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
    }
    // Together the two checks require a single newline at the end: one must be there, and a second
    // before it fails.
    EXPECT_EQ(run.out.back(), '\n');
    EXPECT_NE(run.out.substr(run.out.size() - 2), "\n\n") << "no blank line at the end";
}

TEST(CliHelp, EverySubcommandsHelpEndsWithAnExample)
{
    const char *commands[] = {"render", "edit", "studio", "show", "set", "new"};
    TempDir dir;
    for (const char *command : commands) {
        SCOPED_TRACE(command);
        HudRun run = runHud(dir, {command, "--help"});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string heading = "\nExample:\n  hud " + std::string(command) + " ";
        // The last heading is taken, so an earlier "Example:" would not count. "\nExample:\n" is
        // 10 characters long, so example + 10 is the first column of the "  hud ..." line, where
        // the indentation check starts.
        size_t example = run.out.rfind(heading);
        ASSERT_NE(example, std::string::npos) << run.out;
        // nothing after the example but its own indented lines
        for (size_t line = example + 10; line < run.out.size();
             line = run.out.find('\n', line) + 1)
            EXPECT_EQ(run.out.compare(line, 2, "  "), 0) << run.out.substr(line);
        EXPECT_EQ(run.out.back(), '\n');
    }
}

} // namespace

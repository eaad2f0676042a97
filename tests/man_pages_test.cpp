// The manual pages as built by pandoc: each renders through man(1) without
// a warning, under its own name and section, with the sections a reader
// looks for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "cli_support.h"

namespace {

TEST(ManPages, EachRendersWithManWithoutWarnings)
{
    ASSERT_STRNE(HUD_MAN_DIR, "") << "the manual pages were not built (pandoc missing?)";
    // The heading is the file's base name in capitals with its section in parentheses, so
    // hud-scene.5 gives HUD-SCENE(5).
    struct Row {
        const char *file, *heading;
    } rows[] = {
        {"hud.1", "HUD(1)"},
        {"hud-render.1", "HUD-RENDER(1)"},
        {"hud-edit.1", "HUD-EDIT(1)"},
        {"hud-studio.1", "HUD-STUDIO(1)"},
        {"hud-scene.5", "HUD-SCENE(5)"},
        {"hud-design.5", "HUD-DESIGN(5)"},
        {"hud-telemetry.5", "HUD-TELEMETRY(5)"},
    };
    TempDir dir;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.file);
        const std::filesystem::path page = std::filesystem::path(HUD_MAN_DIR) / row.file;
        ASSERT_TRUE(std::filesystem::exists(page));
        // The fixed width keeps line breaks independent of the terminal, and -l reads the given
        // file instead of searching the installed manuals. Separate redirections let warnings be
        // checked apart from the text, and each page overwrites the previous output.
        std::string command = "MANWIDTH=80 man --warnings -l " + shellQuote(page.string()) +
                              " >" + shellQuote((dir / "out").string()) + " 2>" +
                              shellQuote((dir / "err").string());
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(TempDir::read(dir / "err"), "");
        const std::string text = TempDir::read(dir / "out");
        // A match at position 0 is required, so the heading must open the page.
        EXPECT_EQ(text.rfind(row.heading, 0), 0u) << text.substr(0, 80);
        // The newlines on both sides demand an unindented line of its own; a mention within
        // running text doesn't count.
        for (const char *section : {"\nNAME\n", "\nDESCRIPTION\n", "\nEXAMPLES\n", "\nSEE ALSO\n"})
            EXPECT_NE(text.find(section), std::string::npos) << section;
        EXPECT_NE(text.find("kelvra-hud 2.5"), std::string::npos) << "the version in the footer";
    }
}

} // namespace

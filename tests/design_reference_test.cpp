// The design reference: every field of the module's table explained, the
// explanations consistent with the module's types and defaults, the
// committed docs/design.md and its pictures what the build makes, and
// `hud show --explain` through the real program.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "cli_support.h"
#include "shell/hud_settings.h"
#include "shell/hud_settings_fields.h"
#include "standin/images/image_frames.h"
#include "standin/reference/design_reference.h"
#include "standin/reference/field_reference.h"

namespace {

using standin::reference::families;
using standin::reference::findExplanation;

// Holds the explanations of the design fields against the module's own field table, and the
// committed document and pictures against what the build makes. The first two tests cover both
// directions: every module field finds an explanation, and every explanation is used by at least
// one field. The next two check how an item number is filled into a text and how it is taken out
// of a name. The last three compare the generated document, the rendered pictures and the output
// of show --explain.
TEST(DesignReference, EveryFieldOfTheModuleHasAnExplanation)
{
    for (const std::string &name : hudFieldNames()) {
        SCOPED_TRACE(name);
        auto found = findExplanation(name);
        ASSERT_TRUE(found.has_value()) << "no explanation for " << name;
        EXPECT_FALSE(found->field->text.empty());
        EXPECT_FALSE(found->field->kind.empty());
    }
}

// For each explanation the test goes through all module fields and gathers those that lead to it.
// One explanation can serve many items, as box[i].w serves box[2].w and its siblings, so their
// types and defaults have to agree.
TEST(DesignReference, EveryExplanationNamesFieldsOfItsTypeWithOneDefault)
{
    HudSettings defaults;
    hudSettingsDefaults(&defaults);
    std::set<std::string_view> keys;
    for (const auto &family : families()) {
        for (const auto &field : family.fields) {
            SCOPED_TRACE(std::string(field.key));
            EXPECT_TRUE(keys.insert(field.key).second) << "explained twice";
            int named = 0;
            std::set<std::string> values;
            for (const std::string &name : hudFieldNames()) {
                auto found = findExplanation(name);
                // Matched by address, so findExplanation must point into the same table that
                // families() returns. The loops above take references for that reason: a copied
                // field would have another address and match nothing.
                if (!found || found->field != &field)
                    continue;
                ++named;
                HudFieldType type;
                ASSERT_TRUE(hudFieldType(name, &type));
                // Every kind other than colour and divisor, such as a switch or a percentage, is
                // stored as an integer.
                HudFieldType expected = field.kind == "colour"    ? HUD_FIELD_COLOUR
                                        : field.kind == "divisor" ? HUD_FIELD_DOUBLE
                                                                  : HUD_FIELD_INTEGER;
                EXPECT_EQ(type, expected) << name << " is explained as a " << field.kind;
                std::string value;
                hudGetField(defaults, name, &value);
                // The set keeps distinct values, so a size of 1 means that all items of the key
                // share one default, which a single explanation can then state.
                values.insert(value);
            }
            EXPECT_GT(named, 0) << "names no field of the module";
            EXPECT_EQ(values.size(), 1u) << "items of one key with different defaults";
        }
    }
}

// Indexes count from 0 and the printed numbers from 1: index 0 gives "Box 1", and axis 2 is Z.
// Each {n} in a text is replaced, and index -1, meaning no item, leaves the placeholder standing.
TEST(DesignReference, ItemNumbersAndAxesAreFilledIn)
{
    struct Row {
        const char *text;
        int index;
        const char *expected;
    } rows[] = {
        {"Box {n}", 0, "Box 1"},
        {"Scan {n}:", 7, "Scan 8:"},
        {"{axis} Coord", 2, "Z Coord"},
        {"line {n} of {n}", 3, "line 4 of 4"},
        {"Box {n}", -1, "Box {n}"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(standin::reference::forItem(row.text, row.index), row.expected);
    }
}

// Only brackets holding plain digits become [i]. Empty, signed, mixed or unclosed ones leave the
// name unchanged and give index -1, and a number too large stops at 100000 instead of overflowing.
TEST(DesignReference, IndexesBecomeTheKeyOfTheirExplanation)
{
    struct Row {
        const char *name, *key;
        int index;
    } rows[] = {
        {"box[2].w", "box[i].w", 2},
        {"radarScan[7]", "radarScan[i]", 7},
        {"leadValue", "leadValue", -1},
        {"box[99999999999].w", "box[i].w", 100000}, // saturates
        {"box[].w", "box[].w", -1},
        {"box[1a].w", "box[1a].w", -1},
        {"box[-1].w", "box[-1].w", -1},
        {"box[3", "box[3", -1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // No row expects -7, so a call that failed to set the index would show.
        int index = -7;
        EXPECT_EQ(standin::reference::explanationKey(row.name, &index), row.key);
        EXPECT_EQ(index, row.index);
    }
}

TEST(DesignReference, CommittedDocumentIsWhatTheFieldTableMakes)
{
    const std::filesystem::path docs = HUD_DOCS_DIR;
    // The document is made from the template design.in.md together with the explanations, so a
    // change to either makes the committed copy stale.
    std::string made =
        standin::reference::designDocument(TempDir::read(docs / "design.in.md"));
    // Comparing inside EXPECT_TRUE prints the short message on a mismatch, not both whole
    // documents.
    EXPECT_TRUE(made == TempDir::read(docs / "design.md"))
        << "docs/design.md is stale: run scripts/make-docs.sh";
    for (const auto &family : families())
        EXPECT_NE(made.find("### " + std::string(family.title) + "\n"), std::string::npos)
            << family.title;
}

TEST(DesignReference, CommittedPicturesAreWhatTheBuildRenders)
{
    const std::filesystem::path examples = HUD_EXAMPLES_DIR, docs = HUD_DOCS_DIR;
    TempDir dir;
    int pictures = 0;
    for (const auto &entry : std::filesystem::directory_iterator(examples / "designs")) {
        // The rendering script lies in the same directory and is skipped here, as is anything else
        // that is not a design.
        if (entry.path().extension() != ".hud")
            continue;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        const std::filesystem::path out = dir / (name + ".png");
        // The command goes through a shell, so each path is quoted to survive spaces. The script
        // takes the program, the design and the output file, in that order.
        std::string command = shellQuote((examples / "designs/render-picture.sh").string()) +
                              " " + shellQuote(HUD_BINARY) + " " +
                              shellQuote(entry.path().string()) + " " +
                              shellQuote(out.string());
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::filesystem::path committed = docs / "pictures" / (name + ".png");
        ASSERT_TRUE(std::filesystem::exists(committed));
        // Decoded pixels are compared, not file bytes, so a PNG compressed differently but showing
        // the same picture passes.
        EXPECT_TRUE(standin::readImage(out.string()).toRgba8() ==
                    standin::readImage(committed.string()).toRgba8())
            << committed << " differs from what the build renders: run scripts/make-docs.sh";
        EXPECT_NE(TempDir::read(docs / "design.md").find("(pictures/" + name + ".png)"),
                  std::string::npos)
            << "the reference shows no picture of " << name;
        ++pictures;
    }
    // Without a minimum, an empty or misplaced directory would let the loop run zero times and
    // pass.
    EXPECT_GE(pictures, 10);
}

TEST(DesignReference, ShowExplainPrintsEachFieldsPanelLabelTypeAndDefault)
{
    TempDir dir;
    ASSERT_EQ(runHud(dir, {"new", "d.hud"}).status, 0);
    // Both values differ from the defaults, so the output shows that the value comes from the file
    // while the explanation still states the default.
    ASSERT_EQ(runHud(dir, {"set", "d.hud", "box[1].w=40", "radarRange=2.5"}).status, 0);
    HudRun run = runHud(dir, {"show", "--explain", "d.hud"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Indexes count from 0 but the panel labels from 1, so box[1] is explained under "Box 2" and
    // tbox[0] under "TBox 1".
    const char *rows[] = {
        "box[1].w=40\n    Boxes, \"W :\" of \"Box 2\"; integer, base px, across (× sx);"
        " default 0\n    Width of rectangle 2:",
        "radarRange=2.5\n    Radar, \"Scan Range (Unit Divide) :\"; divisor, world units",
        "coordOn[2]=0\n    Coordinate read-outs, \"Z Coord\"; switch; default 0\n"
        "    Shows the Z read-out.",
        "circle[3].spare=0\n    Circles, on no panel; integer; default 0\n",
        "tbox[0].t=100\n    Tinted boxes, \"T% :\" of \"TBox 1\"; integer, percent;"
        " default 100\n",
    };
    for (const char *lines : rows) {
        SCOPED_TRACE(lines);
        EXPECT_NE(run.out.find(lines), std::string::npos);
    }
    EXPECT_EQ(run.out.find("blinkPhase"), std::string::npos) << "phases are not stored";

    // With no design named, the values are the defaults, so the box[1].w that was 40 in the file
    // is 0 here.
    HudRun defaults = runHud(dir, {"show", "--explain"});
    ASSERT_EQ(defaults.status, 0) << defaults.err;
    EXPECT_NE(defaults.out.find("box[1].w=0\n"), std::string::npos);
}

} // namespace

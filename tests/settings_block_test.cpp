/*
 * Checks that a settings record turned into a block and read back keeps its values, and that the
 * reader accepts a short or overlong run of bytes. Values go in and come out by field name, so the
 * tests need no offsets; comparing blocks then covers whatever else the text carries.
 */
#include <gtest/gtest.h>

#include <string>

#include "persist/settings_record.h"
#include "shell/hud_settings.h"
#include "shell/hud_settings_fields.h"
#include "standin/settings/settings_block.h"

using standin::blockFromSettings;
using standin::settingsFromBlock;

namespace {

HudSettings changed()
{
    HudSettings s;
    hudSettingsDefaults(&s);
    std::string error;
    for (const char *assignment : {"box[1].w=40", "lineRgb=255,0,0", "baseSize=2"})
        EXPECT_TRUE(hudSetField(s, assignment, &error)) << error;
    return s;
}

std::string field(const HudSettings &s, const char *name)
{
    std::string value;
    EXPECT_TRUE(hudGetField(s, name, &value)) << name;
    return value;
}

} // namespace

TEST(SettingsBlock, BlockIsTheWholeRecordAndReadsBack)
{
    const std::string block = blockFromSettings(changed());
    ASSERT_EQ(block.size(), size_t{HUD_RECORD_BYTES});
    const HudSettings back = settingsFromBlock(block);
    EXPECT_EQ(field(back, "box[1].w"), "40");
    EXPECT_EQ(field(back, "lineRgb"), "255,0,0");
    EXPECT_EQ(field(back, "baseSize"), "2");
    EXPECT_EQ(blockFromSettings(back), block);
}

TEST(SettingsBlock, BytesAreReadAsOneBlockPaddedWithZeros)
{
    const std::string block = blockFromSettings(changed());
    // The part before the first zero byte, so the reader has to supply the padding itself.
    const std::string text = block.substr(0, block.find('\0'));
    ASSERT_LT(text.size(), block.size()) << "the block ends in zero bytes";
    const struct {
        const char *what;
        std::string bytes;
    } rows[] = {
        {"the text alone", text},
        {"the block", block},
        {"the block and more", block + "999 999 999"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        // The third row puts its 999s past the block's last byte, where they must change nothing.
        EXPECT_EQ(blockFromSettings(settingsFromBlock(row.bytes)), block);
    }
}

/*
 * Converts between a settings record and its stored block of HUD_RECORD_BYTES bytes.
 */
#include "standin/settings/settings_block.h"

#include <algorithm>

#include "persist/settings_record.h"

namespace standin {

HudSettings settingsFromBlock(std::string_view bytes)
{
    std::string block(HUD_RECORD_BYTES, '\0');
    // A short input keeps zeros at its end and a long one is cut, so hudReadRecord() gets a
    // full-sized block.
    std::copy_n(bytes.begin(), std::min(bytes.size(), block.size()), block.begin());
    HudSettings settings;
    hudSettingsDefaults(&settings);
    hudReadRecord(&settings, block.data());
    return settings;
}

std::string blockFromSettings(const HudSettings &settings)
{
    std::string block(HUD_RECORD_BYTES, '\0');
    hudWriteRecord(&settings, block.data());
    return block;
}

} // namespace standin

// A HUD settings record and its 4096-byte block, converted the way the
// module's load and save convert them, for the host's own tools (design
// commands, the console's --set, the demo design).
#ifndef STANDIN_SETTINGS_SETTINGS_BLOCK_H
#define STANDIN_SETTINGS_SETTINGS_BLOCK_H

#include <string>
#include <string_view>

#include "shell/hud_settings.h"

namespace standin {

// What load makes of the bytes: a new record, then its first block read
// over it. Fewer bytes read as if padded with zero bytes; bytes past the
// block are not read.
HudSettings settingsFromBlock(std::string_view bytes);

// The block save writes for the record, every byte of it.
std::string blockFromSettings(const HudSettings &settings);

} // namespace standin

#endif

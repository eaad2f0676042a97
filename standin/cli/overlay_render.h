// What `hud render --overlay` and `--layers` decide about the designs: the
// families a layer is made for, the design of one layer, the layer's output
// name, and what to tell the user about "HUD to Alpha".
#ifndef STANDIN_CLI_OVERLAY_RENDER_H
#define STANDIN_CLI_OVERLAY_RENDER_H

#include <optional>
#include <string>
#include <vector>

#include "standin/settings/hud_families.h"

namespace standin {

using InstanceBlocks = std::vector<std::optional<std::string>>;

// The families that any of the instances draws, in drawing order.
std::vector<HudFamily> familiesOn(const InstanceBlocks &blocks);

// Each instance with every other family off (an instance without a block
// keeps the defaults, which draw nothing).
InstanceBlocks onlyFamilyBlocks(const InstanceBlocks &blocks, HudFamily family);

// The output of one layer: the family's name after the file name's stem,
// "hud/f_%04d.png" -> "hud/f_%04d-radar.png", "overlay.mov" ->
// "overlay-radar.mov".
std::string layerOutput(const std::string &out, HudFamily family);

// Whether any instance has "HUD to Alpha" on.
bool anyHudToAlpha(const InstanceBlocks &blocks);

} // namespace standin

#endif

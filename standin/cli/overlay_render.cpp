/*
 * Answers questions about a stack of designs by decoding each instance's stored block into
 * settings, and builds the blocks and file name for a single layer.
 */
#include "standin/cli/overlay_render.h"

#include <algorithm>
#include <filesystem>

#include "standin/settings/settings_block.h"

namespace standin {

std::vector<HudFamily> familiesOn(const InstanceBlocks &blocks)
{
    std::vector<HudFamily> on;
    for (HudFamily family : hudFamilies())
        if (std::any_of(blocks.begin(), blocks.end(), [&](const auto &block) {
                // An instance without a block is skipped, and one instance with the family on is
                // enough.
                return block && familyOn(settingsFromBlock(*block), family);
            }))
            on.push_back(family);
    return on;
}

InstanceBlocks onlyFamilyBlocks(const InstanceBlocks &blocks, HudFamily family)
{
    InstanceBlocks only;
    // An empty entry is passed on as empty, so the result has the same length and order as the
    // input.
    for (const auto &block : blocks)
        only.push_back(block ? std::optional(blockFromSettings(
                                   onlyFamily(settingsFromBlock(*block), family)))
                             : std::nullopt);
    return only;
}

std::string layerOutput(const std::string &out, HudFamily family)
{
    // Only the last extension is split off: "a.b.png" gives "a.b-radar.png".
    const std::filesystem::path path(out);
    std::filesystem::path name = path.stem();
    name += "-" + std::string(familyName(family));
    name += path.extension();
    return (path.parent_path() / name).string();
}

bool anyHudToAlpha(const InstanceBlocks &blocks)
{
    return std::any_of(blocks.begin(), blocks.end(), [](const auto &block) {
        return block && settingsFromBlock(*block).hudToAlpha != 0;
    });
}

} // namespace standin

// What the page needs to show the design's items on the preview and move
// them through the module's panels: for every family the sub-panel that
// edits it and the main panel's launcher that opens it, and for every item
// the controls (label and occurrence) and settings fields that place and
// size it; the base sizes; the main panel's own labels the page reads.
// The page repeats none of the module's labels: they are all here. The
// main panel's title is the one the module gave the first panel it opened;
// each read-out carries its boxes as measureReadouts() found them
// ("drawn"), the page's only knowledge of how large its digits are.
#ifndef STANDIN_STUDIO_ITEM_LAYOUT_H
#define STANDIN_STUDIO_ITEM_LAYOUT_H

#include <string>

#include <nlohmann/json.hpp>

namespace standin {

nlohmann::json itemLayout(const std::string &mainTitle, const nlohmann::json &readoutBoxes);

} // namespace standin

#endif

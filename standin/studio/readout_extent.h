// Where a coordinate read-out's digits lie around its position, measured
// from the module's own drawing through the host, so that the page can
// outline and grab read-outs without repeating the module's font, digit
// counts or scale.
#ifndef STANDIN_STUDIO_READOUT_EXTENT_H
#define STANDIN_STUDIO_READOUT_EXTENT_H

#include <nlohmann/json.hpp>

#include "standin/core/module_host.h"

namespace standin {

// By "Decimal Places" setting (from 0), by read-out (X, Y, Z), the box the
// read-out's drawing covers for any value, at digit size 0 and at digit
// size 1: [[left, top, right, bottom], [...]] in frame pixels from its
// position, right and bottom past the last pixel (null when nothing was
// drawn). Each step of digit size beyond grows a box by the difference.
// Renders small frames on instances of its own, over a scene of its own;
// the host's scene is put back.
nlohmann::json measureReadouts(Host &host);

} // namespace standin

#endif

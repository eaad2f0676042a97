#include "render/horizon.h"
// The horizon symbols are not drawn yet.
void hudDrawHorizon(int32_t, int32_t, int32_t, int32_t, int32_t, const uint8_t *, double) {}

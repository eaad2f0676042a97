// The demo's own "rendered" frames: a sky over the ground whose horizon
// banks with a scene item, so the demo HUD has footage to lie over.
#ifndef STANDIN_DEMO_DEMO_FOOTAGE_H
#define STANDIN_DEMO_DEMO_FOOTAGE_H

#include <cstdint>

#include "standin/core/render_loop.h"
#include "standin/core/scene.h"

namespace standin::demo {

class DemoFrameSource : public FrameSource {
public:
    // The horizon tilts with the bank of item `banking` (0: level).
    DemoFrameSource(const Scene &scene, ItemId banking, int32_t width, int32_t height,
                    double fps);
    std::optional<Frame> read(int32_t number) override;
    Stages stages() const override { return Stages::anyOrder; }

private:
    const Scene &scene_;
    ItemId banking_;
    int32_t width_, height_;
    double fps_;
};

} // namespace standin::demo

#endif

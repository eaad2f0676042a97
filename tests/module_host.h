// A minimal host for render-level tests: loads the built module through its
// exported descriptor, activates the filter server against a scripted scene
// and runs process on black frames, capturing every pixel handed back.
//
// The renderer's callbacks take no context, so the scene and the frame being
// processed are reached through two pointers that are set for one call.
#ifndef TESTS_MODULE_HOST_H
#define TESTS_MODULE_HOST_H

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "host/lw_plugin.h"
#include "shell/hud_settings.h"
#include "tests/test_canvas.h"

namespace modulehost {

struct SceneItem {
    double rotation[3] = {0, 0, 0};
    double scale[3] = {1, 1, 1};
    double position[3] = {0, 0, 0};
};

// One call into the item-info service. firstItem calls are logged with
// code -1 and the item type in place of the item.
struct Query {
    ItemId item;
    int32_t code;
    double time;
};

struct Scene {
    ItemId firstCamera = 0;
    std::map<ItemId, SceneItem> items;
    std::vector<Query> log;
};

inline Scene *&activeScene()
{
    static Scene *scene = nullptr;
    return scene;
}

inline ItemId firstItem(int32_t type, ItemId)
{
    Scene *scene = activeScene();
    scene->log.push_back({type, -1, 0.0});
    return type == ITEM_TYPE_CAMERA ? scene->firstCamera : 0;
}

inline void itemParam(ItemId item, int32_t code, double time, double out[3])
{
    Scene *scene = activeScene();
    scene->log.push_back({item, code, time});
    out[0] = out[1] = out[2] = 0.0;
    auto found = scene->items.find(item);
    if (found == scene->items.end())
        return;
    const double *values = code == ITEM_PARAM_ROTATION ? found->second.rotation
                           : code == ITEM_PARAM_SCALE  ? found->second.scale
                           : code == ITEM_PARAM_WORLD_POSITION ? found->second.position
                                                               : nullptr;
    if (values)
        memcpy(out, values, 3 * sizeof(double));
}

inline std::vector<std::string> &errors()
{
    static std::vector<std::string> lines;
    return lines;
}

inline void recordError(const char *a, const char *b)
{
    errors().push_back(std::string(a) + "|" + b);
}

inline void *lookup(const char *name, int32_t)
{
    static MessageFuncs messages = {nullptr, recordError};
    static ItemInfo info = {firstItem, {}, itemParam};
    if (strcmp(name, "Info Messages") == 0)
        return &messages;
    if (strcmp(name, "LW Item Info") == 0)
        return &info;
    return nullptr;
}

// The instance operations of the loaded module, or null operations when
// loading failed (the reason is in loadError).
struct Module {
    FilterHandler ops{};
    std::string loadError;
};

inline const Module &module()
{
    static Module loaded = [] {
        Module m;
        void *handle = dlopen(HUD_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            m.loadError = dlerror();
            return m;
        }
        auto *descriptor = static_cast<ModuleDescriptor *>(dlsym(handle, "_mod_descrip"));
        if (!descriptor) {
            m.loadError = "no _mod_descrip";
            return m;
        }
        for (ServerRecord *server = descriptor->serverDefs; server->className; ++server) {
            if (strcmp(server->className, "ImageFilterHandler") == 0 &&
                server->activate(MODULE_INTERFACE_VERSION, lookup, &m.ops, nullptr) != 0)
                m.loadError = "filter activation failed";
        }
        if (!m.ops.create && m.loadError.empty())
            m.loadError = "no filter server";
        return m; // the module stays loaded for the whole test run
    }();
    return loaded;
}

// One filter instance, made by the module's create and released by destroy.
class Instance {
public:
    Instance() : handle_(module().ops.create ? module().ops.create() : nullptr) {}
    ~Instance()
    {
        if (handle_)
            module().ops.destroy(handle_);
    }
    Instance(const Instance &) = delete;
    Instance &operator=(const Instance &) = delete;

    bool valid() const { return handle_ != nullptr; }
    void *handle() const { return handle_; }
    // The instance is the settings record; tests edit it as the host's
    // design tools do.
    HudSettings &settings() { return *static_cast<HudSettings *>(handle_); }

private:
    void *handle_;
};

// The frame handed back by one process call.
struct Image {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;   // three bytes per pixel, row by row
    std::vector<uint8_t> alpha; // one byte per pixel
    int rgbCalls = 0, alphaCalls = 0;

    std::array<uint8_t, 3> at(int32_t x, int32_t y) const
    {
        size_t i = 3 * (static_cast<size_t>(y) * width + x);
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    bool lit(int32_t x, int32_t y) const
    {
        auto p = at(x, y);
        return p[0] || p[1] || p[2];
    }
    PixelSet litPixels() const
    {
        PixelSet set;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                if (lit(x, y))
                    set.insert({x, y});
        return set;
    }
};

struct FrameBuffers {
    std::vector<uint8_t> input; // one black row, shared by all four buffers
    Image *out = nullptr;
};

inline FrameBuffers *&activeFrame()
{
    static FrameBuffers *frame = nullptr;
    return frame;
}

inline uint8_t *readLine(int32_t, int32_t)
{
    return activeFrame()->input.data();
}

inline void setRgb(int32_t x, int32_t y, const uint8_t rgb[3])
{
    Image *out = activeFrame()->out;
    size_t i = 3 * (static_cast<size_t>(y) * out->width + x);
    out->rgb[i] = rgb[0];
    out->rgb[i + 1] = rgb[1];
    out->rgb[i + 2] = rgb[2];
    ++out->rgbCalls;
}

inline void setAlpha(int32_t x, int32_t y, uint8_t alpha)
{
    Image *out = activeFrame()->out;
    out->alpha[static_cast<size_t>(y) * out->width + x] = alpha;
    ++out->alphaCalls;
}

// Processes one black frame (alpha 0) of the given size, frame number and
// time with the instance, against the scene.
inline Image render(Instance &instance, Scene &scene, int32_t width, int32_t height,
                    int32_t frame, double time)
{
    Image image;
    image.width = width;
    image.height = height;
    image.rgb.assign(3 * static_cast<size_t>(width) * height, 0);
    image.alpha.assign(static_cast<size_t>(width) * height, 0);
    FrameBuffers buffers;
    buffers.input.assign(width > 0 ? width : 1, 0);
    buffers.out = &image;
    activeFrame() = &buffers;
    activeScene() = &scene;
    FrameAccess access = {width, height, frame, time, readLine, setRgb, setAlpha};
    module().ops.process(instance.handle(), &access);
    activeFrame() = nullptr;
    activeScene() = nullptr;
    return image;
}


} // namespace modulehost

#define ASSERT_MODULE_LOADED()                                                              \
    ASSERT_TRUE(modulehost::module().loadError.empty()) << modulehost::module().loadError

#endif

/*
 * Shows the main settings panel modally and copies its bound fields back to the instance's
 * settings when it is accepted. Activation first obtains the host's message and panel services,
 * then builds one table of twelve fields that drives adding, filling and reading the controls.
 * Launcher controls carry a handler and a shared context in place of a setting, so their
 * sub-panels and file actions work on the same settings while this panel is open.
 */
#include "panels/main_panel.h"

#include <stdlib.h>

#include "panels/control_records.h"
#include "persist/hud_file.h"
#include "shell/module_state.h"

enum { MAIN_CONTROLS = 12, MAIN_ALIGNED = 8 };

/* Lines up the labels of the first eight controls so that every field
 * starts at W, the widest label of all twelve; the rest keep the host's
 * placement. */
static void alignLabels(PanelServices *services, Panel *panel)
{
    int32_t widest = 0;
    for (Control *c = services->nextControl(panel, nullptr); c; c = services->nextControl(panel, c)) {
        int32_t width = hudGetInt(c, TAG_LABEL_WIDTH);
        if (width > widest)
            widest = width;
    }
    // A second walk is needed because the widest label is known only after the first. With a
    // widest label of 120, a label 80 wide gets x = 40 and so ends at 120.
    Control *c = services->nextControl(panel, nullptr);
    for (int i = 0; i < MAIN_ALIGNED && c; ++i, c = services->nextControl(panel, c)) {
        int32_t y = hudGetInt(c, TAG_Y);
        int32_t labelWidth = hudGetInt(c, TAG_LABEL_WIDTH);
        hudSetInt(c, TAG_X, hudAddWrap(widest, -labelWidth));
        hudSetInt(c, TAG_Y, y); // some hosts move a control vertically when its x changes
    }
}

extern "C" int32_t hudInterfaceActivate(int32_t, GlobalLookup *global, void *local, void *)
{
    // Set before any control is added, because hudAddControl puts it in the description of scene
    // item controls.
    hudGlobal = global;
    // Looked up before the panel services, since their absence is reported through it.
    hudMessages = static_cast<MessageFuncs *>(global("Info Messages", 0));
    if (!hudMessages)
        return 2;
    PanelServices *services = static_cast<PanelServices *>(global("LWPanelServices", 0));
    if (!services) {
        hudMessages->error("Unable to activate globalLWPanelServices", "   Please add plugin lwpanels.p");
        return 2;
    }

    HudSettings *s = static_cast<HudSettings *>(local);
    PanelContext *context = static_cast<PanelContext *>(malloc(sizeof(PanelContext)));
    if (!context)
        return 0; // nothing shown; the record is untouched
    context->services = services;
    context->mainPanel = nullptr;
    context->settings = s;

    // The host may keep these pointers until the panel is destroyed below.
    const char *pixelExpandItems[] = {" 1x1 ", " 3x3 ", " 5x5 ", " 7x7 ", " 9x9 ", nullptr};
    const char *digitSizeItems[] = {" 8x8 ", " 16x16", " 24x24 ", nullptr};
    const char *staticItems[] = {"  Lines  ", "  Boxes  ", " Circles ", " Crosses ", " TBox ", nullptr};
    const char *animatedItems[] = {" Blinkers ", " Meters ", " Radar ", " Co-ord ", nullptr};
    const char *horizonTypeItems[] = {" Line ", " Cross ", " Hairs ", " Diamond ", " HalfBox ", nullptr};
    const char *baseSizeItems[] = {" Superlow ", " Low ", " Medium ", " High ", " Print ", nullptr};

    // Table order is creation order: the first eight entries are the ones alignLabels moves, so
    // inserting a row changes which labels line up. An entry has either a setting or a handler.
    const HudField fields[MAIN_CONTROLS] = {
        {HUD_CTL_CHOICE, "Pixel Expand :", pixelExpandItems, &s->pixelExpand, nullptr},
        {HUD_CTL_CHOICE, "Digit Size :", digitSizeItems, &s->digitSize, nullptr},
        {HUD_CTL_CHOICE, "Static Items :", staticItems, nullptr, hudStaticItemsEvent},
        {HUD_CTL_CHOICE, "Animated Items :", animatedItems, nullptr, hudAnimatedItemsEvent},
        {HUD_CTL_ITEM, "Horizon Control :", nullptr, &s->horizonItem, nullptr},
        {HUD_CTL_POPUP, "Horizon Type:", horizonTypeItems, &s->horizonType, nullptr},
        {HUD_CTL_NUM, "Horizon Height :", nullptr, &s->horizonHeight, nullptr},
        {HUD_CTL_NUM, "Horizon Width :", nullptr, &s->horizonWidth, nullptr},
        {HUD_CTL_FILE, "Save HUD", nullptr, nullptr, hudSaveEvent},
        {HUD_CTL_FILE, "Load HUD", nullptr, nullptr, hudLoadEvent},
        {HUD_CTL_BOOL, "HUD to Alpha", nullptr, &s->hudToAlpha, nullptr},
        {HUD_CTL_CHOICE, "Base Size :", baseSizeItems, &s->baseSize, nullptr},
    };

    Panel *panel = services->create("Kelvra Head-Up-Display (v2.5)", nullptr);
    context->mainPanel = panel;
    hudAddFields(services, panel, fields, MAIN_CONTROLS);
    alignLabels(services, panel);
    // Runs after the adds because it walks existing controls; context reaches just the four
    // launchers, whose handlers cast it back to PanelContext.
    hudPushFields(services, panel, fields, MAIN_CONTROLS, context);
    if (services->open(panel, PANEL_OPEN_MODAL))
        hudPullFields(services, panel, fields, MAIN_CONTROLS);
    services->destroy(panel);
    // Freed only after the destroy, as the launcher controls were given this pointer as user data.
    free(context);
    return 0;
}

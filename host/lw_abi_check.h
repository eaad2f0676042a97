/* Compile-time pins on the layout of every record the module and the host
 * exchange.
 *
 * The renderer is a 32-bit Windows program: pointers are 4 bytes there and
 * a double is 8-byte aligned inside records (the Microsoft rule, which
 * MinGW follows). The 64-bit values are those of the Linux build, where the
 * tests run. Both sides include this file, so a field added, moved or
 * widened in host/ breaks the build of the side that would disagree
 * instead of silently shifting every later slot.
 *
 * Only the two models below are supported; a 32-bit Linux build would
 * 4-byte-align doubles and is rejected here rather than half-checked.
 */
#ifndef HOST_LW_ABI_CHECK_H
#define HOST_LW_ABI_CHECK_H

#include <stddef.h>
#include <stdint.h>

#include "host/lw_panels.h"
#include "host/lw_plugin.h"

#if defined(__cplusplus)

#define HUD_ABI_PTR sizeof(void *)
/* Expected value: w on 32-bit Windows, l on 64-bit. */
#define HUD_ABI(w, l) (HUD_ABI_PTR == 4 ? size_t(w) : size_t(l))

static_assert(HUD_ABI_PTR == 4 || HUD_ABI_PTR == 8, "only 32-bit and 64-bit pointers are supported");
static_assert(sizeof(void (*)(void)) == HUD_ABI_PTR, "function pointers must be data-pointer wide");
static_assert(sizeof(int) == 4, "int is 32 bits on both targets");

// --- lw_plugin.h -------------------------------------------------------------
static_assert(sizeof(ItemId) == 4, "ItemId stays a 32-bit field");

static_assert(sizeof(ServerRecord) == HUD_ABI(12, 24), "ServerRecord");
static_assert(offsetof(ServerRecord, name) == HUD_ABI(4, 8), "ServerRecord.name");
static_assert(offsetof(ServerRecord, activate) == HUD_ABI(8, 16), "ServerRecord.activate");

static_assert(sizeof(ModuleDescriptor) == HUD_ABI(24, 40), "ModuleDescriptor");
static_assert(offsetof(ModuleDescriptor, sysVersion) == 4, "ModuleDescriptor.sysVersion");
static_assert(offsetof(ModuleDescriptor, sysMachine) == 8, "ModuleDescriptor.sysMachine");
static_assert(offsetof(ModuleDescriptor, startup) == HUD_ABI(12, 16), "ModuleDescriptor.startup");
static_assert(offsetof(ModuleDescriptor, shutdown) == HUD_ABI(16, 24), "ModuleDescriptor.shutdown");
static_assert(offsetof(ModuleDescriptor, serverDefs) == HUD_ABI(20, 32), "ModuleDescriptor.serverDefs");

static_assert(sizeof(MessageFuncs) == HUD_ABI(8, 16), "MessageFuncs");
static_assert(offsetof(MessageFuncs, error) == HUD_ABI(4, 8), "MessageFuncs.error is slot 1");

static_assert(sizeof(ItemInfo) == HUD_ABI(40, 80), "ItemInfo");
static_assert(offsetof(ItemInfo, itemParam) == HUD_ABI(36, 72), "ItemInfo.itemParam is slot 9");

static_assert(sizeof(FrameAccess) == HUD_ABI(40, 48), "FrameAccess");
static_assert(offsetof(FrameAccess, height) == 4, "FrameAccess.height");
static_assert(offsetof(FrameAccess, frame) == 8, "FrameAccess.frame");
static_assert(offsetof(FrameAccess, time) == 16, "FrameAccess.time (8-aligned on both)");
static_assert(offsetof(FrameAccess, readLine) == 24, "FrameAccess.readLine");
static_assert(offsetof(FrameAccess, setRgb) == HUD_ABI(28, 32), "FrameAccess.setRgb");
static_assert(offsetof(FrameAccess, setAlpha) == HUD_ABI(32, 40), "FrameAccess.setAlpha");

static_assert(sizeof(SaveState) == HUD_ABI(12, 24), "SaveState");
static_assert(offsetof(SaveState, context) == HUD_ABI(4, 8), "SaveState.context");
static_assert(offsetof(SaveState, write) == HUD_ABI(8, 16), "SaveState.write");
static_assert(sizeof(LoadState) == HUD_ABI(12, 24), "LoadState");
static_assert(offsetof(LoadState, context) == HUD_ABI(4, 8), "LoadState.context");
static_assert(offsetof(LoadState, read) == HUD_ABI(8, 16), "LoadState.read");

static_assert(sizeof(FilterHandler) == HUD_ABI(32, 64), "FilterHandler has eight slots");
static_assert(offsetof(FilterHandler, process) == HUD_ABI(20, 40), "FilterHandler.process is slot 5");
static_assert(offsetof(FilterHandler, description) == HUD_ABI(28, 56), "FilterHandler.description is slot 7");

// --- lw_panels.h -------------------------------------------------------------
static_assert(sizeof(ControlValue) == 40, "ControlValue is 40 bytes whatever the kind");
static_assert(offsetof(ControlValue, type) == 0, "the type code leads every value");
static_assert(offsetof(ControlIntValue, value) == HUD_ABI(4, 8), "ControlIntValue.value");
static_assert(sizeof(ControlIntValue::value) == HUD_ABI_PTR, "integer values are pointer wide");
static_assert(offsetof(ControlFloatValue, value) == 8, "ControlFloatValue.value (8-aligned on both)");
static_assert(offsetof(ControlTripleValue, value) == 4, "ControlTripleValue.value");
static_assert(offsetof(ControlStringValue, buffer) == HUD_ABI(4, 8), "ControlStringValue.buffer");
static_assert(offsetof(ControlStringValue, bufferSize) == HUD_ABI(8, 16), "ControlStringValue.bufferSize");

static_assert(sizeof(ControlDesc) == HUD_ABI(20, 32), "ControlDesc");
static_assert(offsetof(ControlDesc, u) == HUD_ABI(4, 8), "ControlDesc.u");
static_assert(offsetof(ControlDesc, u.choice.layout) == HUD_ABI(8, 16), "ControlDesc.u.choice.layout");
static_assert(offsetof(ControlDesc, u.item.itemType) == HUD_ABI(8, 16), "ControlDesc.u.item.itemType");

static_assert(sizeof(Control) == HUD_ABI(12, 24), "Control has three slots");
static_assert(offsetof(Control, set) == HUD_ABI(8, 16), "Control.set is slot 2");

static_assert(sizeof(PanelServices) == HUD_ABI(40, 80), "PanelServices has ten slots");
static_assert(offsetof(PanelServices, open) == HUD_ABI(8, 16), "PanelServices.open is slot 2");
static_assert(offsetof(PanelServices, draw) == HUD_ABI(16, 32), "PanelServices.draw is slot 4");
static_assert(offsetof(PanelServices, set) == HUD_ABI(28, 56), "PanelServices.set is slot 7");
static_assert(offsetof(PanelServices, addControl) == HUD_ABI(32, 64), "PanelServices.addControl is slot 8");
static_assert(offsetof(PanelServices, nextControl) == HUD_ABI(36, 72), "PanelServices.nextControl is slot 9");

#undef HUD_ABI
#undef HUD_ABI_PTR

#endif /* __cplusplus */

#endif

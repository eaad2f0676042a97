// The stand-in host's core: what a module-boundary test includes.
//
//   standin::Host host;                          // loads the built module
//   host.scene().items.push_back({7, standin::ItemType::Camera, "Cam",
//                                 {{0, {1, 2, 3}}}, {}, {}});
//   standin::FilterInstance hud(host);           // activates the filter, create
//   hud.load(block);                             // a settings block
//   standin::Frame frame(64, 48);                // black, alpha 0
//   standin::ProcessReport r = hud.process(frame, 12, 12 / 30.0);
//   frame.pixel(3, 4); r.setRgbCalls; r.itemQueries; host.errors();
//
// Activation results: standin::Host host({.withheld = {standin::kItemInfo}});
// FilterHandler table{}; host.activate(standin::kFilterClass, 2, &table);
//
// More services: host.provide(name, &record) before the module looks them
// up ("LWPanelServices" is provided this way).
//
// One Host per module file at a time; see module_host.h.
#ifndef STANDIN_CORE_STANDIN_H
#define STANDIN_CORE_STANDIN_H

#include "standin/core/filter_instance.h"
#include "standin/core/frame.h"
#include "standin/core/module_host.h"
#include "standin/core/scene.h"

#endif

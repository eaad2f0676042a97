// Small helpers shared by the tests and benchmarks that go through the
// loaded module.
#ifndef TESTS_TEST_SUPPORT_H
#define TESTS_TEST_SUPPORT_H

#include <string>
#include <utility>
#include <vector>

#include "shell/hud_settings.h"
#include "standin/core/standin.h"

namespace testsupport {

// A host that keeps messages without printing them, over the built module
// unless told another, with the named services withheld.
inline standin::HostOptions quietHost(std::vector<std::string> withheld = {},
                                      std::string modulePath = standin::defaultModulePath())
{
    standin::HostOptions options;
    options.modulePath = std::move(modulePath);
    options.withheld = std::move(withheld);
    options.echoMessages = false;
    return options;
}

// The module's own record behind an instance: the tests compile the same
// declarations, so the layout is the module's.
inline HudSettings &settingsOf(const standin::FilterInstance &instance)
{
    return *static_cast<HudSettings *>(instance.raw());
}

} // namespace testsupport

#endif

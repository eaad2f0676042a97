#include <dlfcn.h>
#include <gtest/gtest.h>

#include "host/lw_plugin.h"

TEST(ModuleExports, DescriptorIsFound)
{
    void *module = dlopen(HUD_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto *descriptor = static_cast<ModuleDescriptor *>(dlsym(module, "_mod_descrip"));
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(descriptor->sysSync, 0x04121994u);
    dlclose(module);
}

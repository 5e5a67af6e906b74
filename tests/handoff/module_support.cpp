#include "module_support.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

namespace handoff {

ConfigureGpibIntfFn ModuleConfigureGpibIntf() {
    // Stays loaded for the rest of the process, as in a host.
    static void* module = ::dlopen(QXGPIBCONF_PATH, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        ADD_FAILURE() << "cannot load " << QXGPIBCONF_PATH << ": " << ::dlerror();
        return nullptr;
    }
    auto function = reinterpret_cast<ConfigureGpibIntfFn>(::dlsym(module, "ConfigureGpibIntf"));
    if (function == nullptr) {
        ADD_FAILURE() << "the module does not export ConfigureGpibIntf";
    }
    return function;
}

} // namespace handoff

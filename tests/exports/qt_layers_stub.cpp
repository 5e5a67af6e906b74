// What the exports call in the Qt layers, without Qt: no application can be made, so a
// configuration session fails as it does when a host runs without a GUI application; no window
// owns anything; a message is written to standard error.
#include "framework/application_scope.h"
#include "framework/message_box.h"
#include "framework/owner_window.h"
#include "plugin/configure_session.h"

#include <cstdio>

namespace fw {

ApplicationScope::ApplicationScope() : ok_(false) {}

HostWindowScope::HostWindowScope() = default;

void ShowMessage(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

} // namespace fw

std::int32_t CfgRunConfigurationSession(std::uintptr_t /*resource*/,
                                        std::uint32_t /*interfaceType*/) {
    return -1;
}

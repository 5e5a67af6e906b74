// The built module, loaded once for the test process as a host would load it.
#pragma once

#include "plugin/qxgpibconf.h"

#include <QString>

namespace handoff {

// The module's exported ConfigureGpibIntf; the test fails when it cannot be found.
ConfigureGpibIntfFn ModuleConfigureGpibIntf();

inline const QString kFailureText =
    QStringLiteral("Quillon could not run the configuration utility for this device.");

} // namespace handoff

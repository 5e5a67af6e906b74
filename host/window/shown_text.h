// Text from outside (replies, names, the library's words) as the window shows it: its control
// characters spelled out, as the command line prints them.
#pragma once

#include "cli/outside_text.h"

#include <QString>

#include <string>

namespace window {

inline QString Shown(const std::string& text) {
    return QString::fromStdString(cli::EscapeControls(text));
}

} // namespace window

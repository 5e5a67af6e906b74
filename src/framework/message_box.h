// The standard message box and the system beep, routed through one place so that tests can
// observe them.
#pragma once

#include <QString>

#include <functional>
#include <string>

#include "framework/windows_names.h"

namespace fw {

// The caption of every message box and of the progress dialog.
void SetApplicationName(const QString& name);
QString ApplicationName();

// Message text, OK button, warning icon, caption ApplicationName(), owned by the active
// window; returns when the user closes it.
void MessageBox(const QString& text);
// The same for the message sinks of the layers below Qt, which speak std::string.
void ShowMessage(const std::string& text);

void Beep();

// Tests: observe every message and beep. A message observer that returns true has handled the
// message and no box is shown. Pass an empty function to restore the default.
void SetMessageObserver(std::function<bool(const QString&)> observer);
void SetBeepObserver(std::function<void()> observer);

} // namespace fw

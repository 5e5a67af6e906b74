// What a key press types into a line edit, for the controls that filter typed characters.
#pragma once

#include <QString>

class QKeyEvent;
class QInputMethodEvent;

namespace fw {

// The text that the key press inserts into a line edit: empty for control characters (codes
// below 32 and DEL, so Backspace and Enter pass) and for shortcuts (Ctrl+V, Ctrl+C, Ctrl+X,
// Ctrl+Z and the like).
QString TypedText(const QKeyEvent& event);
// The text that an input method commits.
QString TypedText(const QInputMethodEvent& event);

} // namespace fw

// What a key press, an input method, a paste or a drop puts into a line edit, for the controls
// that filter typed characters or limit how long the user may make a text.
#pragma once

#include <QClipboard>
#include <QString>

#include <optional>

class QEvent;
class QKeyEvent;
class QInputMethodEvent;
class QLineEdit;

namespace fw {

// The text that the key press inserts into a line edit: empty for control characters (codes
// below 32 and DEL, so Backspace and Enter pass) and for shortcuts (Ctrl+V, Ctrl+C, Ctrl+X,
// Ctrl+Z and the like).
QString TypedText(const QKeyEvent& event);
// The text that an input method commits.
QString TypedText(const QInputMethodEvent& event);

// A set of characters an edit accepts when they are typed.
using AcceptedCharacter = bool (*)(QChar c);
// 0 to 9.
bool IsDecimalDigit(QChar c);
// The one filter of typed characters, for every edit that refuses some: when the event (a key
// press or an input method's commit) types text with a character that accepted refuses, beeps,
// accepts the event so that nothing is inserted, and returns true. Any other event: false.
bool RefuseTyped(QEvent& event, AcceptedCharacter accepted);

// What one user action would insert: the text, the length of the edit's text afterwards, and
// whether it was typed (keys, an input method) rather than pasted or dropped.
struct Insertion {
    QString text;
    qsizetype lengthAfter = 0;
    bool typed = false;
};

// The insertion an event on the edit would make: typed text, the paste shortcut, a middle
// click that pastes the selection, a drop of text. nullopt for every other event.
std::optional<Insertion> InsertionOf(const QLineEdit& edit, const QEvent& event);
// A paste of the clipboard in this mode over the edit's selection (the context menu's Paste).
Insertion PasteInto(const QLineEdit& edit, QClipboard::Mode mode = QClipboard::Clipboard);

} // namespace fw

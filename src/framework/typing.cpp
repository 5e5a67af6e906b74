#include "framework/typing.h"

#include "framework/message_box.h"

#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>

namespace fw {

QString TypedText(const QKeyEvent& event) {
    QString text = event.text();
    if (text.isEmpty()) {
        return {};
    }
    const QChar c = text.at(0);
    if (c.unicode() < 32 || c.unicode() == 127) {
        return {};
    }
    // The rule of QLineEdit: format characters are typed even with Ctrl+Shift; otherwise Ctrl
    // and Ctrl+Shift make a shortcut, not a character.
    if (c.category() == QChar::Other_Format) {
        return text;
    }
    const Qt::KeyboardModifiers mods = event.modifiers();
    if (mods == Qt::ControlModifier || mods == (Qt::ShiftModifier | Qt::ControlModifier)) {
        return {};
    }
    if (c.isPrint() || c.category() == QChar::Other_PrivateUse ||
        (c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate())) {
        return text;
    }
    return {};
}

QString TypedText(const QInputMethodEvent& event) {
    return event.commitString();
}

namespace {

// Text replacing the selection, as typing and pasting do.
Insertion OverSelection(const QLineEdit& edit, QString text) {
    const qsizetype after = edit.text().size() - edit.selectedText().size() + text.size();
    return Insertion{std::move(text), after};
}

// QLineEdit drops text at the drop point without removing its selection, except for a move
// within itself, which takes the selection away again.
std::optional<Insertion> DropInto(const QLineEdit& edit, const QDropEvent& drop) {
    const QMimeData* data = drop.mimeData();
    if (data == nullptr || !data->hasText()) {
        return std::nullopt;
    }
    QString text = data->text();
    qsizetype after = edit.text().size() + text.size();
    if (drop.source() == &edit && drop.dropAction() == Qt::MoveAction) {
        after -= edit.selectedText().size();
    }
    return Insertion{std::move(text), after};
}

// Text the user typed over the selection; nullopt when the key or input method types nothing.
std::optional<Insertion> Typed(const QLineEdit& edit, QString text) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    Insertion insertion = OverSelection(edit, std::move(text));
    insertion.typed = true;
    return insertion;
}

} // namespace

Insertion PasteInto(const QLineEdit& edit, QClipboard::Mode mode) {
    return OverSelection(edit, QGuiApplication::clipboard()->text(mode));
}

bool IsDecimalDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool RefuseTyped(QEvent& event, AcceptedCharacter accepted) {
    QString typed;
    if (event.type() == QEvent::KeyPress) {
        typed = TypedText(static_cast<const QKeyEvent&>(event));
    } else if (event.type() == QEvent::InputMethod) {
        typed = TypedText(static_cast<const QInputMethodEvent&>(event));
    }
    if (std::all_of(typed.begin(), typed.end(), accepted)) {
        return false;
    }
    Beep();
    event.accept();
    return true;
}

std::optional<Insertion> InsertionOf(const QLineEdit& edit, const QEvent& event) {
    switch (event.type()) {
    case QEvent::KeyPress: {
        const auto& key = static_cast<const QKeyEvent&>(event);
        if (key.matches(QKeySequence::Paste)) {
            return PasteInto(edit);
        }
        return Typed(edit, TypedText(key));
    }
    case QEvent::InputMethod:
        return Typed(edit, TypedText(static_cast<const QInputMethodEvent&>(event)));
    case QEvent::MouseButtonRelease: {
        // A middle click pastes the selection at the caret, after dropping the edit's own.
        const auto& mouse = static_cast<const QMouseEvent&>(event);
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (mouse.button() != Qt::MiddleButton || !clipboard->supportsSelection()) {
            return std::nullopt;
        }
        QString text = clipboard->text(QClipboard::Selection);
        const qsizetype after = edit.text().size() + text.size();
        return Insertion{std::move(text), after};
    }
    case QEvent::Drop:
        return DropInto(edit, static_cast<const QDropEvent&>(event));
    default:
        return std::nullopt;
    }
}

} // namespace fw

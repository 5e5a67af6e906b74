// The single-line edit for hexadecimal digits: typed printable characters other than 0-9, a-f
// and A-F beep and are dropped. Control characters and shortcuts (Backspace, Enter, Ctrl+C,
// Ctrl+V, Ctrl+X, Ctrl+Z) pass; pasted and set text is not filtered; the case is kept.
// In the .ui templates it is a promoted QLineEdit with the header "controls/hex_edit.h".
#pragma once

#include <QLineEdit>

class CCfgHexEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CCfgHexEdit(QWidget* parent = nullptr);
    ~CCfgHexEdit() override;

    // True for the 22 characters the control accepts.
    static bool IsAccepted(QChar c);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
};

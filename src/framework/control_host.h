// What pages and dialogs share: a window built from a .ui template whose controls are found by
// their numeric identifier, a message map of leave, click and selection handlers, and data
// exchange during which no handler runs.
//
// Conventions for the .ui templates:
// - Every control the code addresses carries its numeric identifier in the dynamic property
//   "controlId" (an int).
// - A radio group is named by its first button. Its buttons are those of the QButtonGroup the
//   first button belongs to, or, when it belongs to none, the radio buttons that share the first
//   button's parent widget (put each group in its own group box). The order is the order of the
//   template; the named button must come first.
// - An edit with the dynamic property "digitsOnly" set to true refuses every typed character
//   but 0 to 9, with a beep, whatever its class (a CCfgHexEdit included).
// - An edit with the dynamic property "maxTypedLength" (int > 0) refuses, with a beep, what the
//   user types, pastes (shortcut, context menu, middle click) or drops when the text would then
//   be longer than that; deleting is always allowed, and text set by code is never cut.
//   DataExchange::Text sets it from its limit.
// - An edit with the dynamic property "textWidth" (int > 0) is made as wide as that many digits.
// - Every combo box starts with no selection (index -1), not with its first item.
// - A page whose top widget has the dynamic property "sharedColumns" set to true and a grid
//   layout shares the widths of the grid's columns with the other such pages of its sheet
//   (framework/sheet_layout.h).
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

#include "framework/windows_names.h"

namespace fw {

class DataExchange;

// Name of the dynamic property that carries a control's numeric identifier in the templates.
inline constexpr const char* kControlIdProperty = "controlId";
// Dynamic property of an edit that accepts typed digits only.
inline constexpr const char* kDigitsOnlyProperty = "digitsOnly";
// Dynamic property of an edit that limits typing to this many characters.
inline constexpr const char* kMaxTypedLengthProperty = "maxTypedLength";
// Dynamic property of an edit: its width in digits.
inline constexpr const char* kTextWidthProperty = "textWidth";

enum class ControlEvent {
    Leave,           // an edit lost the keyboard focus (for any reason but a popup)
    Click,           // a button, check box or radio button was clicked
    SelectionChange, // the user changed the selection of a combo box
    Change,          // the user changed the text of an edit (never a text set by code)
};

class ControlHost : public QObject {
    Q_OBJECT
public:
    ~ControlHost() override;

    // The control with this identifier, or nullptr while the window does not exist.
    QWidget* GetDlgItem(int id) const;
    template <typename T> T* Item(int id) const { return qobject_cast<T*>(GetDlgItem(id)); }
    void EnableItem(int id, bool enable);

    // Runs one exchange: true reads the controls into the members, false writes the members
    // to the controls. Returns false when a read failed.
    bool UpdateData(bool saveAndValidate = true);
    bool InExchange() const { return exchanging_ > 0; }

    virtual void DoDataExchange(DataExchange& dx);

    QWidget* window() const { return window_; }
    bool HasWindow() const { return window_ != nullptr; }

    // Stops (true) or resumes the message map; the sheet and the dialog stop it while their
    // window closes, so that the focus leaving with the window runs no handler.
    void SuspendHandlers(bool suspend) { suspended_ = suspend; }

protected:
    ControlHost() = default;

    // Message map entry: handler runs on that event of that control, never during exchange,
    // never while another handler of this host runs.
    void Map(int id, ControlEvent event, std::function<void()> handler);

    // Builds the controls of the template into host (the generated Ui class's setupUi). For a
    // Dialog, host is the QDialog itself. It also runs on temporary widgets, to read the
    // template's window title and size (a sheet measures its pages each time it opens), so it
    // should only build widgets; the controls are then found by their identifiers.
    virtual void CreateControls(QWidget* host) = 0;
    // CreateControls, then what the template's properties ask of its controls (an edit's
    // width in digits, no choice in a combo box): the controls as the window shows them,
    // whether on the window or on a temporary widget that is measured.
    void BuildControls(QWidget* host);

    // Creates the window, indexes its controls by identifier and wires the message map.
    QWidget* CreateWindow(QWidget* parent);
    // The same on a window made by the caller (the Dialog's QDialog).
    QWidget* AttachWindow(QWidget* window);
    void DestroyWindow();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        int id;
        ControlEvent event;
        std::function<void()> handler;
    };
    void Dispatch(int id, ControlEvent event);
    // Once, at the first window: every identifier of the message map and of the exchange
    // against the template (framework/template_check.h).
    void CheckTemplate();
    void Wire(int id, QWidget* control);
    bool FilterInsertion(QWidget* control, QEvent* event);
    bool LimitedContextMenu(QWidget* control, QEvent* event);

    QPointer<QWidget> window_;
    std::map<int, QWidget*> controls_;
    std::vector<Entry> messageMap_;
    int exchanging_ = 0;
    bool dispatching_ = false;
    bool suspended_ = false;
    bool templateChecked_ = false;
    QObject* forwarding_ = nullptr;

    friend class DataExchange;
};

} // namespace fw

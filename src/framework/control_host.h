// What pages and dialogs share: a window built from a .ui template whose controls are found by
// their numeric identifier, a message map of leave, click and selection handlers, and data
// exchange during which no handler runs.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <vector>

class QWidget;

namespace fw {

class DataExchange;

// Name of the dynamic property that carries a control's numeric identifier in the templates.
inline constexpr const char* kControlIdProperty = "controlId";

enum class ControlEvent {
    Leave,           // an edit lost the keyboard focus (for any reason but a popup)
    Click,           // a button, check box or radio button was clicked
    SelectionChange, // the user changed the selection of a combo box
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

protected:
    ControlHost() = default;

    // Message map entry: handler runs on that event of that control, never during exchange.
    void Map(int id, ControlEvent event, std::function<void()> handler);

    // Builds the controls of the template into host (the generated Ui class's setupUi).
    virtual void CreateControls(QWidget* host) = 0;

    // Creates the window, indexes its controls by identifier and wires the message map.
    QWidget* CreateWindow(QWidget* parent);
    void DestroyWindow();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        int id;
        ControlEvent event;
        std::function<void()> handler;
    };
    void Dispatch(int id, ControlEvent event);

    QPointer<QWidget> window_;
    std::map<int, QWidget*> controls_;
    std::vector<Entry> messageMap_;
    int exchanging_ = 0;

    friend class DataExchange;
};

} // namespace fw

// Answers the modal windows that open while a call runs, from a timer callback on
// QApplication::activeModalWidget(), and keeps what each showed.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QTimer>

#include <vector>

namespace handoff {

struct SeenModal {
    QString objectName;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

class ModalWatch {
public:
    // Each message box is answered with this button (Cancel, Escape, when it has none).
    explicit ModalWatch(QMessageBox::StandardButton answer = QMessageBox::Ok);

    const std::vector<SeenModal>& seen() const { return seen_; }

private:
    void Answer();

    QMessageBox::StandardButton answer_;
    QTimer timer_;
    std::vector<SeenModal> seen_;
};

} // namespace handoff

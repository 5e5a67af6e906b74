// A check box that shows a state the user cannot change: a click does not toggle it, it is
// not greyed, it takes no Tab stop, and its text wraps onto more lines when it is narrow.
// In the .ui templates it is a promoted QCheckBox with the header "framework/state_check_box.h".
#pragma once

#include <QCheckBox>

namespace fw {

class StateCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit StateCheckBox(QWidget* parent = nullptr);
    ~StateCheckBox() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    // A click or the space bar leave the state as it is.
    void nextCheckState() override;
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    // The indicator's width with the gap before the text.
    int IndicatorSpace() const;
    QRect TextRect(int width) const;
};

} // namespace fw

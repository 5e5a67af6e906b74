/*
 * Draws and measures a check box whose text wraps and whose state only code can change. Layouts
 * get the height from heightForWidth, which wraps the text in TextRect; paintEvent draws into the
 * same width, both taking IndicatorSpace off the left, so the lines painted are the lines
 * measured.
 */
#include "framework/state_check_box.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace fw {

namespace {

constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;

} // namespace

StateCheckBox::StateCheckBox(QWidget* parent) : QCheckBox(parent) {
    // Not a Tab stop; a click still takes the focus, as a click on any control does.
    setFocusPolicy(Qt::ClickFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

StateCheckBox::~StateCheckBox() = default;

// The base class calls this on a click to move to the next state. Doing nothing keeps the state,
// while setChecked from code still works.
void StateCheckBox::nextCheckState() {}

// The whole widget counts, so a click on a wrapped line further down is a hit too.
bool StateCheckBox::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

int StateCheckBox::IndicatorSpace() const {
    QStyleOptionButton option;
    option.initFrom(this);
    return style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this) +
           style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
}

QRect StateCheckBox::TextRect(int width) const {
    // At least 1, so a widget narrower than its indicator still gives a valid rectangle; the great
    // height leaves the number of lines unlimited.
    const int textWidth = std::max(1, width - IndicatorSpace());
    return fontMetrics().boundingRect(QRect(0, 0, textWidth, 100000), kTextFlags, text());
}

QSize StateCheckBox::sizeHint() const {
    // One line when there is room for it.
    const QSize line = fontMetrics().size(Qt::TextSingleLine, text());
    const int indicatorHeight = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
    // The extra pixel is part of the width: with 20 for the indicator and a line of 100 the hint
    // is 121, which leaves the text 101.
    return {IndicatorSpace() + line.width() + 1, std::max(line.height(), indicatorHeight)};
}

QSize StateCheckBox::minimumSizeHint() const {
    // As narrow as the longest word.
    int widest = 0;
    for (const QString& word : text().split(u' ', Qt::SkipEmptyParts)) {
        widest = std::max(widest, fontMetrics().horizontalAdvance(word));
    }
    // The height is asked for at this very width, so it covers all the lines the text then needs.
    // Empty text leaves the indicator's space plus one pixel.
    return {IndicatorSpace() + widest + 1, heightForWidth(IndicatorSpace() + widest + 1)};
}

bool StateCheckBox::hasHeightForWidth() const {
    return true;
}

int StateCheckBox::heightForWidth(int width) const {
    const int indicatorHeight = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
    return std::max(TextRect(width).height(), indicatorHeight);
}

void StateCheckBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const int indicatorWidth = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this);
    const int indicatorHeight = style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this);
    // The indicator beside the first line, the text wrapped to the rest of the width.
    QStyleOptionButton indicator = option;
    // Centred on the first line, not on the widget: a 14 pixel indicator beside a 16 pixel line
    // starts at y = 1 however many lines follow.
    indicator.rect = QRect(0, (std::min(height(), fontMetrics().height()) - indicatorHeight) / 2,
                           indicatorWidth, indicatorHeight);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &indicator, &painter, this);
    const QRect textArea(IndicatorSpace(), 0, width() - IndicatorSpace(), height());
    style()->drawItemText(&painter, textArea, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                          option.palette, isEnabled(), text(), QPalette::WindowText);
}

} // namespace fw

/*
 * Draws a cell as a progress bar while the model gives it a permille value, and leaves it to the
 * base class otherwise. The model alone decides which, so nothing is kept here between paints.
 */
#include "progress_delegate.h"

#include "instrument_model.h"

#include <QApplication>
#include <QStyle>
#include <QStyleOptionProgressBar>

#include <algorithm>

namespace window {

namespace {

// Room for a bar that shows its movement, and for the longest outcome ("nothing to write").
constexpr int kMinimumWidth = 120;

} // namespace

void ProgressDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    // Validity is the test, not the number: a valid 0 is an operation just begun and draws an
    // empty bar.
    const QVariant permille = index.data(InstrumentModel::kPermilleRole);
    if (!permille.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionProgressBar bar;
    bar.rect = option.rect.adjusted(2, 2, -2, -2);
    // Without the horizontal flag a style may draw the bar upright.
    bar.state = option.state | QStyle::State_Horizontal;
    bar.minimum = 0;
    bar.maximum = 1000;
    bar.progress = permille.toInt();
    bar.textVisible = false;
    // The view's own style comes first, so that the bar matches a view styled apart from the
    // application.
    QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ProgressBar, &bar, painter, option.widget);
}

QSize ProgressDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Widens only; a longer text keeps its width.
    size.setWidth(std::max(size.width(), kMinimumWidth));
    return size;
}

} // namespace window

// The instrument list's operation column: a progress bar while an operation runs on the row
// (the model's permille role), its outcome in words afterwards.
#pragma once

#include <QStyledItemDelegate>

namespace window {

class ProgressDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace window

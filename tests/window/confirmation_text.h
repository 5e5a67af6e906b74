// A restore's question as a person reads it, for the window's tests.
#pragma once

#include "restore_confirmation.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTableWidget>

namespace windowtest {

// The question, what changes on each controller, then each row of the table shown, its cells
// joined by " | ".
inline QString ConfirmationText(const window::RestoreConfirmation& box) {
    QString text = box.findChild<QLabel*>(QStringLiteral("questionLabel"))->text() +
                   QLatin1Char('\n') +
                   box.findChild<QLabel*>(QStringLiteral("summaryLabel"))->text();
    const auto* table = box.findChild<QTableWidget*>(QStringLiteral("changesTable"));
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column) {
            cells << table->item(row, column)->text();
        }
        text += QLatin1Char('\n') + cells.join(QStringLiteral(" | "));
    }
    return text;
}

} // namespace windowtest

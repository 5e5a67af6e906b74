/*
 * Writes an operation's result into a label and a table owned elsewhere. Show empties and hides
 * the table, so ShowChanges has to be called after it, never before.
 */
#include "outcome_panel.h"

#include "change_table.h"

#include <QAccessible>
#include <QLabel>
#include <QTableWidget>
#include <QTableWidgetItem>

namespace window {

// Setting the text alone may go unheard, so the accessible name is set to match and a NameChanged
// event is sent for it.
void Announce(QLabel* label, const QString& text) {
    label->setText(text);
    label->setAccessibleName(text);
    QAccessibleEvent event(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

OutcomePanel::OutcomePanel(QLabel* label, QTableWidget* changes)
    : label_(label), changes_(changes) {}

void OutcomePanel::Show(const QString& text, bool good) {
    changes_->setRowCount(0);
    changes_->hide();
    Announce(label_, text);
    label_->setStyleSheet(good ? QString() : QStringLiteral("color: #a00000;"));
}

void OutcomePanel::Clear() {
    Announce(label_, {});
}

void OutcomePanel::ShowChanges(const QString& before, const QString& after,
                               const std::vector<ControllerChange>& changes) {
    changes_->setRowCount(0);
    // The table takes ownership of the header items and deletes the ones they replace.
    changes_->setHorizontalHeaderItem(3, new QTableWidgetItem(before));
    changes_->setHorizontalHeaderItem(4, new QTableWidgetItem(after));
    for (const ControllerChange& entry : changes) {
        AppendChangeRow(changes_, entry.resource, entry.change);
    }
    changes_->resizeColumnsToContents();
    changes_->setVisible(!changes.empty());
}

} // namespace window

/*
 * Adds one change to a table as a row of cells that can be selected but not edited.
 */
#include "change_table.h"

#include <QFont>
#include <QTableWidget>
#include <QTableWidgetItem>

#include <iterator>

namespace window {

void AppendChangeRow(QTableWidget* table, const QString& resource, const FieldChangeText& change,
                     bool markAfter) {
    const int row = table->rowCount();
    table->insertRow(row);
    const QString cells[] = {resource, change.page, change.name, change.before, change.after};
    // Five cells give last = 4, the column of the value after, which is the one markAfter puts in
    // bold; the table owns each item once it is set.
    const int last = static_cast<int>(std::size(cells)) - 1;
    for (int column = 0; column <= last; ++column) {
        auto* item = new QTableWidgetItem(cells[column]);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (markAfter && column == last) {
            QFont bold = table->font();
            bold.setBold(true);
            item->setFont(bold);
        }
        table->setItem(row, column, item);
    }
}

} // namespace window

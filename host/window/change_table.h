// A row of a table of changes, as the window shows them: the controller, the page, the field,
// the value before and the value after.
#pragma once

#include "operation.h"

#include <QString>

class QTableWidget;

namespace window {

// Appends change on resource as the table's last row; markAfter shows the value after in bold.
void AppendChangeRow(QTableWidget* table, const QString& resource, const FieldChangeText& change,
                     bool markAfter = false);

} // namespace window

// The window's word on what was done: the outcome sentence below the list, red when something
// went wrong, and the table of the changes below it.
#pragma once

#include "operation.h"

#include <QString>

#include <vector>

class QLabel;
class QTableWidget;

namespace window {

// A label whose text is news: a screen reader reads its text as its name, and hears when it
// changes.
void Announce(QLabel* label, const QString& text);

// A change on one controller, as a row of the table.
struct ControllerChange {
    QString resource;
    FieldChangeText change;
};

class OutcomePanel {
public:
    OutcomePanel(QLabel* label, QTableWidget* changes);

    // The sentence, the table of changes emptied and hidden.
    void Show(const QString& text, bool good);
    // The sentence emptied, as an operation starts.
    void Clear();
    // The changes below the outcome as a table, before and after naming the two value columns;
    // no table when there are none.
    void ShowChanges(const QString& before, const QString& after,
                     const std::vector<ControllerChange>& changes);

private:
    QLabel* label_;
    QTableWidget* changes_;
};

} // namespace window

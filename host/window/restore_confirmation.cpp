/*
 * Builds the dialog that asks before a restore writes, and keeps its text and table in step with
 * the check box for keeping addresses. The constructor sets up what stays fixed and connects the
 * box to Show, which rebuilds the summary and the rows from targets_ on each toggle. The caller
 * reads keepAddresses after the dialog has closed.
 */
#include "restore_confirmation.h"

#include "ui_restore_confirmation.h"

#include "change_table.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>

#include <algorithm>
#include <utility>

namespace window {

namespace {

QString FieldCount(int count) {
    return count == 1 ? QStringLiteral("1 field changes")
                      : QStringLiteral("%1 fields change").arg(count);
}

} // namespace

RestoreConfirmation::RestoreConfirmation(const QString& fileName, std::vector<Target> targets,
                                         QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::RestoreConfirmation>()),
      targets_(std::move(targets)) {
    ui_->setupUi(this);
    QStringList names;
    bool addressesChange = false;
    for (const Target& target : targets_) {
        names << target.resource;
        addressesChange = addressesChange ||
                          std::any_of(target.changes.begin(), target.changes.end(), IsAddressField);
    }
    ui_->questionLabel->setText(QStringLiteral("Write the configuration of %1 to %2?")
                                    .arg(fileName, names.join(QStringLiteral(", "))));
    ui_->keepCheck->setText(
        targets_.size() == 1
            ? QStringLiteral("&Keep %1's own VXI logical address and GPIB primary address")
                  .arg(names.front())
            : QStringLiteral("&Keep each controller's own VXI logical address and GPIB primary "
                             "address"));
    // Offered only where it changes something.
    keepOffered_ = addressesChange;
    // With no address field among the changes, the choice would have no effect, so the box is
    // hidden.
    ui_->keepCheck->setVisible(addressesChange);
    QPushButton* write =
        ui_->buttons->addButton(QStringLiteral("&Write"), QDialogButtonBox::AcceptRole);
    write->setObjectName(QStringLiteral("writeButton"));
    write->setDefault(true);
    ui_->changesTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui_->changesTable->horizontalHeader()->setStretchLastSection(true);
    connect(ui_->keepCheck, &QCheckBox::toggled, this, &RestoreConfirmation::Show);
    // The first fill is done by hand, since toggled is sent only when the box changes.
    Show();
}

RestoreConfirmation::~RestoreConfirmation() = default;

bool RestoreConfirmation::keepAddresses() const {
    // Uses the stored flag rather than the box's visibility: this is read after exec() has
    // returned, when the dialog and its children are no longer visible.
    return keepOffered_ && ui_->keepCheck->isChecked();
}

bool RestoreConfirmation::IsAddressField(const FieldChangeText& change) {
    // Page and name must both match exactly, so a field of the same name on another page is still
    // written.
    return (change.page == QLatin1String("VXI") &&
            change.name == QLatin1String("Logical Address")) ||
           (change.page == QLatin1String("GPIB") &&
            change.name == QLatin1String("GPIB Primary Address"));
}

// With three changes, one of them an address, the summary says "3 fields change" and that the
// addresses come from the file; with the box checked it says "2 fields change" and that they are
// kept. If the address is the only change, checking the box gives "nothing changes" and an empty,
// hidden table.
void RestoreConfirmation::Show() {
    const bool keep = ui_->keepCheck->isChecked();
    QStringList sentences;
    QTableWidget* table = ui_->changesTable;
    table->setRowCount(0);
    for (const Target& target : targets_) {
        int count = 0;
        bool addresses = false;
        for (const FieldChangeText& change : target.changes) {
            if (IsAddressField(change)) {
                // Noted before the skip, so that the sentence can still say the addresses are kept
                // when their rows are left out.
                addresses = true;
                if (keep) {
                    continue;
                }
            }
            ++count;
            AppendChangeRow(table, target.resource, change, true); // in bold what it writes
        }
        QString sentence = count == 0
                               ? QStringLiteral("%1: nothing changes").arg(target.resource)
                               : QStringLiteral("%1: %2").arg(target.resource, FieldCount(count));
        if (addresses) {
            sentence += keep ? QStringLiteral("; its own VXI logical address and GPIB primary "
                                              "address are kept")
                             : QStringLiteral("; its VXI logical address and GPIB primary address "
                                              "are taken from the file");
        }
        sentences << sentence + QLatin1Char('.');
        for (const QString& warning : target.warnings) {
            sentences << QStringLiteral("%1: %2").arg(target.resource, warning);
        }
    }
    table->setVisible(table->rowCount() > 0);
    ui_->summaryLabel->setText(sentences.join(QLatin1Char('\n')));
    ui_->summaryLabel->setAccessibleName(ui_->summaryLabel->text());
}

} // namespace window

/*
 * Shows a configuration backup in a dialog and saves it to a file. Load parses the backup text,
 * decodes its image into a record and lists the record's fields under their pages. It also keeps
 * the text itself, and SaveTo writes that text unchanged rather than building it again from the
 * table. Load must therefore succeed before there is anything to save. The Save button goes
 * through AskAndSave, which asks for the path and shows the outcome in the dialog.
 */
#include "configuration_view.h"

#include "shown_text.h"
#include "ui_configuration_view.h"

#include "cli/backup_file.h"
#include "cli/field_table.h"
#include "cli/file_io.h"
#include "cli/rack.h"
#include "config/cfg_image.h"

#include <QFileDialog>
#include <QFont>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidgetItem>

namespace window {

namespace {} // namespace

ConfigurationView::ConfigurationView(const QString& resource, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ConfigurationView>()), resource_(resource) {
    ui_->setupUi(this);
    setWindowTitle(QStringLiteral("Configuration of %1").arg(resource));
    // A button with ActionRole neither accepts nor rejects the dialog, so the view stays open
    // after a save.
    QPushButton* save =
        ui_->buttons->addButton(QStringLiteral("&Save..."), QDialogButtonBox::ActionRole);
    save->setObjectName(QStringLiteral("saveButton"));
    connect(save, &QPushButton::clicked, this, &ConfigurationView::AskAndSave);
    ui_->fieldsTable->horizontalHeader()->setStretchLastSection(true);
}

ConfigurationView::~ConfigurationView() = default;

bool ConfigurationView::Load(const std::string& backupText, QString* error) {
    cli::Backup backup;
    std::string why;
    std::vector<std::string> warnings;
    // A text that does not parse returns before anything is changed: the table, the label and the
    // kept text stay as they were.
    if (!cli::BackupFromJson(backupText, &backup, &why, &warnings)) {
        *error = QString::fromStdString(why);
        return false;
    }
    backupText_ = backupText;
    CfgRecord record{};
    CfgDecode(backup.image, &record);
    ui_->identityLabel->setText(
        QStringLiteral("%1: %2, read at %3")
            .arg(resource_, Shown(backup.identification).trimmed(), Shown(backup.time)));
    QTableWidget* table = ui_->fieldsTable;
    // The loop below only appends, so the rows of an earlier Load go first.
    table->setRowCount(0);
    QFont pageFont = table->font();
    pageFont.setBold(true);
    QString page;
    for (const cli::FieldText& field : cli::DescribeFields(record)) {
        const QString fieldPage = QString::fromStdString(field.sheet + " / " + field.page);
        // The " / " keeps fieldPage from being empty, so the first field too gets a heading.
        // Fields on pages A, A, B make five rows: A, two fields, B, one field. The fields of a
        // page must come one after another, or its heading would appear again.
        if (fieldPage != page) {
            // A page's fields under its name, as show prints them.
            page = fieldPage;
            const int row = table->rowCount();
            table->insertRow(row);
            auto* item = new QTableWidgetItem(page);
            item->setFont(pageFont);
            table->setItem(row, 0, item);
            table->setSpan(row, 0, 1, 2);
        }
        const int row = table->rowCount();
        table->insertRow(row);
        table->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(field.name)));
        table->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(field.value)));
    }
    table->resizeColumnToContents(0);
    return true;
}

bool ConfigurationView::SaveTo(const QString& path, QString* error) const {
    std::string why;
    if (!cli::WriteFileAtomically(path.toStdString(), backupText_, &why)) {
        *error = QString::fromStdString(why);
        return false;
    }
    return true;
}

void ConfigurationView::AskAndSave() {
    QFileDialog dialog(this, QStringLiteral("Save Configuration of %1").arg(resource_), {},
                       QStringLiteral("Configuration backups (*.json);;All files (*)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("json"));
    dialog.selectFile(QString::fromStdString(cli::BackupFileName(resource_.toStdString())));
    // A cancelled dialog leaves the label with the outcome of the last save.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    const QString file = dialog.selectedFiles().front();
    QString error;
    // SaveTo runs as the condition, so error is already filled when the second text reads it.
    ui_->savedLabel->setText(SaveTo(file, &error) ? QStringLiteral("Saved in %1.").arg(file)
                                                  : QStringLiteral("Not saved: %1.").arg(error));
}

} // namespace window

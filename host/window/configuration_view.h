// Every field of one controller's configuration, read once on request, grouped by page as
// quillon show prints them; from here the same configuration can be saved into a file.
#pragma once

#include <QDialog>
#include <QString>

#include <memory>
#include <string>

namespace Ui {
class ConfigurationView;
}

namespace window {

class ConfigurationView : public QDialog {
    Q_OBJECT

public:
    explicit ConfigurationView(const QString& resource, QWidget* parent = nullptr);
    ~ConfigurationView() override;

    // Shows the backup a read made (quillon's backup format); false with *error when it cannot
    // be read.
    bool Load(const std::string& backupText, QString* error);

    // Writes what was read into a file, whole or not at all; false with *error when it could not.
    bool SaveTo(const QString& path, QString* error) const;

private:
    void AskAndSave();

    std::unique_ptr<Ui::ConfigurationView> ui_;
    QString resource_;
    std::string backupText_;
};

} // namespace window

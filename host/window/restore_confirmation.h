// The question before a restore writes: what will change on each controller, as a table, with
// the choice to keep each controller's own addresses reflected in it at once.
#pragma once

#include "operation.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace Ui {
class RestoreConfirmation;
}

namespace window {

class RestoreConfirmation : public QDialog {
    Q_OBJECT

public:
    // What a dry run found for one controller.
    struct Target {
        QString resource;
        std::vector<FieldChangeText> changes;
        QStringList warnings;
    };

    RestoreConfirmation(const QString& fileName, std::vector<Target> targets,
                        QWidget* parent = nullptr);
    ~RestoreConfirmation() override;

    // Each controller keeps its own VXI logical address and GPIB primary address.
    bool keepAddresses() const;

    // The VXI logical address and the GPIB primary address: the fields that keeping the
    // addresses leaves as the controller holds them.
    static bool IsAddressField(const FieldChangeText& change);

private:
    void Show();

    std::unique_ptr<Ui::RestoreConfirmation> ui_;
    std::vector<Target> targets_;
    bool keepOffered_ = false;
};

} // namespace window

// The confirmation before a restore of one file writes: from the dry run of each controller,
// those a write would change, asked about at once, and the person's answer.
#pragma once

#include "operation.h"
#include "restore_confirmation.h"

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

class QWidget;

namespace window {

class RestoreQuestion {
public:
    // resources: the controllers in the order chosen; previews: the dry run of each, by
    // resource.
    RestoreQuestion(const QStringList& resources,
                    const std::map<QString, OperationOutcome>& previews);

    // The controllers a write would change; none when each had nothing to write or failed.
    const QStringList& resources() const { return resources_; }
    // Asks over parent whether file is written to them; true when the person confirmed.
    bool Ask(const QString& file, QWidget* parent);
    // Each controller keeps its own addresses (the answer's choice).
    bool keepAddresses() const { return keepAddresses_; }

private:
    QStringList resources_;
    std::vector<RestoreConfirmation::Target> targets_;
    bool keepAddresses_ = false;
};

} // namespace window

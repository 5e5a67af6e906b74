#include "restore_question.h"

#include <QDialog>
#include <QFileInfo>

#include <utility>

namespace window {

RestoreQuestion::RestoreQuestion(const QStringList& resources,
                                 const std::map<QString, OperationOutcome>& previews) {
    for (const QString& resource : resources) {
        const auto preview = previews.find(resource);
        if (preview == previews.end() || preview->second.outcome != cli::Outcome::DryRun) {
            continue;
        }
        resources_ << resource;
        RestoreConfirmation::Target target{resource, preview->second.changes, {}};
        for (const QString& warning : preview->second.warnings) {
            // The command line's word on the addresses names its option; the question says
            // the same in its own words, with the choice beside it.
            if (!warning.contains(QLatin1String("--keep-addresses"))) {
                target.warnings << warning;
            }
        }
        targets_.push_back(std::move(target));
    }
}

bool RestoreQuestion::Ask(const QString& file, QWidget* parent) {
    RestoreConfirmation question(QFileInfo(file).fileName(), std::move(targets_), parent);
    targets_.clear();
    const bool confirmed = question.exec() == QDialog::Accepted;
    keepAddresses_ = question.keepAddresses();
    return confirmed;
}

} // namespace window

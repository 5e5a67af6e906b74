/*
 * Takes a request through a child process from start to outcome. Start puts a runner into runners_
 * and either runs it or queues it in waiting_; its progressed signal leads to OnStep and its
 * finished signal to OnEnded, which frees the place, starts the next queued runner and shows the
 * result. A request with a batch id reports into its Batch, whose pending count decides when the
 * batch is over. For a restore that count runs down twice: over the previews, ending in
 * ConfirmRestore, then over the writes. Once stopSignal_ is set, nothing new starts.
 */
#include "operations.h"

#include "instrument_model.h"
#include "operation_runner.h"
#include "outcome_panel.h"
#include "restore_question.h"

#include "cli/rack.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>

#include <utility>
#include <vector>

namespace window {

namespace {

// What the row's status says an operation on it is doing.
QString BusyText(OperationKind kind, const QString& step) {
    // Indexed by the enum's value, so the entries must keep the order of OperationKind, and a new
    // kind needs an entry here and in ActionName, or the read runs past the array.
    static const char* const kVerbs[] = {"saving", "reading the changes", "restoring", "comparing",
                                         "reading"};
    // The two-argument arg() fills both places in one pass, so a percent sign and digit in the
    // step's text is not taken for a placeholder.
    return QStringLiteral("%1: %2").arg(QLatin1String(kVerbs[static_cast<int>(kind)]),
                                        step.toLower());
}

// The action an operation belongs to, as its menu names it.
QString ActionName(OperationKind kind) {
    static const char* const kNames[] = {"Save", "Restore", "Restore", "Compare", "Show"};
    return QLatin1String(kNames[static_cast<int>(kind)]);
}

// The outcome sentence with the warnings below it; the changes go to the table.
QString DetailedSentence(const OperationRequest& request, const OperationOutcome& outcome) {
    QString text = OutcomeSentence(request, outcome);
    for (const QString& warning : outcome.warnings) {
        text += QStringLiteral("\nWarning: ") + warning;
    }
    return text;
}

// What the table's last two columns hold for an operation's changes.
std::pair<QString, QString> ChangeHeaders(OperationKind kind) {
    if (kind == OperationKind::Compare) {
        return {QStringLiteral("In the file"), QStringLiteral("On the controller")};
    }
    return {QStringLiteral("On the controller"), QStringLiteral("Written")};
}

} // namespace

Operations::Operations(QString program, InstrumentModel& model, Widgets widgets,
                       OutcomePanel& outcome, QWidget* window)
    : program_(std::move(program)), model_(model), widgets_(widgets), outcome_(outcome),
      window_(window) {}

// Defined here, where OperationRunner is a complete type; the header only declares it, and the
// unique_ptrs in runners_ need the full type to delete it.
Operations::~Operations() = default;

QStringList Operations::BusyResources() const {
    QStringList busy;
    for (const auto& [resource, runner] : runners_) {
        busy << resource;
    }
    return busy;
}

void Operations::Stop(int number) {
    // The first signal's number is kept; later calls change nothing.
    if (stopSignal_ != 0) {
        return;
    }
    stopSignal_ = number;
    for (OperationRunner* runner : waiting_) {
        // A copy, not a reference: the erase below destroys the runner that holds the request.
        const QString resource = runner->request().resource;
        model_.SetBusy(resource, {});
        model_.SetProgress(resource, -1);
        runners_.erase(resource);
    }
    waiting_.clear();
    for (const auto& [resource, runner] : runners_) {
        runner->Signal(number);
    }
}

void Operations::Clear() {
    // waiting_ only borrows pointers that runners_ owns, so it is emptied before they are
    // destroyed.
    waiting_.clear();
    runners_.clear();
}

// Not a pure query: for the first busy controller it also puts the reason in the outcome panel.
// Runners still waiting for a place count as busy, since they are in runners_ too.
bool Operations::AnyBusy(const QStringList& resources) {
    for (const QString& resource : resources) {
        if (const auto running = runners_.find(resource); running != runners_.end()) {
            outcome_.Show(QStringLiteral("%1 is busy in this window (%2); wait until it ends.")
                              .arg(resource, ActionName(running->second->request().kind)),
                          false);
            return true;
        }
    }
    return false;
}

// Ids start at 1, which leaves 0 to mean a request outside any batch. The list must name each
// controller once, because pending counts its entries and each operation that ends takes one off.
int Operations::NewBatch(const QString& file, const QStringList& resources) {
    Batch& batch = batches_[++lastBatch_];
    batch.file = file;
    batch.resources = resources;
    batch.pending = static_cast<int>(resources.size());
    return lastBatch_;
}

bool Operations::StartRestore(const QStringList& resources, const QString& file) {
    // All or nothing: a single busy controller refuses the whole batch before a batch is made or a
    // child started.
    if (resources.isEmpty() || stopSignal_ != 0 || AnyBusy(resources)) {
        return false;
    }
    const int batch = NewBatch(file, resources);
    for (const QString& resource : resources) {
        Start({OperationKind::Preview, resource, file, false, batch});
    }
    return true;
}

bool Operations::StartSaves(const QStringList& resources, const QString& folder) {
    if (resources.isEmpty() || stopSignal_ != 0 || AnyBusy(resources)) {
        return false;
    }
    const int batch = NewBatch(folder, resources);
    for (const QString& resource : resources) {
        const QString file = QDir(folder).filePath(
            QString::fromStdString(cli::BackupFileName(resource.toStdString())));
        Start({OperationKind::Save, resource, file, false, batch});
    }
    return true;
}

bool Operations::Start(const OperationRequest& request) {
    // A lone preview becomes a batch of one, so that it reaches ConfirmRestore the same way as
    // several. StartRestore calls back here with a batch id above 0, which skips this branch and
    // ends the recursion.
    if (request.batch == 0 && request.kind == OperationKind::Preview) {
        return StartRestore({request.resource}, request.file);
    }
    if (stopSignal_ != 0 || AnyBusy({request.resource})) {
        return false;
    }
    auto runner = std::make_unique<OperationRunner>(program_, request);
    OperationRunner* started = runner.get();
    connect(started, &OperationRunner::progressed, this,
            [this, started](const OperationStep& step) { OnStep(started, step); });
    connect(started, &OperationRunner::finished, this,
            [this, started](const OperationOutcome& outcome) { OnEnded(started, outcome); });
    runners_[request.resource] = std::move(runner);
    model_.SetOutcome(request.resource, {}, {}, true);
    outcome_.Clear();
    // As many children at once as the rack runner starts; more wait for one to end.
    if (runners_.size() - waiting_.size() > cli::kMaxJobs) {
        waiting_.push_back(started);
        model_.SetBusy(request.resource, BusyText(request.kind, QStringLiteral("waiting")));
        model_.SetProgress(request.resource, 0);
    } else {
        started->Start();
    }
    return true;
}

void Operations::OnStep(const OperationRunner* runner, const OperationStep& step) {
    const QString& resource = runner->request().resource;
    model_.SetBusy(resource, BusyText(runner->request().kind, step.text));
    model_.SetProgress(resource, step.permille);
    steps_[resource] = step;
    ShowSteps();
}

void Operations::ShowSteps() {
    if (steps_.empty()) {
        return; // the last one's end stays said
    }
    QStringList parts;
    int permille = 0;
    // The bar shows the plain average over the controllers that have a step: 200 and 600 permille
    // give 400. One waiting for an answer counts as 0, so beside one at 600 it gives 300.
    // Operations queued for a place have no entry until their first step.
    for (const auto& [resource, step] : steps_) {
        parts << QStringLiteral("%1: %2").arg(resource, step.text.toLower());
        permille += step.permille;
    }
    Announce(widgets_.step, parts.join(QStringLiteral("; ")));
    widgets_.progress->setValue(permille / static_cast<int>(steps_.size()));
}

void Operations::OnEnded(OperationRunner* runner, const OperationOutcome& outcome) {
    // The reference points into the runner and is used to the end of this method. It stays valid
    // even while the restore question runs its own event loop, because deleteLater() takes effect
    // only after control returns to the loop it was called from.
    const OperationRequest& request = runner->request();
    // Only a dry run that found something to write leads on to the question. A preview with
    // another outcome is handled as an operation that has ended.
    const bool preview =
        request.kind == OperationKind::Preview && outcome.outcome == cli::Outcome::DryRun;
    ShowEnded(request, outcome, preview);
    // The runner goes once its signal has returned.
    runners_.at(request.resource).release()->deleteLater();
    // The entry must go before EndedInBatch runs: that may start the restore on this same
    // controller, which AnyBusy would refuse while the preview's runner is still listed.
    runners_.erase(request.resource);
    // One end frees one place, so one start keeps the number of running children within the limit.
    if (!waiting_.empty() && stopSignal_ == 0) {
        waiting_.front()->Start();
        waiting_.pop_front();
    }

    if (!preview) {
        // A successful Show comes back with the outcome Saved; the row says "read" instead.
        const bool shown =
            request.kind == OperationKind::Show && outcome.outcome == cli::Outcome::Saved;
        model_.SetOutcome(request.resource, shown ? QStringLiteral("read") : OutcomeName(outcome),
                          OutcomeSentence(request, outcome), OutcomeIsSuccess(outcome));
    }
    if (request.batch != 0) {
        EndedInBatch(request, outcome);
    } else {
        outcome_.Show(DetailedSentence(request, outcome), OutcomeIsSuccess(outcome));
        const auto [before, after] = ChangeHeaders(request.kind);
        std::vector<ControllerChange> changes;
        for (const FieldChangeText& change : outcome.changes) {
            changes.push_back({request.resource, change});
        }
        outcome_.ShowChanges(before, after, changes);
    }
    emit operationEnded(request, outcome);
}

void Operations::ShowEnded(const OperationRequest& request, const OperationOutcome& outcome,
                           bool preview) {
    steps_.erase(request.resource);
    // While stopping, no question will be asked, so a preview is then cleared like any other ended
    // operation.
    if (preview && stopSignal_ == 0) {
        // Nothing is done yet: the restore waits for the person's answer.
        const OperationStep waiting{QStringLiteral("Waiting for your answer"), 0};
        steps_[request.resource] = waiting;
        model_.SetBusy(request.resource, BusyText(OperationKind::Restore, waiting.text));
        model_.SetProgress(request.resource, -1);
        ShowSteps();
    } else {
        model_.SetBusy(request.resource, {});
        model_.SetProgress(request.resource, -1);
        // The full bar and the "done" text appear only after the last step is gone; otherwise the
        // line goes on with the remaining controllers.
        if (steps_.empty()) {
            widgets_.progress->setValue(widgets_.progress->maximum());
            Announce(widgets_.step,
                     QStringLiteral("%1: done (%2)").arg(request.resource, OutcomeName(outcome)));
        } else {
            ShowSteps();
        }
    }
}

void Operations::EndedInBatch(const OperationRequest& request, const OperationOutcome& outcome) {
    const auto found = batches_.find(request.batch);
    if (found == batches_.end()) {
        return;
    }
    Batch& batch = found->second;
    if (request.kind == OperationKind::Preview) {
        batch.previews[request.resource] = outcome;
    }
    // A preview that found changes adds no sentence, since its restore will report later. One that
    // failed or had nothing to write is final here, and its sentence is kept through the writes of
    // the others.
    if (request.kind != OperationKind::Preview || outcome.outcome != cli::Outcome::DryRun) {
        batch.sentences[request.resource] = DetailedSentence(request, outcome);
        batch.ended[request.resource] = outcome;
        batch.kind = request.kind;
        batch.allGood = batch.allGood && OutcomeIsSuccess(outcome);
    }
    // Saves and restores update the panel as each one ends; previews stay quiet until the last is
    // in. With three previews pending goes 3, 2, 1, 0, and only the 0 goes on to the question.
    if (--batch.pending > 0) {
        if (request.kind != OperationKind::Preview) {
            ShowBatch(batch);
        }
        return;
    }
    if (request.kind == OperationKind::Preview && stopSignal_ == 0) {
        ConfirmRestore(request.batch);
        return;
    }
    ShowBatch(batch);
    batches_.erase(found);
}

void Operations::ShowBatch(const Batch& batch) {
    QStringList lines;
    std::vector<ControllerChange> changes;
    // Goes by the order in which the controllers were chosen, not the maps' sorted order. Those
    // not yet ended have no entry and add nothing, so this also serves for a partial result.
    for (const QString& resource : batch.resources) {
        const auto sentence = batch.sentences.find(resource);
        if (sentence != batch.sentences.end()) {
            lines << sentence->second;
        }
        if (const auto ended = batch.ended.find(resource); ended != batch.ended.end()) {
            for (const FieldChangeText& change : ended->second.changes) {
                changes.push_back({resource, change});
            }
        }
    }
    outcome_.Show(lines.join(QLatin1Char('\n')), batch.allGood);
    const auto [before, after] = ChangeHeaders(batch.kind);
    outcome_.ShowChanges(before, after, changes);
}

void Operations::ConfirmRestore(int id) {
    Batch& batch = batches_.at(id);
    RestoreQuestion question(batch.resources, batch.previews);
    const QStringList names = question.resources();
    if (names.isEmpty()) {
        // Each had nothing to write or failed: its row says so.
        ShowBatch(batch);
        batches_.erase(id);
        return;
    }
    // Ask runs a modal dialog with its own event loop, so other operations can step, end or be
    // stopped before it returns. State read earlier has to be checked again below.
    const bool confirmed = question.Ask(batch.file, window_);
    window_->activateWindow();
    for (const QString& resource : names) {
        steps_.erase(resource);
        model_.SetBusy(resource, {});
    }
    // The batch may have gone while the question was up (a signal).
    const auto found = batches_.find(id);
    if (found == batches_.end()) {
        return;
    }
    // A signal that came during the question overrides a yes. The sentences of controllers whose
    // preview already failed or had nothing to write are listed below the refusal.
    if (!confirmed || stopSignal_ != 0) {
        const QString text = QStringLiteral("Not restored: nothing was written to %1.")
                                 .arg(names.join(QStringLiteral(", ")));
        Announce(widgets_.step, text);
        QString all = text;
        for (const auto& [resource, sentence] : found->second.sentences) {
            all += QLatin1Char('\n') + sentence;
        }
        outcome_.Show(all, true);
        batches_.erase(found);
        return;
    }
    // The count starts again for the writes, over only the controllers that were asked about: of
    // three previews with one failed, it is 2. It is set before the starts because each end takes
    // one off.
    found->second.pending = static_cast<int>(names.size());
    for (const QString& resource : names) {
        Start({OperationKind::Restore, resource, found->second.file, question.keepAddresses(), id});
    }
    // Each Start above cleared the outcome sentence, so what the batch has gathered so far is
    // shown again.
    ShowBatch(found->second);
}

} // namespace window

// The window's operations: each run by a child quillon in its own row, as many at once as the
// rack runner starts and the others waiting, their steps on the step line and the bar, and a
// batch of them (one file restored onto several controllers, several saved into a folder)
// ending in one outcome.
#pragma once

#include "operation.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <map>
#include <memory>

class QLabel;
class QProgressBar;
class QWidget;

namespace window {

class InstrumentModel;
class OperationRunner;
class OutcomePanel;

class Operations : public QObject {
    Q_OBJECT

public:
    struct Widgets {
        QLabel* step;
        QProgressBar* progress;
    };
    // program: the quillon that runs them; window: where the restore's question is asked.
    Operations(QString program, InstrumentModel& model, Widgets widgets, OutcomePanel& outcome,
               QWidget* window);
    ~Operations() override;
    Operations(const Operations&) = delete;
    Operations& operator=(const Operations&) = delete;

    // Starts an operation; a preview is the first half of a restore: its confirmation writes.
    // False, with the reason shown, when the controller is busy or the window is ending.
    bool Start(const OperationRequest& request);
    // A restore of one file onto several controllers: a preview of each, one confirmation for
    // all, then the writes, each in its own row.
    bool StartRestore(const QStringList& resources, const QString& file);
    // Each controller's configuration saved into folder under the name backup --all gives it.
    bool StartSaves(const QStringList& resources, const QString& folder);

    bool Busy(const QString& resource) const { return runners_.count(resource) != 0; }
    // The controllers an operation runs or waits on.
    QStringList BusyResources() const;
    bool empty() const { return runners_.empty(); }
    int count() const { return static_cast<int>(runners_.size()); }
    // A signal the process received: the waiting operations are dropped, the running ones
    // passed the signal and end with their close step; none starts after it.
    void Stop(int number);
    bool stopping() const { return stopSignal_ != 0; }
    // Ends them all at once (the window closes).
    void Clear();

signals:
    // An operation has ended and its outcome is shown.
    void operationEnded(const window::OperationRequest& request,
                        const window::OperationOutcome& outcome);

private:
    // Operations started together: the file, the controllers, and what has ended of them.
    struct Batch {
        QString file;
        QStringList resources;
        std::map<QString, OperationOutcome> previews;
        std::map<QString, QString> sentences;
        std::map<QString, OperationOutcome> ended; // the outcomes other than previews
        OperationKind kind = OperationKind::Save;  // what it ended with
        bool allGood = true;
        int pending = 0;
    };
    int NewBatch(const QString& file, const QStringList& resources);
    bool AnyBusy(const QStringList& resources);
    void OnStep(const OperationRunner* runner, const OperationStep& step);
    void OnEnded(OperationRunner* runner, const OperationOutcome& outcome);
    // The row, the step line and the bar once an operation has ended.
    void ShowEnded(const OperationRequest& request, const OperationOutcome& outcome, bool preview);
    // The step line and the bar from steps_.
    void ShowSteps();
    void EndedInBatch(const OperationRequest& request, const OperationOutcome& outcome);
    void ConfirmRestore(int id);
    void ShowBatch(const Batch& batch);

    QString program_;
    InstrumentModel& model_;
    Widgets widgets_;
    OutcomePanel& outcome_;
    QWidget* window_;
    std::map<QString, std::unique_ptr<OperationRunner>> runners_;
    std::deque<OperationRunner*> waiting_; // runners not started: as many run at once as fit
    std::map<int, Batch> batches_;
    int lastBatch_ = 0;
    int stopSignal_ = 0; // the signal they are ending on, 0 for none
    // What each operation is doing, by controller, for the step line: its step, or waiting for
    // the person's answer; gone once it has ended.
    std::map<QString, OperationStep> steps_;
};

} // namespace window

// One operation run by a child quillon: started, its step and progress told as the child
// reports its waits, and its outcome when it ends. The window stays responsive meanwhile.
#pragma once

#include "operation.h"

#include "platform/child_process.h"

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QTimer>

namespace window {

class OperationRunner : public QObject {
    Q_OBJECT

public:
    // program: the quillon to run (the running program itself in production).
    OperationRunner(QString program, OperationRequest request, QObject* parent = nullptr);
    ~OperationRunner() override;
    OperationRunner(const OperationRunner&) = delete;
    OperationRunner& operator=(const OperationRunner&) = delete;

    void Start();
    // Passes a signal on to the child, which ends its session with its close step.
    void Signal(int number);
    const OperationRequest& request() const { return request_; }
    bool running() const { return running_; }
    // The child's process id; 0 when none runs.
    qint64 processId() const;

signals:
    void progressed(const window::OperationStep& step);
    void finished(const window::OperationOutcome& outcome);

private:
    void Tick();
    void Ended(int exitCode, QProcess::ExitStatus status);
    void Failed(QProcess::ProcessError error);
    void ReadErr();

    QString program_;
    OperationRequest request_;
    platform::EndRequest endRequest_; // Windows: asks the child to end where no Ctrl+Break can
    QProcess process_;
    QElapsedTimer elapsed_;
    QTimer ticker_;
    bool running_ = false;
    QString err_;           // standard error so far
    bool reported_ = false; // the child has reported a step of its own
};

} // namespace window

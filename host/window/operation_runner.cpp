#include "operation_runner.h"

#include <QHash>

#include <utility>

namespace window {

namespace {

constexpr int kTickMs = 100;
constexpr int kHelpWaitMs = 5000;

} // namespace

OperationRunner::OperationRunner(QString program, OperationRequest request, QObject* parent)
    : QObject(parent), program_(std::move(program)), request_(std::move(request)) {
    ticker_.setInterval(kTickMs);
    connect(&ticker_, &QTimer::timeout, this, &OperationRunner::Tick);
    connect(&process_, &QProcess::finished, this, &OperationRunner::Ended);
    connect(&process_, &QProcess::errorOccurred, this, &OperationRunner::Failed);
}

OperationRunner::~OperationRunner() {
    if (process_.state() != QProcess::NotRunning) {
        // The child ends its session with its close step on SIGTERM.
        disconnect(&process_, nullptr, this, nullptr);
        process_.terminate();
        process_.waitForFinished(-1);
    }
}

bool OperationRunner::SpeaksJson(const QString& program) {
    static QHash<QString, bool> known;
    const auto it = known.constFind(program);
    if (it != known.constEnd()) {
        return *it;
    }
    QProcess help;
    help.start(program, {QStringLiteral("restore"), QStringLiteral("--help")});
    const bool speaks =
        help.waitForFinished(kHelpWaitMs) && help.readAllStandardOutput().contains("--json");
    known.insert(program, speaks);
    return speaks;
}

void OperationRunner::Start() {
    running_ = true;
    elapsed_.start();
    ticker_.start();
    emit progressed(StepAt(request_.kind, 0));
    process_.start(program_, OperationArguments(request_, SpeaksJson(program_)));
}

void OperationRunner::Tick() {
    emit progressed(StepAt(request_.kind, static_cast<double>(elapsed_.elapsed()) / 1000.0));
}

void OperationRunner::Ended(int exitCode, QProcess::ExitStatus status) {
    if (!running_) {
        return;
    }
    running_ = false;
    ticker_.stop();
    const OperationOutcome outcome =
        ReadOutcome(request_, exitCode, status == QProcess::CrashExit,
                    QString::fromUtf8(process_.readAllStandardOutput()),
                    QString::fromUtf8(process_.readAllStandardError()));
    emit finished(outcome);
}

void OperationRunner::Failed(QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart || !running_) {
        return;
    }
    running_ = false;
    ticker_.stop();
    OperationOutcome outcome;
    outcome.message = QStringLiteral("cannot start %1: %2").arg(program_, process_.errorString());
    emit finished(outcome);
}

} // namespace window

#include "operation_runner.h"

#include "cli/progress.h"

#include <QProcessEnvironment>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace window {

namespace {

constexpr int kTickMs = 100;

std::vector<const OperationRunner*>& Running();

// At exit with operations under way (the display went away: the toolkit ends the process
// without the window's destructors), what goes on without the window, and where.
void TellRunning() {
    const std::vector<const OperationRunner*>& running = Running();
    if (running.empty()) {
        return;
    }
    std::fprintf(
        stderr, "quillon: the window ends; %zu %s on in %s of %s own, each to its close step:\n",
        running.size(), running.size() == 1 ? "operation goes" : "operations go",
        running.size() == 1 ? "a process" : "processes", running.size() == 1 ? "its" : "their");
    for (const OperationRunner* runner : running) {
        std::fprintf(stderr, "  %s (process %lld)\n",
                     OperationText(runner->request()).toLocal8Bit().constData(),
                     static_cast<long long>(runner->processId()));
    }
    std::fflush(stderr);
}

// The runners whose children run, on the window's thread.
std::vector<const OperationRunner*>& Running() {
    static std::vector<const OperationRunner*> running;
    // Registered after the list is made, so that it runs before the list is destroyed.
    static const bool registered = std::atexit(TellRunning) == 0;
    (void)registered;
    return running;
}

void Forget(const OperationRunner* runner) {
    std::vector<const OperationRunner*>& running = Running();
    running.erase(std::remove(running.begin(), running.end(), runner), running.end());
}

} // namespace

OperationRunner::OperationRunner(QString program, OperationRequest request, QObject* parent)
    : QObject(parent), program_(std::move(program)), request_(std::move(request)) {
    ticker_.setInterval(kTickMs);
    connect(&ticker_, &QTimer::timeout, this, &OperationRunner::Tick);
    connect(&process_, &QProcess::finished, this, &OperationRunner::Ended);
    connect(&process_, &QProcess::errorOccurred, this, &OperationRunner::Failed);
    connect(&process_, &QProcess::readyReadStandardError, this, &OperationRunner::ReadErr);
    // A process group of its own: a terminal's Ctrl+C reaches the window alone, which passes it
    // on once; a second one at the child would end it during its close step. On Windows a
    // console process group, no console window, and the end request for when no Ctrl+Break
    // reaches it (the window has no console). No job: the window never kills its children, and
    // a job that did when the window ends would cut a write short, where on Linux the child
    // goes on to its close step.
#if defined(Q_OS_WIN)
    process_.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* arguments) {
        arguments->flags |= platform::ChildCreationFlags();
    });
#else
    process_.setChildProcessModifier([] { setpgid(0, 0); });
#endif
    if (!endRequest_.value().empty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromStdString(endRequest_.variable()),
                           QString::fromStdString(endRequest_.value()));
        process_.setProcessEnvironment(environment);
    }
}

OperationRunner::~OperationRunner() {
    Forget(this);
    if (process_.state() != QProcess::NotRunning) {
        // The child ends its session with its close step on SIGTERM.
        disconnect(&process_, nullptr, this, nullptr);
        Signal(platform::kSignalTerminate);
        process_.waitForFinished(-1);
    }
}

void OperationRunner::Start() {
    running_ = true;
    elapsed_.start();
    ticker_.start();
    emit progressed(StepAt(request_.kind, 0));
    process_.start(program_, OperationArguments(request_));
    Running().push_back(this);
}

qint64 OperationRunner::processId() const {
    return process_.processId();
}

void OperationRunner::Signal(int number) {
    if (process_.state() != QProcess::NotRunning && process_.processId() > 0 &&
        !platform::AskProcessToEnd(process_.processId(), number)) {
        endRequest_.Raise();
    }
}

void OperationRunner::Tick() {
    // Until the child reports its first step, the protocol's waits tell where it is.
    if (!reported_) {
        emit progressed(StepAt(request_.kind, static_cast<double>(elapsed_.elapsed()) / 1000.0));
    }
}

void OperationRunner::ReadErr() {
    err_ += QString::fromUtf8(process_.readAllStandardError());
    // Each whole progress line that arrived; the last counts.
    const qsizetype end = err_.lastIndexOf(QLatin1Char('\n'));
    const qsizetype mark = err_.lastIndexOf(QLatin1Char(cli::kProgressLineMark), end);
    if (end < 0 || mark < 0) {
        return;
    }
    if (const std::optional<OperationStep> step =
            StepFromLine(request_.kind, err_.mid(mark + 1, err_.indexOf('\n', mark) - mark - 1))) {
        reported_ = true;
        emit progressed(*step);
    }
}

void OperationRunner::Ended(int exitCode, QProcess::ExitStatus status) {
    if (!running_) {
        return;
    }
    running_ = false;
    Forget(this);
    ticker_.stop();
    err_ += QString::fromUtf8(process_.readAllStandardError());
    const OperationOutcome outcome =
        ReadOutcome(request_, exitCode, status == QProcess::CrashExit,
                    QString::fromUtf8(process_.readAllStandardOutput()), err_);
    emit finished(outcome);
}

void OperationRunner::Failed(QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart || !running_) {
        return;
    }
    running_ = false;
    Forget(this);
    ticker_.stop();
    OperationOutcome outcome;
    outcome.message = QStringLiteral("cannot start %1: %2").arg(program_, process_.errorString());
    emit finished(outcome);
}

} // namespace window

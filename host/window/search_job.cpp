/*
 * Runs the VISA search and the identification on a worker thread and hands the results back as
 * signals in the thread this object lives in. Search and Identify both go through Start, one job
 * at a time; the worker reports through Post, and its last post ends the job.
 */
#include "search_job.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace window {

SearchJob::SearchJob(std::string libraryName, QObject* parent)
    : QObject(parent), libraryName_(std::move(libraryName)) {}

SearchJob::~SearchJob() {
    // The worker uses this object's members, so destruction waits until it is through.
    Join();
}

void SearchJob::Join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

template <typename Fn> void SearchJob::Post(Fn&& what) {
    QPointer<SearchJob> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, what = std::forward<Fn>(what)]() mutable {
            if (self) {
                what(*self);
            }
        },
        Qt::QueuedConnection);
}

bool SearchJob::Search(const std::vector<std::string>& typed) {
    if (running_) {
        return false;
    }
    Start(true, typed);
    return true;
}

bool SearchJob::Identify(const std::vector<std::string>& resources) {
    if (running_) {
        return false;
    }
    Start(false, resources);
    return true;
}

void SearchJob::Start(bool find, std::vector<std::string> resources) {
    // A worker that has ended is still joinable, and assigning over a joinable std::thread would
    // terminate the program.
    Join();
    running_ = true;
    thread_ = std::thread([this, find, resources = std::move(resources)] {
        const auto identify = [this](const std::vector<std::string>& asked) {
            cli::IdentifyInstruments(
                libraryName_, asked, [this](const cli::InstrumentAnswer& answer) {
                    Post([answer](SearchJob& job) { emit job.answered(answer); });
                });
        };
        std::vector<std::string> listed;
        if (find) {
            const cli::VisaLibraryReport report = cli::FindInstruments(libraryName_, &listed);
            // Posted with its own copy of the list, before the list is cleared for an unusable
            // library.
            Post([report, listed](SearchJob& job) { emit job.libraryReported(report, listed); });
            if (!report.usable()) {
                listed.clear();
            }
            identify(listed);
        }
        // The other names after the listed ones: an alias may name a listed controller, which
        // answers one session at a time.
        std::vector<std::string> others;
        for (const std::string& resource : resources) {
            // Listed A with typed A and B leaves B. For Identify listed is empty, so every name is
            // asked.
            if (std::find(listed.begin(), listed.end(), resource) == listed.end()) {
                others.push_back(resource);
            }
        }
        identify(others);
        // Queued after the answers, so it arrives last. running_ is cleared before the signal, so
        // that a slot can start the next job at once.
        Post([](SearchJob& job) {
            job.running_ = false;
            emit job.finished();
        });
    });
}

} // namespace window

// The search in the background: the VISA library's report, the instruments it lists and each
// one's identification, all asked at once on threads of the search's own; every result comes
// back as a signal in the window's thread, as it arrives, so the list fills while the window
// keeps painting.
#pragma once

#include "cli/instrument_search.h"

#include <QObject>

#include <string>
#include <thread>
#include <vector>

namespace window {

class SearchJob : public QObject {
    Q_OBJECT

public:
    explicit SearchJob(std::string libraryName, QObject* parent = nullptr);
    ~SearchJob() override; // waits for a search under way
    SearchJob(const SearchJob&) = delete;
    SearchJob& operator=(const SearchJob&) = delete;

    // The library, its list and every listed instrument, then also (again) typed. False when
    // a search is under way already.
    bool Search(const std::vector<std::string>& typed = {});
    // Only these instruments, asked again. False when a search is under way.
    bool Identify(const std::vector<std::string>& resources);
    bool running() const { return running_; }

signals:
    void libraryReported(const cli::VisaLibraryReport& report,
                         const std::vector<std::string>& listed);
    void answered(const cli::InstrumentAnswer& answer);
    void finished();

private:
    void Start(bool find, std::vector<std::string> resources);
    // Runs what in the window's thread, unless this job is gone by then.
    template <typename Fn> void Post(Fn&& what);
    void Join();

    std::string libraryName_;
    std::thread thread_;
    bool running_ = false;
};

} // namespace window

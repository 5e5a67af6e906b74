// The child the child-process tests start. "echo WORDS...": tells how many bytes its standard
// input held and each word, one a line, on standard output, a line on standard error, and ends
// with exit status 3. "wait": says "ready", waits to be asked to end (SIGTERM or SIGINT;
// Ctrl+Break or Ctrl+C on Windows), says "asked" on standard error and ends with exit status 42;
// unasked it ends after a minute with exit status 1. On Windows it watches for its parent's end
// request too.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/child_process.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <csignal>
#endif

namespace {

std::atomic<bool> g_asked{false};

#if defined(_WIN32)
BOOL WINAPI OnControl(DWORD /*event*/) {
    g_asked = true;
    return TRUE;
}

// A Ctrl+Break where the parent shares our console, else its end request.
void CatchEnd() {
    ::SetConsoleCtrlHandler(OnControl, TRUE);
    platform::WatchForEndRequest([] { g_asked = true; });
}

std::string Narrow(const wchar_t* text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), size, nullptr, nullptr);
    narrow.pop_back(); // its terminating zero
    return narrow;
}
#else
void OnSignal(int /*signal*/) {
    g_asked = true;
}

void CatchEnd() {
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
}
#endif

int Echo(const std::vector<std::string>& words) {
    std::size_t input = 0;
    while (std::fgetc(stdin) != EOF) {
        ++input;
    }
    std::printf("stdin %zu\n", input);
    for (const std::string& word : words) {
        std::printf("[%s]\n", word.c_str());
    }
    std::fflush(stdout);
    std::fputs("to err\n", stderr);
    return 3;
}

int Wait() {
    CatchEnd();
    std::puts("ready");
    std::fflush(stdout);
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!g_asked && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!g_asked) {
        return 1;
    }
    std::fputs("asked\n", stderr);
    return 42;
}

int Run(const std::vector<std::string>& words) {
    if (!words.empty() && words[0] == "echo") {
        return Echo({words.begin() + 1, words.end()});
    }
    if (!words.empty() && words[0] == "wait") {
        return Wait();
    }
    std::fputs("usage: child_program echo WORDS... | wait\n", stderr);
    return 2;
}

} // namespace

#if defined(_WIN32)
// The arguments as the C run-time split the UTF-16 command line, in UTF-8.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        words.push_back(Narrow(argv[i]));
    }
    return Run(words);
}
#else
int main(int argc, char** argv) {
    return Run({argv + 1, argv + argc});
}
#endif

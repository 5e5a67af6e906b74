#include "program_start.h"

#include "platform/windows_text.h"

#include <string>
#include <vector>

#include <windows.h>

#include <shellapi.h>

void TakeProgramWords(int argc, char**& argv) {
    SetConsoleOutputCP(CP_UTF8);
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return;
    }
    // The C run-time and the shell split a command line alike; where they do not agree on the
    // count, the run-time's words stay.
    if (count == argc) {
        static std::vector<std::string> words;
        static std::vector<char*> pointers;
        words.clear();
        for (int i = 0; i < count; ++i) {
            words.push_back(platform::Narrow(wide[i]));
        }
        pointers.clear();
        for (std::string& word : words) {
            pointers.push_back(word.data());
        }
        pointers.push_back(nullptr);
        argv = pointers.data();
    }
    LocalFree(wide);
}

void LeaveConsoleOfItsOwn() {
    DWORD processes[2] = {};
    if (GetConsoleProcessList(processes, 2) == 1) {
        FreeConsole();
    }
}

// The module's application object.
#pragma once

// Sets the application name "QLN", the caption of every message box and of the progress
// dialog. Its InitInstance runs when the module is loaded.
class CCfgApp {
public:
    CCfgApp() = default;
    bool InitInstance();
    void ExitInstance();
};

extern CCfgApp theApp;

// quillon with no command: the Quillon window over every GPIB-VXI instrument the VISA library
// finds and every GPIB interface the driver library names.
#pragma once

#include <string>

// Runs the window in a QApplication of its own until it is closed; the exit status (0, or 128 +
// the signal that closed it: SIGTERM, SIGINT, SIGHUP or SIGQUIT, answered as for the sheets). The
// caller checks first that a display can be opened, as for the sheets. modulePath: the
// configuration module, empty for the one the module host finds (DefaultModulePath). The
// window's operations run the program itself (argv[0]'s file) as children.
int RunQuillonWindow(int argc, char** argv, const std::string& modulePath);

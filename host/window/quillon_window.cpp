#include "quillon_window.h"

#include "cli/controller.h"
#include "desktop_identity.h"
#include "interface_list.h"
#include "main_window.h"
#include "module_host/sheet_signals.h"

#include <QApplication>

int RunQuillonWindow(int argc, char** argv, const std::string& modulePath) {
    // QApplication keeps references to argc and argv for its whole life.
    static int argcKept = 0;
    argcKept = argc;
    QApplication app(argcKept, argv);
    window::IdentifyApplication();
    window::MainWindow main({modulePath, QCoreApplication::applicationFilePath(),
                             cli::VisaLibraryName(), window::GpibDriverLibraryName()});
    // A signal closes a sheet as Cancel (its close step runs), is passed on to the operations'
    // children, and closes the window once they have ended; a second one ends at once.
    module_host::SheetSignals endings;
    endings.SetOnFirst([&main](int number) { main.EndOnSignal(number); });
    main.show();
    const int status = QApplication::exec();
    return endings.received() != 0 ? 128 + endings.received() : status;
}

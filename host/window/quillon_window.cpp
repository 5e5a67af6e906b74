#include "quillon_window.h"

#include "cli/controller.h"
#include "interface_list.h"
#include "main_window.h"

#include <QApplication>

int RunQuillonWindow(int argc, char** argv, const std::string& modulePath) {
    // QApplication keeps references to argc and argv for its whole life.
    static int argcKept = 0;
    argcKept = argc;
    QApplication app(argcKept, argv);
    window::MainWindow main({modulePath, QCoreApplication::applicationFilePath(),
                             cli::VisaLibraryName(), window::GpibDriverLibraryName()});
    main.show();
    return QApplication::exec();
}

#include "quillon_window.h"

#include "cli/controller.h"
#include "interface_list.h"
#include "main_window.h"

#include <QApplication>

int RunQuillonWindow(int argc, char** argv, const std::string& modulePath) {
    // QApplication keeps references to argc and argv for its whole life.
    static int s_argc = 0;
    s_argc = argc;
    QApplication app(s_argc, argv);
    window::MainWindow main({modulePath, QCoreApplication::applicationFilePath(),
                             cli::VisaLibraryName(), window::GpibDriverLibraryName()});
    main.show();
    return QApplication::exec();
}

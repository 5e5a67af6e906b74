// The Quillon window alone, for the screen tests and the screenshots: as quillon with no
// command opens it, with the quillon that runs its operations named on the command line.
//   quillon_window_launcher QUILLON
#include "cli/controller.h"
#include "interface_list.h"
#include "main_window.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quillon_window_launcher QUILLON\n");
        return 2;
    }
    QApplication app(argc, argv);
    window::MainWindow main({"", QString::fromLocal8Bit(argv[1]), cli::VisaLibraryName(),
                             window::GpibDriverLibraryName()});
    main.show();
    return QApplication::exec();
}

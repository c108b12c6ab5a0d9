// The yardstick: a bare QDialog with one label, built with the same Qt; at the size given as
// WIDTH HEIGHT, or else at the size Qt gives it.
#include <QLabel>
#include <cstdlib>

#include "startup_child.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QDialog dialog;
    QLabel label(QStringLiteral("TMV14"), &dialog);
    if (argc == 3) {
        const QSize size(std::atoi(argv[1]), std::atoi(argv[2]));
        if (size.isEmpty()) {
            std::fputs("startup_child_bare: WIDTH and HEIGHT must be at least 1\n", stderr);
            return 2;  // an empty window is never painted
        }
        dialog.resize(size);
    }
    return RunUntilShown(application, dialog);
}

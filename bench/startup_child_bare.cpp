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
        dialog.resize(std::atoi(argv[1]), std::atoi(argv[2]));
    }
    return RunUntilShown(application, dialog);
}

// The yardstick: a bare QDialog with one label, built with the same Qt.
#include <QLabel>

#include "startup_child.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QDialog dialog;
    QLabel label(QStringLiteral("TMV14"), &dialog);
    return RunUntilShown(application, dialog);
}

#pragma once

#include <QApplication>
#include <QDialog>
#include <cstdio>

// Prints "shown" when `dialog` paints for the first time and then ends the event loop.
inline int RunUntilShown(QApplication& application, QDialog& dialog) {
    struct FirstPaint : QObject {
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                std::puts("shown");
                std::fflush(stdout);
                QCoreApplication::exit(0);
            }
            return false;
        }
    } firstPaint;
    dialog.installEventFilter(&firstPaint);
    dialog.show();
    return application.exec();
}

#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <cstdio>

// Prints "shown WIDTHxHEIGHT" when `dialog` paints for the first time, "drawn" once that first
// frame is complete, its controls included, and then ends the event loop.
inline int RunUntilShown(QApplication& application, QDialog& dialog) {
    struct FirstPaint : QObject {
        QDialog* dialog = nullptr;
        bool painted = false;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint && !painted) {
                painted = true;
                std::printf("shown %dx%d\n", dialog->width(), dialog->height());
                std::fflush(stdout);
                // Runs when the event loop is back, after the frame has been painted.
                QTimer::singleShot(0, [] {
                    std::puts("drawn");
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                });
            }
            return false;
        }
    } firstPaint;
    firstPaint.dialog = &dialog;
    dialog.installEventFilter(&firstPaint);
    dialog.show();
    return application.exec();
}

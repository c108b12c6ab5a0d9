#pragma once

#include <QApplication>
#include <QtTest>

// Widget tests run headless, also when a test runner starts the binary outside ctest.
#define TMV14_GUI_TEST_MAIN(TestClass)                        \
    int main(int argc, char** argv) {                         \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) { \
            qputenv("QT_QPA_PLATFORM", "offscreen");          \
        }                                                     \
        QApplication application(argc, argv);                 \
        TestClass test;                                       \
        return QTest::qExec(&test, argc, argv);               \
    }

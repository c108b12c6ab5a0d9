#pragma once

#include <QApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>
#include <initializer_list>

namespace tmv14::testing {

// A test that starts its own binary again as a child process names the child's part by an
// option; the child runs `run` with the arguments after the option instead of the tests.
struct ChildRole {
    const char* option;
    int (*run)(const QStringList& arguments);
};

// Runs `TestClass` headless, also when a test runner starts the binary outside ctest.
template <typename TestClass>
int RunOffscreenTest(int argc, char** argv, std::initializer_list<ChildRole> children = {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // What the program keeps in the user's settings (the recent files) stays out of the
    // settings of whoever runs the tests.
    const QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    QApplication application(argc, argv);
    for (const ChildRole& child : children) {
        if (argc > 1 && qstrcmp(argv[1], child.option) == 0) {
            QStringList arguments;
            for (int i = 2; i < argc; ++i) {
                arguments << QString::fromLocal8Bit(argv[i]);
            }
            return child.run(arguments);
        }
    }
    TestClass test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace tmv14::testing

// The main() of an offscreen test; optional ChildRole entries follow the class.
#define TMV14_OFFSCREEN_TEST_MAIN(TestClass, ...)                                      \
    int main(int argc, char** argv) {                                                  \
        return tmv14::testing::RunOffscreenTest<TestClass>(argc, argv, {__VA_ARGS__}); \
    }

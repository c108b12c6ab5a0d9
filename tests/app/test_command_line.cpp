#include <QProcess>
#include <QtTest>

#include "app/application.h"

using namespace tmv14;

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void programExitCodes_data();
    void programExitCodes();
};

void TestCommandLine::parse_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("simulated");
    QTest::addColumn<int>("adapters");
    QTest::newRow("hardware") << QStringList{} << true << false << 0;
    QTest::newRow("simulate") << QStringList{"--simulate"} << true << true << 1;
    QTest::newRow("simulate with setup")
        << QStringList{"--simulate=adapters=2,devices=none"} << true << true << 2;
    QTest::newRow("empty setup") << QStringList{"--simulate="} << true << true << 1;
    QTest::newRow("bad setup") << QStringList{"--simulate=adapters=9"} << false << false << 0;
    QTest::newRow("unknown option") << QStringList{"--simulated"} << false << false << 0;
    QTest::newRow("stray argument") << QStringList{"file.cfg"} << false << false << 0;
}

void TestCommandLine::parse() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, valid);
    QFETCH(bool, simulated);
    QFETCH(int, adapters);
    std::vector<std::string> args;
    for (const QString& argument : arguments)
        args.push_back(argument.toStdString());
    std::string error;
    const auto commandLine = ParseCommandLine(args, error);
    QCOMPARE(commandLine.has_value(), valid);
    QCOMPARE(error.empty(), valid);
    if (valid) {
        QCOMPARE(commandLine->simulation.has_value(), simulated);
        if (simulated)
            QCOMPARE(commandLine->simulation->adapterCount, adapters);
    }
}

void TestCommandLine::programExitCodes_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");  // expected in stdout + stderr
    QTest::newRow("help") << QStringList{"--help"} << 0 << "product=HEX";
    QTest::newRow("bad setup") << QStringList{"--simulate=fault=melt"} << 2
                               << "bad --simulate setup: bad setting 'fault=melt'";
    QTest::newRow("binary junk") << QStringList{QString::fromLatin1("--simulate=\x01\x7f,==,")} << 2
                                 << "bad --simulate setup";
}

void TestCommandLine::programExitCodes() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QProcess program;
    program.start(QCoreApplication::applicationDirPath() + "/tmv14-configurator", arguments);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    const QString text =
        QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError());
    QVERIFY2(text.contains(output), qPrintable(text));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"

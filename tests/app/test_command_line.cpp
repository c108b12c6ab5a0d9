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
    QTest::addColumn<QString>("bus");
    QTest::newRow("hardware") << QStringList{} << true << false << 0 << QString();
    QTest::newRow("bus") << QStringList{"--bus=/dev/i2c-3"} << true << false << 0 << "/dev/i2c-3";
    QTest::newRow("bus without a path")
        << QStringList{"--bus="} << false << false << 0 << QString();
    QTest::newRow("bus and simulate")
        << QStringList{"--bus=/dev/i2c-3", "--simulate"} << false << false << 0 << QString();
    QTest::newRow("simulate") << QStringList{"--simulate"} << true << true << 1 << QString();
    QTest::newRow("simulate with setup")
        << QStringList{"--simulate=adapters=2,devices=none"} << true << true << 2 << QString();
    QTest::newRow("empty setup") << QStringList{"--simulate="} << true << true << 1 << QString();
    QTest::newRow("bad setup") << QStringList{"--simulate=adapters=9"} << false << false << 0
                               << QString();
    QTest::newRow("unknown option")
        << QStringList{"--simulated"} << false << false << 0 << QString();
    QTest::newRow("stray argument") << QStringList{"file.cfg"} << false << false << 0 << QString();
}

void TestCommandLine::parse() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, valid);
    QFETCH(bool, simulated);
    QFETCH(int, adapters);
    QFETCH(QString, bus);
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
        QCOMPARE(QString::fromStdString(commandLine->bus.value_or("")), bus);
    }
}

void TestCommandLine::programExitCodes_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");  // expected in stdout + stderr
    QTest::newRow("help") << QStringList{"--help"} << 0 << "product=HEX";
    QTest::newRow("bad setup") << QStringList{"--simulate=fault=melt"} << 2
                               << "bad --simulate setup: bad setting 'fault=melt'";
    QTest::newRow("help names --bus") << QStringList{"--help"} << 0 << "--bus=/dev/i2c-N";
    QTest::newRow("bus and simulate") << QStringList{"--bus=/dev/i2c-1", "--simulate"} << 2
                                      << "--simulate and --bus exclude each other";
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

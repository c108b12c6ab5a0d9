#include <sys/stat.h>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>

#include "model/config_file.h"

using namespace tmv14;

namespace {

std::string Read(const std::filesystem::path& path) {
    return ReadConfigText(path).value();
}

void Write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

class TestConfigFile : public QObject {
    Q_OBJECT

private slots:
    void numberConversion_data();
    void numberConversion();
    void lookups_data();
    void lookups();
    void newFileLayout();
    void editsKeepEveryOtherLine_data();
    void editsKeepEveryOtherLine();
    void replaceFile();
    void selectedAsOpenConfigSelects_data();
    void selectedAsOpenConfigSelects();
};

void TestConfigFile::numberConversion_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("number");
    QTest::newRow("plain") << "12" << 12;
    QTest::newRow("negative") << "-1" << -1;
    QTest::newRow("plus sign") << "+7" << 7;
    QTest::newRow("leading blanks") << " \t 3" << 3;
    QTest::newRow("digits then text") << "12abc" << 12;
    QTest::newRow("no digits") << "abc" << 0;
    QTest::newRow("sign alone") << "-" << 0;
    QTest::newRow("blank after sign") << "- 3" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("largest") << "2147483647" << INT_MAX;
    QTest::newRow("smallest") << "-2147483648" << INT_MIN;
    QTest::newRow("beyond 32 bits") << "99999999999999999999" << INT_MAX;
    QTest::newRow("beyond 32 bits, negative") << "-2147483649" << INT_MIN;
    QTest::newRow("hex is not read") << "0x10" << 0;
}

void TestConfigFile::numberConversion() {
    QFETCH(QString, value);
    QFETCH(int, number);
    const IniFile file("[switch_0]\nmode=" + value.toStdString() + "\n");
    QCOMPARE(ReadConfigInt(file, "switch_0", "mode"), number);
}

void TestConfigFile::lookups_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("mode");   // switch_1 mode
    QTest::addColumn<int>("scene");  // switch_1 scene
    QTest::newRow("missing file or section") << QByteArray() << 0 << 0;
    QTest::newRow("crlf") << QByteArray(
                                 "[switch_0]\r\nmode=1\r\n[switch_1]\r\nmode=3\r\nscene=7\r\n")
                          << 3 << 7;
    QTest::newRow("odd spacing and case")
        << QByteArray("  [ SWITCH_1 ]  \n  Mode  =  4  \n\tSCENE\t=\t-1\t\n") << 4 << -1;
    QTest::newRow("first of equal keys wins")
        << QByteArray("[switch_1]\nmode=2\nmode=4\nscene=1\n") << 2 << 1;
    QTest::newRow("first of equal sections wins")
        << QByteArray("[switch_1]\nmode=2\n[switch_1]\nmode=4\nscene=5\n") << 2 << 0;
    QTest::newRow("keys of other sections and comments")
        << QByteArray("mode=9\n[switch_0]\nscene=4\n[switch_1]\n;mode=3\n# x\nmode=1") << 1 << 0;
    QTest::newRow("value of 600 characters is cut to 511")
        << QByteArray("[switch_1]\nmode=" + QByteArray(600, '1') + "\nscene=2\n") << INT_MAX << 2;
    QTest::newRow("NUL bytes and binary") << QByteArray(
                                                 "\x00\xff\n[switch_1]\nmode=\x00"
                                                 "3\nscene=2\xfe\n",
                                                 31)
                                          << 0 << 2;
    QTest::newRow("no line end at all") << QByteArray("[switch_1]") << 0 << 0;
}

void TestConfigFile::lookups() {
    QFETCH(QByteArray, text);
    QFETCH(int, mode);
    QFETCH(int, scene);
    const IniFile file(text.toStdString());
    QCOMPARE(ReadConfigInt(file, "switch_1", "mode"), mode);
    QCOMPARE(ReadConfigInt(file, "switch_1", "scene"), scene);

    IniFile longValue("[s]\nk=" + std::string(600, 'x') + "\n");
    QCOMPARE(longValue.Value("s", "k")->size(), IniFile::MaxValueLength);
}

void TestConfigFile::newFileLayout() {
    IniFile file;
    WriteSwitchSettings(file, "switch_0", SwitchSettings{4, 3, 1, 12, 0});
    WriteSwitchSettings(file, "switch_1", SwitchSettings{3, 7, 2, 0, 5});
    QCOMPARE(QString::fromStdString(file.Text()),
             QString("[switch_0]\naddress_type=1\naddress=12\ngroup=0\ndapc_cmd=0\nmode=4\n"
                     "scene=3\n[switch_1]\naddress_type=2\naddress=0\ngroup=5\ndapc_cmd=0\n"
                     "mode=3\nscene=7\n"));
}

void TestConfigFile::editsKeepEveryOtherLine_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("existing key keeps its line and spacing")
        << QByteArray("; comment\n[Switch_0]\r\nMODE = 2  \r\nfoo=bar\r\n[other]\r\nmode=1\r\n")
        << QByteArray("; comment\n[Switch_0]\r\nMODE = 5  \r\nfoo=bar\r\n[other]\r\nmode=1\r\n");
    QTest::newRow("missing key goes after the section's last line, crlf kept")
        << QByteArray("[switch_0]\r\nscene=1\r\n\r\n[switch_1]\r\nmode=0\r\n")
        << QByteArray("[switch_0]\r\nscene=1\r\nmode=5\r\n\r\n[switch_1]\r\nmode=0\r\n");
    QTest::newRow("missing section is appended after a last line without line end")
        << QByteArray("[x]\nk=v") << QByteArray("[x]\nk=v\n[switch_0]\nmode=5\n");
    QTest::newRow("empty value") << QByteArray("[switch_0]\nmode=\n")
                                 << QByteArray("[switch_0]\nmode=5\n");
    QTest::newRow("section at the end without line end")
        << QByteArray("[switch_0]") << QByteArray("[switch_0]\nmode=5\n");
}

void TestConfigFile::editsKeepEveryOtherLine() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    IniFile file(before.toStdString());
    WriteConfigInt(file, "switch_0", "mode", 5);
    QCOMPARE(QByteArray::fromStdString(file.Text()), after);
    QCOMPARE(ReadConfigInt(file, "switch_0", "mode"), 5);
}

void TestConfigFile::replaceFile() {
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    std::string error;

    // A new file, then a replacement; no temporary file is left behind.
    QVERIFY(ReplaceConfigFile(folder / "a.cfg", "one", error));
    QVERIFY(ReplaceConfigFile(folder / "a.cfg", "two", error));
    QCOMPARE(Read(folder / "a.cfg"), std::string("two"));
    QCOMPARE(std::distance(std::filesystem::directory_iterator(folder), {}), 1);

    // Through a link the target is replaced and the link stays.
    std::filesystem::create_symlink(folder / "a.cfg", folder / "link.cfg");
    QVERIFY(ReplaceConfigFile(folder / "link.cfg", "three", error));
    QVERIFY(std::filesystem::is_symlink(folder / "link.cfg"));
    QCOMPARE(Read(folder / "a.cfg"), std::string("three"));

    // Failures leave everything as it was and say why.
    QVERIFY(!ReplaceConfigFile(folder / "missing" / "b.cfg", "x", error));
    QVERIFY(!error.empty());
    std::filesystem::create_directory(folder / "dir.cfg");
    error.clear();
    QVERIFY(!ReplaceConfigFile(folder / "dir.cfg", "x", error));
    QVERIFY(!error.empty());
    QVERIFY(std::filesystem::is_directory(folder / "dir.cfg"));
    QVERIFY(mkfifo((folder / "fifo.cfg").c_str(), 0600) == 0);
    QVERIFY(!ReplaceConfigFile(folder / "fifo.cfg", "x", error));
    QVERIFY(std::filesystem::is_fifo(folder / "fifo.cfg"));
    QCOMPARE(std::distance(std::filesystem::directory_iterator(folder), {}), 4);

    // Reading: missing is empty; a folder or a pipe is not read (a pipe would block).
    QCOMPARE(ReadConfigText(folder / "none.cfg"), std::optional<std::string>(""));
    QCOMPARE(ReadConfigText(folder / "dir.cfg"), std::nullopt);
    QCOMPARE(ReadConfigText(folder / "fifo.cfg"), std::nullopt);
    QCOMPARE(ReadConfigText("/dev/zero"), std::nullopt);
    Write(folder / "nul.cfg", std::string("a\0b", 3));
    QCOMPARE(ReadConfigText(folder / "nul.cfg")->size(), 3u);
}

void TestConfigFile::selectedAsOpenConfigSelects_data() {
    QTest::addColumn<int>("function");
    QTest::addColumn<QList<int>>("raw");       // kind, device, group, mode, scene
    QTest::addColumn<QList<int>>("selected");  // the same fields
    QTest::newRow("in range") << 1 << QList<int>{1, 12, 0, 4, 3} << QList<int>{1, 12, 0, 4, 3};
    QTest::newRow("last entries") << 1 << QList<int>{2, 63, 15, 4, 15}
                                  << QList<int>{2, 63, 15, 4, 15};
    QTest::newRow("past the lists")
        << 1 << QList<int>{3, 64, 16, 7, 0} << QList<int>{-1, -1, -1, -1, -1};
    QTest::newRow("negative") << 1 << QList<int>{-1, -5, -2, -1, -1}
                              << QList<int>{-1, -1, -1, -1, -1};
    QTest::newRow("jump list ends at index 14")
        << 1 << QList<int>{0, 0, 0, 5, 15} << QList<int>{0, 0, 0, 5, -1};
    QTest::newRow("no scene without a scene mode")
        << 1 << QList<int>{0, 0, 0, 2, 3} << QList<int>{0, 0, 0, 2, -1};
    QTest::newRow("function 2 list is shorter")
        << 2 << QList<int>{0, 0, 0, 5, 0} << QList<int>{0, 0, 0, -1, -1};
    QTest::newRow("function 2 go to scene")
        << 2 << QList<int>{0, 0, 0, 2, 15} << QList<int>{0, 0, 0, 2, 15};
    QTest::newRow("function 2 jump")
        << 2 << QList<int>{0, 0, 0, 3, 15} << QList<int>{0, 0, 0, 3, -1};
}

void TestConfigFile::selectedAsOpenConfigSelects() {
    QFETCH(int, function);
    QFETCH(QList<int>, raw);
    QFETCH(QList<int>, selected);
    const std::string section = function == 1 ? "switch_0" : "switch_1";
    IniFile file;
    WriteSwitchSettings(file, section, {raw[3], raw[4], raw[0], raw[1], raw[2]});
    const GatewayConfig config = LoadGatewayConfig(file);
    const SwitchSettings& s = function == 1 ? config.function1 : config.function2;
    QCOMPARE((QList<int>{s.addressKind, s.deviceIndex, s.groupIndex, s.modeIndex, s.sceneIndex}),
             selected);
}

QTEST_APPLESS_MAIN(TestConfigFile)
#include "test_config_file.moc"

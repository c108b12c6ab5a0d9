/*
 * Drives the dialog's file commands the way a user would and compares the resulting dialog state,
 * file bytes, message boxes and recent files with expected values. Tests put a fixture into a
 * known state, queue the answer of the file dialog, run the menu command and then look at the
 * outcome. State that outlives a dialog, such as the list of recent files, is shared between
 * tests, so the tests that depend on it read or clear it first. The permission test starts this
 * same program again as a child process, which reports through its standard output and the saved
 * file.
 */
#include <unistd.h>
#include <QMessageBox>
#include <QProcess>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTimer>
#include <tuple>

#include "support/offscreen_test_main.h"
#include "ui/dialog/dialog_fixture.h"
#include "ui/message_boxes.h"
#include "ui/recent_files.h"
#include "ui/widgets/file_dialog.h"

using namespace tmv14;

namespace {

// An unreadable file gives the same empty array as an empty one, so a comparison with non-empty
// content fails in both cases.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY leaves the function with a plain return, so this helper has to be void. Closing the file
// on return flushes the content before the dialog reads it.
void WriteAll(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Every selection, enabled state, list content, radio and icon the file commands touch.
QStringList Snapshot(const DialogFixture& f) {
    // The tests match these strings by their start, so the order of the fields matters. A list
    // gives name:index:enabled:entries and a radio name:checked:enabled, with 1 or 0 for the
    // flags. "IDC_SCENE1:6:0:" thus means index 6 selected in a disabled list.
    QStringList state;
    for (int id : {IDC_MODE1, IDC_SCENE1, IDC_DEVICE1, IDC_GROUP1, IDC_MODE2, IDC_SCENE2,
                   IDC_DEVICE2, IDC_GROUP2}) {
        auto* list = f.Item<QComboBox>(id);
        state << QStringLiteral("%1:%2:%3:%4")
                     .arg(list->objectName())
                     .arg(list->currentIndex())
                     .arg(list->isEnabled())
                     .arg(f.Entries(id).join(','));
    }
    for (int id : {IDC_TARGET_ALL1, IDC_TARGET_SINGLE1, IDC_TARGET_GROUP1, IDC_TARGET_ALL2,
                   IDC_TARGET_SINGLE2, IDC_TARGET_GROUP2}) {
        auto* radio = f.Item<QRadioButton>(id);
        state << QStringLiteral("%1:%2:%3")
                     .arg(radio->objectName())
                     .arg(radio->isChecked())
                     .arg(radio->isEnabled());
    }
    state << (f.Shows(IDC_STATE_FUNCTION2, f.dialog->m_hIconPowerOn) ? "on" : "off");
    return state;
}

// The file name has to be queued before the command runs, because the command asks for it. Callers
// read the file or the dialog as soon as this returns.
void Save(const DialogFixture& f, const QString& path) {
    FileDialog::SetNextFileName(path);
    f.Command("ID_FILE_SAVECONFIG");
}

void Open(const DialogFixture& f, const QString& path) {
    FileDialog::SetNextFileName(path);
    f.Command("ID_FILE_OPENCONFIG");
}

// The file that exampleFileAndRoundTrip expects byte for byte. An address_type of 1 goes with a
// single device, whose index is in address, and 2 with a group, whose index is in group. The index
// not in use is 0 here because that list was left alone.
const QByteArray ExampleFile =
    "[switch_0]\naddress_type=1\naddress=12\ngroup=0\ndapc_cmd=0\nmode=4\nscene=3\n"
    "[switch_1]\naddress_type=2\naddress=0\ngroup=5\ndapc_cmd=0\nmode=3\nscene=7\n";

}  // namespace

// Qt Test runs the private slots as tests, apart from init and the slots ending in _data. Such a
// slot supplies the rows for the test of the same name, so the two names have to change together.
class TestConfigCommands : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so the locale does not depend on which
    // test ran before.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void dialogsAsked();
    void exampleFileAndRoundTrip();
    void roundTripKeepsEncoding_data();
    void roundTripKeepsEncoding();
    void fileSavedAtStart();
    void cancel();
    void loading_data();
    void loading();
    void germanPrefixes();
    void badFiles_data();
    void badFiles();
    void refusedFiles_data();
    void refusedFiles();
    void recentFiles();
    void fileNameIsNoMarkup();
    void saveFailureChangesNothing();
    void savePermissions_data();
    void savePermissions();
};

void TestConfigCommands::dialogsAsked() {
    QTemporaryDir dir;
    DialogFixture f;
    // The save also creates the file that is opened further down, so that the Open request is not
    // followed by a refusal.
    Save(f, dir.filePath("a.cfg"));
    FileDialog::Request request = FileDialog::LastRequest();
    QCOMPARE(request.kind, FileDialog::Kind::Save);
    QCOMPARE(request.defaultSuffix, QString("cfg"));
    QCOMPARE(request.initialText, QString("*.cfg"));
    QCOMPARE(request.filters, (QStringList{"Config Files (*.cfg)", "All Files (*.*)"}));
    f.Command("ID_LANGUAGE_GERMAN");  // the German menu's ids lead to the same handlers
    Open(f, dir.filePath("a.cfg"));
    request = FileDialog::LastRequest();
    QCOMPARE(request.kind, FileDialog::Kind::Open);
    QCOMPARE(request.filters, (QStringList{"Konfigurationsdateien (*.cfg)", "Alle Dateien (*.*)"}));
}

void TestConfigCommands::exampleFileAndRoundTrip() {
    QTemporaryDir dir;
    const QString path = dir.filePath("example.cfg");
    QStringList saved;
    {
        // The scope destroys this dialog before the second one is built and loads the file.
        DialogFixture f;
        Play(f, "mode1=4 scene1=3 SINGLE1R device1=12 mode2=3 scene2=7 GROUP2R group2=5");
        Save(f, path);
        QCOMPARE(ReadAll(path), ExampleFile);
        saved = Snapshot(f);
    }
    DialogFixture g;
    Open(g, path);
    QCOMPARE(Snapshot(g), saved);
    // The snapshot covers only what is shown, so the members behind the radios are checked as
    // well: 1 for the single device, 2 for the group.
    QCOMPARE(g.dialog->m_nTarget1, 1);
    QCOMPARE(g.dialog->m_nTarget2, 2);
}

void TestConfigCommands::roundTripKeepsEncoding_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("encoding");  // QStringConverter::Encoding
    QTest::addColumn<QByteArray>("mark");
    // Holds a comment with non-ASCII letters, CRLF line ends and only the second section. The save
    // therefore has to keep foreign text, reuse one section and add the other.
    const QString text = QString::fromUtf8("; Gr\u00FC\u00DFe\r\n[switch_1]\r\nmode=1\r\n");
    for (const auto& [name, encoding, mark] :
         {std::tuple{"UTF-8 mark", QStringConverter::Utf8, QByteArray("\xEF\xBB\xBF")},
          std::tuple{"UTF-16 LE", QStringConverter::Utf16LE, QByteArray("\xFF\xFE")},
          std::tuple{"UTF-16 BE", QStringConverter::Utf16BE, QByteArray("\xFE\xFF")}}) {
        // The encoder is not asked to write a byte order mark, so the mark is put in front by
        // hand.
        QTest::newRow(name) << mark + QStringEncoder(encoding).encode(text)
                            << static_cast<int>(encoding) << mark;
    }
}

void TestConfigCommands::roundTripKeepsEncoding() {
    QFETCH(QByteArray, before);
    QFETCH(int, encoding);
    QFETCH(QByteArray, mark);
    QTemporaryDir dir;
    const QString path = dir.filePath("marked.cfg");
    WriteAll(path, before);
    QStringList saved;
    {
        DialogFixture f;
        Play(f, "mode1=5 scene1=13 GROUP1R group1=9 mode2=2 scene2=4 SINGLE2R device2=33");
        Save(f, path);
        saved = Snapshot(f);
    }
    const QByteArray after = ReadAll(path);
    QVERIFY(after.startsWith(mark));
    // Stateless makes an incomplete sequence at the end of the data count as an error instead of
    // being kept for a next call.
    auto decode = QStringDecoder(static_cast<QStringConverter::Encoding>(encoding),
                                 QStringConverter::Flag::Stateless);
    // The mark is cut off first so that it does not end up in the text. Converting to QString is
    // what runs the decoder, so hasError means something only after this line.
    const QString text = decode(after.mid(mark.size()));
    QVERIFY2(!decode.hasError(), qPrintable(text));
    QVERIFY2(text.startsWith(QString::fromUtf8("; Gr\u00FC\u00DFe\r\n[switch_1]\r\n")),
             qPrintable(text));
    // A second section header would mean that the save had appended a new section instead of
    // filling the one already there.
    QCOMPARE(text.count("[switch_1]"), 1);
    DialogFixture g;
    Open(g, path);
    QCOMPARE(Snapshot(g), saved);
}

void TestConfigCommands::fileSavedAtStart() {
    QTemporaryDir dir;
    DialogFixture f;
    // With no file to preserve, the save writes both sections in full with LF line ends. A scene
    // of -1 stands for a list without a selection.
    Save(f, dir.filePath("start.cfg"));
    QCOMPARE(ReadAll(dir.filePath("start.cfg")),
             QByteArray("[switch_0]\naddress_type=0\naddress=0\ngroup=0\ndapc_cmd=0\nmode=0\n"
                        "scene=-1\n[switch_1]\naddress_type=0\naddress=0\ngroup=0\ndapc_cmd=0\n"
                        "mode=0\nscene=-1\n"));

    // Saving over a file changes only the twelve values; a radio clicked just before counts.
    WriteAll(dir.filePath("start.cfg"), "; mine\r\n[switch_0]\r\ndapc_cmd = 9\r\nextra=1\r\n");
    // The click makes address_type 2 in the expected file. There dapc_cmd keeps its place and the
    // spaces around its equals sign, the five missing keys follow extra, and [switch_1] is added
    // at the end, all with the CRLF ends of the existing file.
    f.Click(IDC_TARGET_GROUP1);
    Save(f, dir.filePath("start.cfg"));
    QCOMPARE(ReadAll(dir.filePath("start.cfg")),
             QByteArray("; mine\r\n[switch_0]\r\ndapc_cmd = 0\r\nextra=1\r\naddress_type=2\r\n"
                        "address=0\r\ngroup=0\r\nmode=0\r\nscene=-1\r\n[switch_1]\r\n"
                        "address_type=0\r\naddress=0\r\ngroup=0\r\ndapc_cmd=0\r\nmode=0\r\n"
                        "scene=-1\r\n"));
}

void TestConfigCommands::cancel() {
    QTemporaryDir dir;
    DialogFixture f;
    // An empty optional plays the user cancelling the file dialog.
    FileDialog::SetNextFileName(std::nullopt);
    f.Command("ID_FILE_SAVECONFIG");
    QVERIFY(QDir(dir.path()).isEmpty());

    // Cancelled loading still sets the radios from the members.
    f.dialog->m_nTarget1 = 2;
    // No radio belongs to 7, so the one checked until now has to lose its mark. The 2 for function
    // 1 selects its group radio.
    f.dialog->m_nTarget2 = 7;
    FileDialog::SetNextFileName(std::nullopt);
    f.Command("ID_FILE_OPENCONFIG");
    QVERIFY(f.Item<QRadioButton>(IDC_TARGET_GROUP1)->isChecked());
    QVERIFY(!f.Item<QRadioButton>(IDC_TARGET_ALL2)->isChecked());
    QCOMPARE(Enabled(f), QString("MODE1"));  // and nothing else changed
}

void TestConfigCommands::loading_data() {
    QTest::addColumn<QString>("before");  // user actions first: "mode1=N" etc.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected");  // each the start of an entry of the snapshot
    QTest::newRow("mode 0 does not disable function 2")
        << "mode1=2 SINGLE2R" << QByteArray("[switch_0]\nmode=0\n[switch_1]\naddress_type=1\n")
        << QStringList{"IDC_MODE2:0:1:", "IDC_TARGET_ALL2:0:1", "on", "IDC_DEVICE2:0:1:"};
    // The mode list of function 2 stays enabled here, while its radios and icon are off. ALL2
    // keeps its check mark although it is disabled.
    QTest::newRow("two-button mode leaves a disabled function 2 disabled")
        << "mode1=2 mode1=1" << QByteArray("[switch_0]\nmode=1\n")
        << QStringList{"IDC_MODE2:0:1:", "IDC_TARGET_ALL2:1:0", "IDC_TARGET_SINGLE2:0:0",
                       "IDC_TARGET_GROUP2:0:0", "off"};
    // Mode 4 is chosen first because it makes the scene list selectable. Scene 6 then has to
    // survive both the change to mode 0 and the file's scene=9, since mode 2 does not load a scene
    // for function 1.
    QTest::newRow("mode 2 powers function 2, scene1 untouched")
        << "mode1=4 scene1=6 mode1=0" << QByteArray("[switch_0]\nmode=2\nscene=9\n")
        << QStringList{"IDC_SCENE1:6:0:", "IDC_TARGET_SINGLE2:0:1", "on"};
    // The mode still fills and enables the scene list, only without a selection. The second
    // expected text is longer, so it also proves the entry after the first.
    QTest::newRow("mode 4 with scene -1")
        << "" << QByteArray("[switch_0]\nmode=4\nscene=-1\n")
        << QStringList{"IDC_SCENE1:-1:1:Go to 0,", "IDC_SCENE1:-1:1:Go to 0,Go to 1,"};
    QTest::newRow("mode 5 with scene 14") << "" << QByteArray("[switch_0]\nmode=5\nscene=14\n")
                                          << QStringList{"IDC_SCENE1:14:1:From 0 to 1,"};
    // Together with the row above this marks the upper limit in mode 5: index 14 is selected,
    // while 15 ends as no selection.
    QTest::newRow("mode 5 with scene 15") << "" << QByteArray("[switch_0]\nmode=5\nscene=15\n")
                                          << QStringList{"IDC_SCENE1:-1:1:From 0 to 1,"};
    // An unknown type leaves all three radios unchecked but enabled. The address is loaded all the
    // same, so the device list shows index 4.
    QTest::newRow("address_type 7")
        << "SINGLE1R" << QByteArray("[switch_0]\naddress_type=7\naddress=4\n")
        << QStringList{"IDC_DEVICE1:4:1:", "IDC_TARGET_ALL1:0:1", "IDC_TARGET_SINGLE1:0:1",
                       "IDC_TARGET_GROUP1:0:1"};
    // Function 2 has its scene modes at 2 and 3, where function 1 has them at 4 and 5. The same
    // mode number therefore fills the scene list differently in the two sections.
    QTest::newRow("function 2 scene mode")
        << "mode1=3" << QByteArray("[switch_1]\nmode=2\nscene=11\naddress_type=2\ngroup=15\n")
        << QStringList{"IDC_SCENE2:11:1:Go to 0,", "IDC_GROUP2:15:1:", "IDC_TARGET_GROUP2:1:1"};
    // Indexes above and below the list both end as no selection, with the lists still enabled and
    // function 2 shown as powered.
    QTest::newRow("mode index outside the list")
        << "" << QByteArray("[switch_0]\nmode=9\n[switch_1]\nmode=-1\n")
        << QStringList{"IDC_MODE1:-1:1:", "IDC_MODE2:-1:1:", "on"};
}

void TestConfigCommands::loading() {
    QFETCH(QString, before);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    WriteAll(dir.filePath("in.cfg"), file);
    DialogFixture f;
    // The user's actions come before loading because the outcome depends on the state they leave,
    // such as whether function 2 was already powered.
    Play(f, before);
    Open(f, dir.filePath("in.cfg"));
    const QStringList state = Snapshot(f);
    for (const QString& entry : expected) {
        // The order of the expected entries does not matter. A bare "on" can match only the icon's
        // entry, as the other entries start with a control's name.
        const bool found =
            std::ranges::any_of(state, [&](const QString& s) { return s.startsWith(entry); });
        QVERIFY2(found, qPrintable(entry + " not in " + state.join(" | ")));
    }
}

void TestConfigCommands::germanPrefixes() {
    QTemporaryDir dir;
    WriteAll(dir.filePath("in.cfg"),
             "[switch_0]\nmode=4\nscene=2\n[switch_1]\nmode=3\nscene=0\n"
             "dapc_cmd=9\n");
    DialogFixture f;
    f.Command("ID_LANGUAGE_GERMAN");
    // The file holds indexes and no texts, so the entries appear in the language of the dialog
    // that loads it.
    Open(f, dir.filePath("in.cfg"));
    QCOMPARE(f.Item<QComboBox>(IDC_SCENE1)->currentText(), QString("Gehe zu 2"));
    QCOMPARE(f.Item<QComboBox>(IDC_SCENE2)->currentText(), QString("Von 0 bis 1"));
    // dapc_cmd is never read; the next save writes 0 again.
    Save(f, dir.filePath("in.cfg"));
    QVERIFY(ReadAll(dir.filePath("in.cfg")).contains("[switch_1]\nmode=3\nscene=0\ndapc_cmd=0\n"));
}

void TestConfigCommands::badFiles_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("mode1");
    QTest::addColumn<int>("device1");
    QTest::newRow("crlf, spacing, case")
        << QByteArray("[SWITCH_0]\r\n  Mode = 3 \r\nADDRESS=7\r\n") << 3 << 7;
    // The first value wins: mode becomes 2 and the later 6 is ignored.
    QTest::newRow("duplicate keys")
        << QByteArray("[switch_0]\nmode=2\nmode=6\naddress=1\n") << 2 << 1;
    // A number far too long for an int gives no selection, and reading goes on to the address on
    // the next line.
    QTest::newRow("600 characters")
        << QByteArray("[switch_0]\nmode=" + QByteArray(600, '6') + "\naddress=2\n") << -1 << 2;
    // The length is passed because QByteArray would otherwise stop at the first zero byte.
    QTest::newRow("NUL bytes") << QByteArray(
                                      "[switch_0]\n\0\0mode=5\0\nmode=1\naddress=\0"
                                      "9\n",
                                      36)
                               << 1 << 0;
    // The settings stand behind 50 MB of other sections, so they are found only if the whole file
    // is read.
    QByteArray big;
    big.reserve(50 << 20);
    while (big.size() < (50 << 20))
        big += "[noise]\nkey=value value value value value\n";
    big += "[switch_0]\nmode=6\naddress=63\n";
    QTest::newRow("50 MB") << big << 6 << 63;
}

void TestConfigCommands::badFiles() {
    QFETCH(QByteArray, file);
    QFETCH(int, mode1);
    QFETCH(int, device1);
    QTemporaryDir dir;
    WriteAll(dir.filePath("bad.cfg"), file);
    DialogFixture f;
    Open(f, dir.filePath("bad.cfg"));
    QCOMPARE(f.Item<QComboBox>(IDC_MODE1)->currentIndex(), mode1);
    QCOMPARE(f.Item<QComboBox>(IDC_DEVICE1)->currentIndex(), device1);
}

void TestConfigCommands::refusedFiles_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");  // written to `name` unless it is "missing.cfg"
    QTest::addColumn<QString>("why");         // the box's second line
    const QString notConfiguration =
        "It is not a configuration file: it holds no settings of Function 1 or Function 2.";
    QTest::newRow("missing") << "missing.cfg" << QByteArray() << "The file does not exist.";
    QTest::newRow("empty") << "empty.cfg" << QByteArray() << notConfiguration;
    // The key name is right but the sections are not, so a mode outside the two switch sections
    // does not make a configuration file.
    QTest::newRow("other sections")
        << "other.cfg" << QByteArray("[switch_2]\nmode=3\n[general]\nmode=1\n") << notConfiguration;
    // 7919 is odd, so each run of 256 bytes holds every byte value once, starting 0, 239, 222. The
    // content is the same in every run of the test.
    QByteArray binary(4096, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>((i * 7919) % 256);
    QTest::newRow("binary") << "picture.cfg" << binary << notConfiguration;
    QTest::newRow("folder") << "folder.cfg" << QByteArray() << "This is not a regular file.";
}

// A file that holds no settings is refused with a box naming it and why; the dialog and the
// recent files stay as they were.
void TestConfigCommands::refusedFiles() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (name == "folder.cfg")
        QVERIFY(QDir(dir.path()).mkdir(name));
    else if (name != "missing.cfg")
        WriteAll(path, content);
    // Built before the file is opened, so that its list holds the box of that first attempt.
    Boxes boxes;
    DialogFixture f;
    Play(f, "mode1=4 scene1=6 SINGLE1R device1=9 mode2=2");
    const QStringList before = Snapshot(f);
    const QStringList recent = RecentFiles::Load();
    Open(f, path);
    QCOMPARE(boxes.Texts(), QStringList{"The file " + path + " could not be opened.\n" + why});
    QCOMPARE(Snapshot(f), before);
    QCOMPARE(RecentFiles::Load(), recent);
    // The same from the command line.
    QVERIFY(!f.dialog->OpenConfigFile(path));
    // One box for each of the two attempts, so the direct call reports the refusal just as the
    // menu command does.
    QCOMPARE(boxes.shown.size(), 2u);
    QCOMPARE(Snapshot(f), before);
}

// The File menu lists the last four files opened or saved, newest first, in both languages;
// one that is gone is taken off with a word when chosen.
void TestConfigCommands::recentFiles() {
    // The list outlives the dialogs, so entries left by earlier tests have to go before the first
    // check for an empty menu.
    QTemporaryDir dir;
    for (const QString& path : RecentFiles::Load())
        RecentFiles::Remove(path);
    const auto entries = [](const DialogFixture& f) {
        QStringList texts;
        // Asks for one action more than the menu may hold, so a fifth entry would show up in the
        // comparison.
        for (int i = 1; i <= 5; ++i) {
            if (auto* action = f.dialog->layout()->menuBar()->findChild<QAction*>(
                    QStringLiteral("ID_FILE_RECENT%1").arg(i)))
                texts << action->text();
        }
        return texts;
    };
    const QString shownDir = QDir(dir.path()).absolutePath();
    // The leading ampersand makes the number the entry's shortcut key. Name and folder are filled
    // in by one call, so a percent sign in the name is not taken for a placeholder.
    const auto entry = [&](int number, const QString& name) {
        return QStringLiteral("&%1 %2 (%3)").arg(number).arg(name, shownDir);
    };
    DialogFixture f;
    QCOMPARE(entries(f), QStringList());
    for (const char* name : {"a.cfg", "b.cfg", "c.cfg", "d.cfg"})
        WriteAll(dir.filePath(name), ExampleFile);
    Open(f, dir.filePath("a.cfg"));
    Save(f, dir.filePath("b & c.cfg"));
    Open(f, dir.filePath("b.cfg"));
    Open(f, dir.filePath("c.cfg"));
    Open(f, dir.filePath("d.cfg"));
    Open(f, dir.filePath("c.cfg"));  // moves up, not twice
    // Five different files were used, so a.cfg, the oldest, has dropped out. The ampersand in "b &
    // c.cfg" appears doubled because a single one in a menu text would mark a shortcut.
    QCOMPARE(entries(f), (QStringList{entry(1, "c.cfg"), entry(2, "d.cfg"), entry(3, "b.cfg"),
                                      entry(4, "b && c.cfg")}));
    // Kept for the next run, and in the German menu.
    DialogFixture next;
    next.Command("ID_LANGUAGE_GERMAN");
    QCOMPARE(entries(next).size(), 4);

    Boxes boxes;
    QVERIFY(QFile::remove(dir.filePath("d.cfg")));
    // Entry 2 is d.cfg, which was just deleted. Its removal moves b.cfg up, so the same command
    // further down opens b.cfg.
    next.Command("ID_FILE_RECENT2");
    QCOMPARE(boxes.Texts(), QStringList{"Die Datei " + dir.filePath("d.cfg") +
                                        " existiert nicht mehr. Sie wurde aus der Liste der "
                                        "zuletzt verwendeten Dateien entfernt."});
    QCOMPARE(entries(next),
             (QStringList{entry(1, "c.cfg"), entry(2, "b.cfg"), entry(3, "b && c.cfg")}));
    next.Command("ID_FILE_RECENT2");
    QCOMPARE(next.Item<QComboBox>(IDC_MODE1)->currentIndex(), 4);
    QCOMPARE(next.Item<QComboBox>(IDC_SCENE1)->currentText(), QString("Gehe zu 3"));
    QCOMPARE(entries(next).first(), entry(1, "b.cfg"));
}

// A file name is shown as it is, even where it looks like markup.
void TestConfigCommands::fileNameIsNoMarkup() {
    QTemporaryDir dir;
    DialogFixture f;
    // Stays empty if the timer's code never reaches the label, and the comparison below then
    // fails.
    std::optional<Qt::TextFormat> format;
    QString description;
    bool textTied = false;
    // The timer has to be set before the file is opened, because the modal box blocks that call in
    // its own event loop, where the timer fires. Accepting the box lets the call return, and until
    // then the variables captured by reference are still alive.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        auto* label = box->findChild<QLabel*>("qt_msgbox_label");
        format = label->textFormat();
        description = box->accessibleDescription();
        textTied = label->buddy() != nullptr;  // so it is not read besides the description
        box->accept();
    });
    QVERIFY(!f.dialog->OpenConfigFile(dir.filePath("<b>bold</b><img src=x>.cfg")));
    QCOMPARE(format, std::optional(Qt::PlainText));
    // A screen reader that looks before the box's text shows reads the description.
    QVERIFY(description.contains("<b>bold</b><img src=x>.cfg could not be opened"));
    QVERIFY(textTied);
}

void TestConfigCommands::saveFailureChangesNothing() {
    Boxes boxes;
    QTemporaryDir dir;
    DialogFixture f;
    Save(f, dir.filePath("missing/folder/x.cfg"));
    QCOMPARE(boxes.shown.size(), 1u);
    QCOMPARE(boxes.shown[0].text,
             QString("The configuration could not be saved.\nThe folder does not exist."));
    QCOMPARE(boxes.shown[0].title, QString("TVM14 Vorozuzeviza"));
    QCOMPARE(boxes.shown[0].icon, MessageBox::Icon::Error);
    // The failed save must not create the missing folders either.
    QVERIFY(QDir(dir.path()).isEmpty());

    f.Command("ID_LANGUAGE_GERMAN");
    QVERIFY(QDir(dir.path()).mkdir("taken.cfg"));  // a folder where the file should go
    Save(f, dir.filePath("taken.cfg"));
    QCOMPARE(boxes.shown.back().text, QString("Die Konfiguration konnte nicht gespeichert werden.\n"
                                              "Dies ist keine normale Datei."));
}

void TestConfigCommands::savePermissions_data() {
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<bool>("fileWritable");
    QTest::addColumn<QString>("box");  // empty: saved
    // The prefix is the one RunSaveChild prints in front of a box's text.
    const QString refused = "box: The configuration could not be saved.\nPermission denied.";
    // The rights of the file decide and not those of the folder. A writable folder would allow
    // replacing the file, yet the save is refused; in the last row nothing can be created beside
    // the file, yet the save succeeds.
    QTest::newRow("read-only file in a writable folder") << true << false << refused;
    QTest::newRow("read-only file in a read-only folder") << false << false << refused;
    QTest::newRow("writable file in a read-only folder") << false << true << QString();
}

void TestConfigCommands::savePermissions() {
    QFETCH(bool, folderWritable);
    QFETCH(bool, fileWritable);
    QFETCH(QString, box);
    // Permissions do not bind root, so as root the save runs in a child that drops them.
    QTemporaryDir dir;
    const QString folder = dir.filePath("locked");
    QVERIFY(QDir(dir.path()).mkdir("locked"));
    const QString path = folder + "/old.cfg";
    WriteAll(path, ExampleFile);
    // Owner, group and others get the same rights, because the child may run as the file's owner
    // or, when started by root, as another user.
    const auto all = [](QFileDevice::Permissions owner, QFileDevice::Permissions group,
                        QFileDevice::Permissions other) { return owner | group | other; };
    QFileDevice::Permissions fileMode =
        all(QFileDevice::ReadOwner, QFileDevice::ReadGroup, QFileDevice::ReadOther);
    if (fileWritable)
        fileMode |= all(QFileDevice::WriteOwner, QFileDevice::WriteGroup, QFileDevice::WriteOther);
    QFile::setPermissions(path, fileMode);
    // The execute right on a folder is what allows reaching the files in it, so it stays even
    // where writing is taken away.
    QFileDevice::Permissions folderMode = all(QFileDevice::ReadOwner | QFileDevice::ExeOwner,
                                              QFileDevice::ReadGroup | QFileDevice::ExeGroup,
                                              QFileDevice::ReadOther | QFileDevice::ExeOther);
    if (folderWritable)
        folderMode |=
            all(QFileDevice::WriteOwner, QFileDevice::WriteGroup, QFileDevice::WriteOther);
    QFile::setPermissions(folder, folderMode);
    // QTemporaryDir creates its folder for the owner alone, so another user could not pass through
    // it to the file or to the copied program.
    QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFileDevice::ExeOther);
    QProcess child;
    QString program = QCoreApplication::applicationFilePath();
    if (geteuid() == 0) {
        // The build tree may be closed to other users: the child runs from a copy.
        const QString copy = dir.filePath("child");
        QVERIFY(QFile::copy(program, copy));
        QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOther);
        program = copy;
        // Runs in the child process before the program is started. The group is changed first,
        // since without root rights it could no longer be changed. _exit skips the exit handlers
        // inherited from the parent, and its code 3 makes the check for 0 below fail.
        child.setChildProcessModifier([] {
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(3);
        });
    }
    child.start(program, {"--save-child", path});
    QVERIFY(child.waitForFinished(30000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    QCOMPARE(child.exitCode(), 0);
    if (box.isEmpty()) {
        QVERIFY2(!output.contains("box:"), qPrintable(output));
        // The file held mode=4 before, so mode=6 proves that the child's selection was written.
        QVERIFY(
            ReadAll(path).startsWith("[switch_0]\naddress_type=0\naddress=0\ngroup=0\n"
                                     "dapc_cmd=0\nmode=6\n"));
    } else {
        QVERIFY2(output.contains(box), qPrintable(output));
        QCOMPARE(ReadAll(path), ExampleFile);
    }
    // Hidden files are listed too, so a temporary file left behind by the save would be noticed.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"old.cfg"});
    // The folder needs its write right back, or QTemporaryDir could not delete the file in it.
    QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::WriteOwner);
}

// The child of savePermissions: changes a selection and saves over `path`.
static int RunSaveChild(const QStringList& arguments) {
    const QString path = arguments.value(0);
    DialogFixture f;
    // Prints the box for the parent and answers it at once, so that no window waits for a user in
    // the child.
    MessageBox::SetHandler([](const MessageBox::Box& box) {
        std::printf("box: %s\n", qPrintable(box.text));
        std::fflush(stdout);
        return MessageBox::Answer::Ok;
    });
    // Mode 6 differs from the 4 in the existing file, which lets the parent tell a save from a
    // refusal.
    f.Choose(IDC_MODE1, 6);
    Save(f, path);
    // Also returned when the save was refused: the parent judges that by the printed box and the
    // file's content, and uses the exit code only to see that the child ran.
    return 0;
}

// Ties the option to RunSaveChild, so the program started with --save-child and a path acts as the
// child of savePermissions.
TMV14_OFFSCREEN_TEST_MAIN(TestConfigCommands, {"--save-child", RunSaveChild})

#include "test_config_commands.moc"

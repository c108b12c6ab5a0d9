#include <QActionGroup>
#include <QFile>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>

#include "support/offscreen_test_main.h"
#include "ui/dialog/dialog_fixture.h"
#include "ui/localization.h"
#include "ui/message_boxes.h"
#include "ui/widgets/file_dialog.h"

using namespace tmv14;

namespace {

// A program directory holding only the modules a test puts there.
struct ModuleDirectory {
    // The override is global to the process, so the destructor clears it. Its body runs before the
    // member `dir` is destroyed, so the program is not left pointing at a removed directory.
    ModuleDirectory() { SetProgramDirectoryForTesting(dir.path()); }
    ~ModuleDirectory() { SetProgramDirectoryForTesting({}); }
    // Opening for writing truncates, so a second Put() under the same name replaces the module.
    // The file is closed on return, which means a lookup right after it finds the full content.
    void Put(const QString& name, const QByteArray& content) const {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // The new name need not match the content: a test can place the English module as german.dll
    // to see which file was read.
    void Copy(const QString& from, const QString& name) const {
        QFile source(from);
        QVERIFY(source.open(QIODevice::ReadOnly));
        Put(name, source.readAll());
    }
    QTemporaryDir dir;
};

QString BuiltModule(const QString& name) {
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

// Gives an empty array when the file cannot be read, for which BlockAt() finds no block.
QByteArray ReadBuiltModule(const QString& name) {
    QFile file(BuiltModule(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Catalogue layout: a 16-byte magic, then blocks of a tag byte, a 32-bit big-endian length and
// the data. The hash block holds (hash, offset into the message block) pairs; the message
// block holds records of tagged fields, the translation (tag 3) first.
constexpr int MagicSize = 16;
// Each pair in this block takes 8 bytes: 4 for the hash, then 4 for the offset.
constexpr char HashBlock = 0x42;
constexpr char MessageBlock = 0x69;
// One tag byte and four length bytes. The fields inside a message record start the same way, so
// this size serves for them too.
constexpr int BlockHeaderSize = 5;

// The offset of the block's tag byte, -1 when there is none.
int BlockAt(const QByteArray& module, char tag) {
    // Steps from header to header by the stated length: a first block with 800 bytes of data
    // starts at 16, so the next is looked for at 16 + 5 + 800 = 821. The loop condition makes sure
    // a whole header is there before its length is read.
    for (int at = MagicSize; at + BlockHeaderSize <= module.size();) {
        if (module[at] == tag) {
            return at;
        }
        at += BlockHeaderSize + qFromBigEndian<quint32>(module.constData() + at + 1);
    }
    return -1;
}

// Overwrites four bytes in place and leaves the array's size alone, so a length can be made to
// disagree with the data behind it. It also serves for the offsets in the hash block.
void PutLength(QByteArray& bytes, int at, quint32 value) {
    qToBigEndian(value, bytes.data() + at);
}

}  // namespace

// The macro specialises a Qt template and has to stand at global scope, between the two unnamed
// namespaces. Damage below is an alias of this same type, so the declaration covers it as a test
// data column.
Q_DECLARE_METATYPE(std::function<void(QByteArray&)>)

namespace {

using Damage = std::function<void(QByteArray&)>;

}  // namespace

class TestLocalization : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and each data row. startLanguage() changes the default
    // locale, and the other tests count on a dialog that opens in English.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void lookups_data();
    void lookups();
    void damagedModuleCountsAsMissing_data();
    void damagedModuleCountsAsMissing();
    void brokenModulesNeverCrash();
    void startLanguage_data();
    void startLanguage();
    void switchKeepsSelections();
    void menusAndDialogsFollowLanguage_data();
    void menusAndDialogsFollowLanguage();
    void missingGermanModule();
    void moduleWithoutAnId();
    void moduleReadOncePerSwitch();
};

void TestLocalization::lookups_data() {
    QTest::addColumn<QString>("module");
    QTest::addColumn<uint>("id");
    QTest::addColumn<QString>("text");
    QTest::newRow("english") << "english.dll" << 147u << "Write";
    QTest::newRow("german") << "german.dll" << 147u << "Schreiben";
    QTest::newRow("three lines") << "german.dll" << 172u
                                 << "Die Verbindung wurde unterbrochen.\nAlle nicht gespeicherten "
                                    "Daten gehen verloren.\nBitte die USB-Verbindung pr\u00FCfen.";
    QTest::newRow("title, odd spelling kept") << "english.dll" << 175u << "TVM14 Vorozuzeviza";
    QTest::newRow("no module name: built-in") << "" << 160u << "No or invalid USB-Dongle found.";
    // Here the whole module is absent, so the English text comes from the program itself. Compare
    // the next row, where the module is present and only the id is missing.
    QTest::newRow("absent module: built-in") << "french.dll" << 147u << "Write";
    QTest::newRow("id outside the table") << "german.dll" << 137u << "???";
    QTest::newRow("built-in without the id") << "" << 999u << "???";
    // The German text for this id is "Schreiben", so "Write" shows that no module was read through
    // the path.
    QTest::newRow("a path is no module name") << "../bin/german.dll" << 147u << "Write";
}

void TestLocalization::lookups() {
    QFETCH(QString, module);
    QFETCH(uint, id);
    QFETCH(QString, text);
    ModuleDirectory modules;
    modules.Copy(BuiltModule("english.dll"), "english.dll");
    modules.Copy(BuiltModule("german.dll"), "german.dll");
    QCOMPARE(LoadLangString(id, module), text);
}

void TestLocalization::damagedModuleCountsAsMissing_data() {
    QTest::addColumn<Damage>("damage");
    // The first record of the message block is string 138.
    QTest::newRow("hash offsets beyond the file") << Damage([](QByteArray& module) {
        // The block's length divided by 8 is the number of pairs. The offset of pair 2 lies at
        // hashes + 5 + 2 * 8 + 4, that is 25 bytes after the tag.
        const int hashes = BlockAt(module, HashBlock);
        const int count = qFromBigEndian<quint32>(module.constData() + hashes + 1) / 8;
        for (int entry = 0; entry < count; ++entry) {
            PutLength(module, hashes + BlockHeaderSize + entry * 8 + 4, 0x7FFFFF00);
        }
    });
    // One changed byte in a length: Qt's own loader reads far beyond the file with these.
    QTest::newRow("translation longer than the file") << Damage([](QByteArray& module) {
        // The length follows the tag byte, so + 2 is its second-highest byte. Setting that to 0xFF
        // makes the length at least 0x00FF0000, over 16 million bytes.
        module[BlockAt(module, MessageBlock) + BlockHeaderSize + 2] = '\xFF';
    });
    QTest::newRow("source text longer than the file") << Damage([](QByteArray& module) {
        // Walks the record field by field, since the source text has no fixed place. With a
        // translation of 18 bytes the comment field starts at record + 5 + 18, and the source
        // field follows the comment in the same way.
        const int record = BlockAt(module, MessageBlock) + BlockHeaderSize;
        const int translation = qFromBigEndian<quint32>(module.constData() + record + 1);
        const int comment = record + BlockHeaderSize + translation;
        const int commentLength = qFromBigEndian<quint32>(module.constData() + comment + 1);
        const int source = comment + BlockHeaderSize + commentLength;
        // Makes sure the walk ended on the source field's tag; otherwise the next line would
        // damage some other byte and the row would test something else.
        QCOMPARE(module[source], '\x06');
        module[source + 1] = '\x7F';
    });
    // The translation is stored as UTF-16, two bytes to a unit, so 7 bytes cannot be a whole text.
    QTest::newRow("translation of odd length") << Damage([](QByteArray& module) {
        PutLength(module, BlockAt(module, MessageBlock) + BlockHeaderSize + 1, 7);
    });
    QTest::newRow("message block longer than the file") << Damage([](QByteArray& module) {
        PutLength(module, BlockAt(module, MessageBlock) + 1, 0x7FFFFFF0);
    });
    QTest::newRow("unknown field tag in a record") << Damage(
        [](QByteArray& module) { module[BlockAt(module, MessageBlock) + BlockHeaderSize] = 0x7E; });
    QTest::newRow("cut inside the message block")
        << Damage([](QByteArray& module) { module.chop(10); });
    QTest::newRow("another magic") << Damage([](QByteArray& module) { module[3] = 'x'; });
}

void TestLocalization::damagedModuleCountsAsMissing() {
    QFETCH(Damage, damage);
    ModuleDirectory modules;
    QByteArray module = ReadBuiltModule("german.dll");
    // BlockAt() returns -1 for a missing block, and the damage functions would then write at a
    // wrong place. A block that is found starts at 16 or later.
    QVERIFY(BlockAt(module, HashBlock) > 0 && BlockAt(module, MessageBlock) > 0);
    damage(module);
    modules.Put("german.dll", module);
    // The program's own English, for the damaged string and every other.
    QCOMPARE(LoadLangString(138, "german.dll"), QString("Connect"));
    // Several rows damage only the record of string 138. String 147 must turn English as well,
    // which shows that the module is refused as a whole and not string by string.
    QCOMPARE(LoadLangString(147, "german.dll"), QString("Write"));
}

void TestLocalization::brokenModulesNeverCrash() {
    ModuleDirectory modules;
    QFile real(BuiltModule("german.dll"));
    QVERIFY(real.open(QIODevice::ReadOnly));
    const QByteArray good = real.readAll();
    // The explicit length 20 is needed because the text holds a zero byte, where a plain C string
    // would end. The last entry keeps the magic and 4 more bytes, one too few for a block header.
    QList<QByteArray> broken{QByteArray(), QByteArray("MZ\x90\x00 not a catalogue", 20),
                             good.left(good.size() / 2), good.left(20)};
    for (int seed = 0; seed < 40; ++seed) {
        QByteArray flipped = good;
        for (int i = 0; i < 8; ++i) {
            // Fixed multipliers in place of random numbers make a failing case repeatable. For
            // seed 1 and i 2 the position is 7919 + 209458 = 217377, modulo the file size.
            const int at = (seed * 7919 + i * 104729) % flipped.size();
            // The mask runs from 0x5A to 0x81 over the 40 seeds and is never zero, so each step
            // changes the byte it hits.
            flipped[at] = static_cast<char>(flipped[at] ^ (0x5A + seed));
        }
        broken << flipped;
    }
    for (const QByteArray& content : broken) {
        modules.Put("german.dll", content);
        ReadLanguageModule("german.dll");
        const QString text = LoadLangString(147, "german.dll");
        // Which text comes back depends on where the flipped bytes fell, so the test asks only for
        // some text.
        QVERIFY(!text.isEmpty());
    }
    // A folder where a module should be is not one.
    QVERIFY(QDir(modules.dir.path()).mkdir("english.dll"));
    QCOMPARE(LoadLangString(147, "english.dll"), QString("Write"));
}

void TestLocalization::startLanguage_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("language");
    // 1 stands for German and 0 for English. QLocale completes a bare "de" to de_DE, which is why
    // the next row expects German too, while the other German-speaking countries get English.
    QTest::newRow("de_DE") << "de_DE" << 1;
    QTest::newRow("de") << "de" << 1;
    QTest::newRow("de_AT") << "de_AT" << 0;
    QTest::newRow("de_CH") << "de_CH" << 0;
    QTest::newRow("de_LU") << "de_LU" << 0;
    QTest::newRow("en_US") << "en_US" << 0;
    QTest::newRow("fr_FR") << "fr_FR" << 0;
}

void TestLocalization::startLanguage() {
    QFETCH(QString, locale);
    QFETCH(int, language);
    // Has to come before the fixture, because the dialog takes its start language from the default
    // locale as it is created.
    QLocale::setDefault(QLocale(locale));
    DialogFixture f;
    QCOMPARE(f.dialog->m_nLanguage, language);
    // The rule tmv14ctl follows for its mode names gives the same language.
    QCOMPARE(StartLanguage(QLocale(locale).name().toStdString()), language);
    QCOMPARE(f.dialog->m_strLangModule, QString(language ? "german.dll" : "english.dll"));
    QCOMPARE(f.Item<QPushButton>(IDC_CONNECT)->text(), QString(language ? "Verbinden" : "Connect"));
    QCOMPARE(f.dialog->layout()->menuBar()->actions().first()->text(),
             QString(language ? "Datei" : "File"));
    QCOMPARE(f.Item<QComboBox>(IDC_MODE1)->itemText(0),
             QString(language ? "DIMMEN 2-Tast-Bedienung" : "DIMMING 2-Button-Operation"));
}

void TestLocalization::switchKeepsSelections() {
    DialogFixture f;
    // The mode is chosen before the scene because it decides what the scene list holds: mode entry
    // 4 gives "Go to n" from 0, so scene entry 7 is "Go to 7". For function 2 the list starts at
    // "From 0 to 1", so entry 4 is "From 0 to 5".
    f.Choose(IDC_MODE1, 4);
    f.Choose(IDC_SCENE1, 7);
    f.Choose(IDC_MODE2, 3);
    f.Choose(IDC_SCENE2, 4);  // "From 0 to 5"

    f.Command("ID_LANGUAGE_GERMAN");
    QCOMPARE(f.dialog->m_nLanguage, 1);
    QCOMPARE(f.Item<QComboBox>(IDC_MODE1)->currentText(), QString("SZENE aufrufen"));
    QCOMPARE(f.Item<QComboBox>(IDC_MODE1)->count(), 7);
    QCOMPARE(f.Item<QComboBox>(IDC_MODE2)->currentText(), QString("SPRINGE durch Szenen"));
    QCOMPARE(f.Item<QComboBox>(IDC_MODE2)->count(), 5);
    // The lists differ in length: 16 single scenes from 0 to 15, but 15 ranges, since a range
    // needs an end of at least 1.
    QStringList goTo, range;
    for (int n = 0; n <= 15; ++n)
        goTo << QStringLiteral("Gehe zu %1").arg(n);
    for (int n = 1; n <= 15; ++n)
        range << QStringLiteral("Von 0 bis %1").arg(n);
    QCOMPARE(f.Entries(IDC_SCENE1), goTo);
    QCOMPARE(f.Item<QComboBox>(IDC_SCENE1)->currentText(), QString("Gehe zu 7"));
    QCOMPARE(f.Entries(IDC_SCENE2), range);
    QCOMPARE(f.Item<QComboBox>(IDC_SCENE2)->currentText(), QString("Von 0 bis 5"));
    QCOMPARE(f.Item<QGroupBox>(IDC_FRAME_FUNCTION2)->title(), QString("Funktion 2"));
    QCOMPARE(f.dialog->windowTitle(), QString("TMV14 Vorozuzeviza"));
    QCOMPARE(f.dialog->layout()->menuBar()->actions().first()->text(), QString("Datei"));

    // A function not on a scene mode keeps its scene list in the language it was made in;
    // a list without selection stays without one.
    f.Choose(IDC_MODE2, 0);
    // Set from code because a click in the list can only select an entry, not clear the selection.
    f.Item<QComboBox>(IDC_MODE1)->setCurrentIndex(-1);
    f.Command("ID_LANGUAGE_ENGLISH");
    // Still the German texts, although the dialog is now English, because function 2 was moved to
    // a dimming mode before the switch.
    QCOMPARE(f.Entries(IDC_SCENE2), range);
    QCOMPARE(f.Item<QComboBox>(IDC_MODE1)->currentIndex(), -1);
    QCOMPARE(f.Item<QComboBox>(IDC_MODE2)->currentText(), QString("DIMMING 1-Button-Operation"));
    QCOMPARE(f.Item<QGroupBox>(IDC_FRAME_FUNCTION2)->title(), QString("Function 2"));
    QCOMPARE(f.dialog->layout()->menuBar()->actions().first()->text(), QString("File"));

    // Choosing the active language again runs it again, harmlessly.
    f.Command("ID_LANGUAGE_ENGLISH");
    QCOMPARE(f.dialog->m_nLanguage, 0);
}

// The language menu shows the active language as one exclusive choice; the "?" menu is named
// Help for a screen reader; Open, Save and About have standard keys; the About title, the file
// filter and Qt's own texts speak the chosen language.
void TestLocalization::menusAndDialogsFollowLanguage_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QString>("help");
    QTest::addColumn<QString>("aboutTitle");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("qtCancel");
    QTest::newRow("German") << "ID_LANGUAGE_GERMAN"
                            << "Deutsch"
                            << "Hilfe"
                            << "\u00DCber"
                            << "Konfigurationsdateien (*.cfg)"
                            << "Abbrechen";
    QTest::newRow("English") << "ID_LANGUAGE_ENGLISH"
                             << "English"
                             << "Help"
                             << "About"
                             << "Config Files (*.cfg)"
                             << "Cancel";
}

void TestLocalization::menusAndDialogsFollowLanguage() {
    QFETCH(QString, command);
    QFETCH(QString, checked);
    QFETCH(QString, help);
    QFETCH(QString, aboutTitle);
    QFETCH(QString, filter);
    QFETCH(QString, qtCancel);
    DialogFixture f;
    f.Command("ID_LANGUAGE_GERMAN");  // from the other language too
    f.Command(qPrintable(command));
    QWidget* bar = f.dialog->layout()->menuBar();

    auto* german = bar->findChild<QAction*>("ID_LANGUAGE_GERMAN");
    auto* english = bar->findChild<QAction*>("ID_LANGUAGE_ENGLISH");
    QVERIFY(german->isCheckable() && english->isCheckable());
    QVERIFY(german->actionGroup() && german->actionGroup() == english->actionGroup());
    QVERIFY(german->actionGroup()->isExclusive());
    // Comparing each entry's text with the expected one checks both sides: in the German row
    // "Deutsch" must be checked and "English" must not.
    QCOMPARE(german->isChecked(), german->text() == checked);
    QCOMPARE(english->isChecked(), english->text() == checked);

    // The About action belongs to the menu it was added to, so its parent leads to the help menu
    // without searching for the title "?".
    auto* helpMenu = qobject_cast<QMenu*>(bar->findChild<QAction*>("ID_HELP_ABOUT")->parent());
    QVERIFY(helpMenu);
    QCOMPARE(helpMenu->title(), QString("?"));
    QCOMPARE(helpMenu->accessibleName(), help);

    const std::pair<const char*, QKeySequence> keys[] = {
        {"ID_FILE_OPENCONFIG", QKeySequence(QKeySequence::Open)},
        {"ID_FILE_SAVECONFIG", QKeySequence(QKeySequence::Save)},
        {"ID_HELP_ABOUT", QKeySequence(Qt::Key_F1)}};
    for (const auto& [name, key] : keys) {
        QCOMPARE(bar->findChild<QAction*>(name)->shortcut(), key);
    }

    QString title;
    // The About command does not return until its box is closed. The timer is therefore set first
    // and fires inside the box's own event loop, where it reads the title and closes the box with
    // Escape.
    QTimer::singleShot(0, [&] {
        title = QApplication::activeModalWidget()->windowTitle();
        QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
    });
    f.Command("ID_HELP_ABOUT");
    QCOMPARE(title, aboutTitle);

    FileDialog::SetNextFileName(std::nullopt);
    f.Command("ID_FILE_OPENCONFIG");
    // value(0) gives an empty string when there is no filter, so a missing one fails the
    // comparison and does not stop the program.
    QCOMPARE(FileDialog::LastRequest().filters.value(0), filter);
    // This text comes from Qt's own translations, not from the language modules, so it shows that
    // those were switched as well.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), qtCancel);
}

void TestLocalization::missingGermanModule() {
    ModuleDirectory modules;
    modules.Copy(BuiltModule("english.dll"), "english.dll");
    DialogFixture f;
    f.Choose(IDC_MODE1, 5);
    f.Command("ID_LANGUAGE_GERMAN");
    // The button's text comes from the module and falls back to English. The mode, scene and menu
    // texts checked below turn German even without the module.
    QCOMPARE(f.Item<QPushButton>(IDC_WRITE)->text(), QString("Write"));
    QCOMPARE(f.Item<QComboBox>(IDC_MODE1)->currentText(), QString("SPRINGE durch Szenen"));
    QCOMPARE(f.Item<QComboBox>(IDC_SCENE1)->itemText(0), QString("Von 0 bis 1"));
    QCOMPARE(f.dialog->layout()->menuBar()->actions().first()->text(), QString("Datei"));
}

void TestLocalization::moduleWithoutAnId() {
    ModuleDirectory modules;
    modules.Copy(BuiltModule("fixtures/german_without_147.dll"), "german.dll");
    DialogFixture f;
    f.Command("ID_LANGUAGE_GERMAN");
    QCOMPARE(f.Item<QPushButton>(IDC_WRITE)->text(), QString("???"));
    QCOMPARE(f.Item<QPushButton>(IDC_READ)->text(), QString("Lesen"));
    QCOMPARE(f.dialog->windowTitle(), QString("TMV14 Vorozuzeviza"));
}

void TestLocalization::moduleReadOncePerSwitch() {
    ModuleDirectory modules;
    modules.Copy(BuiltModule("german.dll"), "german.dll");
    SimSetup noAdapter;
    // With no adapter, a click on Connect brings up a message box, whose text shows which module
    // content is in use.
    noAdapter.adapterCount = 0;
    DialogFixture f(noAdapter);
    Boxes boxes;
    f.Command("ID_LANGUAGE_GERMAN");

    // Changed on disk after the switch: the boxes keep the texts read at the switch.
    modules.Copy(BuiltModule("english.dll"), "german.dll");
    f.Click(IDC_CONNECT);
    QCOMPARE(boxes.Texts().last(), QString("Kein oder ung\u00FCltiger USB-Dongle gefunden."));

    // Choosing German again reads the file anew, and it now holds the English module. English
    // texts under the German choice prove the second read.
    f.Command("ID_LANGUAGE_GERMAN");
    QCOMPARE(f.Item<QPushButton>(IDC_WRITE)->text(), QString("Write"));
    f.Click(IDC_CONNECT);
    QCOMPARE(boxes.Texts().last(), QString("No or invalid USB-Dongle found."));
}

TMV14_OFFSCREEN_TEST_MAIN(TestLocalization)
#include "test_localization.moc"

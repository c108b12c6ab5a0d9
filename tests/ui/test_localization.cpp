#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QTemporaryDir>

#include "dialog_fixture.h"
#include "support/offscreen_test_main.h"
#include "ui/localization.h"

using namespace tmv14;

namespace {

// A program directory holding only the modules a test puts there.
struct ModuleDirectory {
    ModuleDirectory() { SetProgramDirectoryForTesting(dir.path()); }
    ~ModuleDirectory() { SetProgramDirectoryForTesting({}); }
    void Put(const QString& name, const QByteArray& content) const {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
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

}  // namespace

class TestLocalization : public QObject {
    Q_OBJECT

private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void lookups_data();
    void lookups();
    void brokenModulesNeverCrash();
    void languageIdentifiers();
    void startLanguage_data();
    void startLanguage();
    void switchKeepsSelections();
    void missingGermanModule();
    void moduleWithoutAnId();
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
    QTest::newRow("absent module: built-in") << "french.dll" << 147u << "Write";
    QTest::newRow("id outside the table") << "german.dll" << 137u << "???";
    QTest::newRow("built-in without the id") << "" << 999u << "???";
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

void TestLocalization::brokenModulesNeverCrash() {
    ModuleDirectory modules;
    QFile real(BuiltModule("german.dll"));
    QVERIFY(real.open(QIODevice::ReadOnly));
    const QByteArray good = real.readAll();
    QList<QByteArray> broken{QByteArray(), QByteArray("MZ\x90\x00 not a catalogue", 20),
                             good.left(good.size() / 2), good.left(20)};
    for (int seed = 0; seed < 40; ++seed) {
        QByteArray flipped = good;
        for (int i = 0; i < 8; ++i) {
            const int at = (seed * 7919 + i * 104729) % flipped.size();
            flipped[at] = static_cast<char>(flipped[at] ^ (0x5A + seed));
        }
        broken << flipped;
    }
    for (const QByteArray& content : broken) {
        modules.Put("german.dll", content);
        const QString text = LoadLangString(147, "german.dll");
        QVERIFY(!text.isEmpty());
    }
    // A folder where a module should be is not one.
    QVERIFY(QDir(modules.dir.path()).mkdir("english.dll"));
    QCOMPARE(LoadLangString(147, "english.dll"), QString("Write"));
}

void TestLocalization::languageIdentifiers() {
    QCOMPARE(LanguageIdentifier(QLocale("de_DE")), 1031);
    QCOMPARE(LanguageIdentifier(QLocale("de_AT")), 3079);
    QCOMPARE(LanguageIdentifier(QLocale("de_CH")), 2055);
    QCOMPARE(LanguageIdentifier(QLocale("en_US")), 1033);
    QCOMPARE(LanguageIdentifier(QLocale("en_GB")), 2057);
}

void TestLocalization::startLanguage_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("language");
    QTest::newRow("de_DE") << "de_DE" << 1;
    QTest::newRow("de_AT") << "de_AT" << 0;
    QTest::newRow("de_CH") << "de_CH" << 0;
    QTest::newRow("en_US") << "en_US" << 0;
    QTest::newRow("fr_FR") << "fr_FR" << 0;
}

void TestLocalization::startLanguage() {
    QFETCH(QString, locale);
    QFETCH(int, language);
    QLocale::setDefault(QLocale(locale));
    DialogFixture f;
    QCOMPARE(f.dialog->m_nLanguage, language);
    QCOMPARE(f.dialog->m_uiLanguage, LanguageIdentifier(QLocale(locale)));
    QCOMPARE(f.dialog->m_strLangModule, QString(language ? "german.dll" : "english.dll"));
    QCOMPARE(f.Item<QPushButton>(IDC_CONNECT)->text(), QString(language ? "Verbinden" : "Connect"));
    QCOMPARE(f.dialog->layout()->menuBar()->actions().first()->text(),
             QString(language ? "Datei" : "File"));
    QCOMPARE(f.Item<QComboBox>(IDC_MODE1)->itemText(0),
             QString(language ? "DIMMEN 2-Tast-Bedienung" : "DIMMING 2-Button-Operation"));
}

void TestLocalization::switchKeepsSelections() {
    DialogFixture f;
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
    f.Item<QComboBox>(IDC_MODE1)->setCurrentIndex(-1);
    f.Command("ID_LANGUAGE_ENGLISH");
    QCOMPARE(f.Entries(IDC_SCENE2), range);
    QCOMPARE(f.Item<QComboBox>(IDC_MODE1)->currentIndex(), -1);
    QCOMPARE(f.Item<QComboBox>(IDC_MODE2)->currentText(), QString("DIMMING 1-Button-Operation"));
    QCOMPARE(f.Item<QGroupBox>(IDC_FRAME_FUNCTION2)->title(), QString("Function 2"));
    QCOMPARE(f.dialog->layout()->menuBar()->actions().first()->text(), QString("File"));

    // Choosing the active language again runs it again, harmlessly.
    f.Command("ID_LANGUAGE_ENGLISH");
    QCOMPARE(f.dialog->m_nLanguage, 0);
}

void TestLocalization::missingGermanModule() {
    ModuleDirectory modules;
    modules.Copy(BuiltModule("english.dll"), "english.dll");
    DialogFixture f;
    f.Choose(IDC_MODE1, 5);
    f.Command("ID_LANGUAGE_GERMAN");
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

TMV14_OFFSCREEN_TEST_MAIN(TestLocalization)
#include "test_localization.moc"

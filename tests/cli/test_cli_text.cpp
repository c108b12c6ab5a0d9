/*
 * Checks the command line's text side against fixed tables: settings forms such as
 * on-off-1,device=12 are parsed into indices, four-byte register blocks are put into words, two
 * blocks are compared, and the language is taken from the environment. The words also carry a
 * form, and one test closes the circle by parsing that form, encoding it and describing the result
 * again. The rows are independent, except that the locale rows share the process environment and
 * therefore set or clear all three variables.
 */
#include <QtTest>
#include <cstdlib>

#include "cli/block_diff.h"
#include "cli/block_text.h"
#include "cli/locale.h"
#include "cli/settings_forms.h"
#include "model/language.h"

using namespace tmv14;
using namespace tmv14::cli;

class TestCliText : public QObject {
    Q_OBJECT

private slots:
    void settingsForms_data();
    void settingsForms();
    void blockInWords_data();
    void blockInWords();
    void formsReadBackFromWords();
    void changesFieldByField();
    void languageFromLocale_data();
    void languageFromLocale();
};

void TestCliText::settingsForms_data() {
    QTest::addColumn<QString>("form");
    // 1 or 2; function 2 is parsed with Function2ModeOffset, which shifts its mode indices and
    // takes the two-button words off the list.
    QTest::addColumn<int>("function");
    // mode, scene, kind, device, group; or the start of the error
    QTest::addColumn<QList<int>>("settings");
    QTest::addColumn<QString>("error");
    QTest::newRow("go to scene on a group")
        << "go-to-scene,scene=3,group=4" << 1 << QList<int>{4, 3, 2, 0, 4} << "";
    // Jump scenes count from 1 in a form, so scene=15 is stored as index 14, while go-to-scene
    // keeps scene=3 as 3.
    QTest::newRow("jump: the last scene, index one less")
        << "jump-through-scenes,scene=15,device=63" << 1 << QList<int>{5, 14, 1, 63, 0} << "";
    // A scene index of -1 marks a mode without scenes. The address kind is 0 for all, 1 for a
    // device and 2 for a group, and the index of the kind not chosen stays 0.
    QTest::newRow("target defaults to all") << "deadman-1" << 1 << QList<int>{6, -1, 0, 0, 0} << "";
    // on-off-1 has code 3, so function 2 gets index 1; the same code is index 3 for function 1.
    QTest::newRow("function 2 index is the code minus 2")
        << "on-off-1,device=12" << 2 << QList<int>{1, -1, 1, 12, 0} << "";
    QTest::newRow("function 2 go to scene 0")
        << "go-to-scene,scene=0,all" << 2 << QList<int>{2, 0, 0, 0, 0} << "";
    QTest::newRow("two-button mode refused for function 2")
        << "on-off-2" << 2 << QList<int>{}
        << "unknown mode 'on-off-2'; valid modes: dimming-1, on-off-1, go-to-scene, "
           "jump-through-scenes, deadman-1";
    QTest::newRow("unknown mode lists the words")
        << "dim" << 1 << QList<int>{}
        << "unknown mode 'dim'; valid modes: dimming-2, on-off-2, dimming-1";
    QTest::newRow("scene mode without scene")
        << "go-to-scene,all" << 1 << QList<int>{} << "mode 'go-to-scene' needs scene=0..15";
    QTest::newRow("jump starts at 1")
        << "jump-through-scenes,scene=0" << 1 << QList<int>{} << "bad 'scene=0'; scene=1..15";
    QTest::newRow("scene 16") << "go-to-scene,scene=16" << 1 << QList<int>{}
                              << "bad 'scene=16'; scene=0..15";
    QTest::newRow("scene for a mode without scenes")
        << "dimming-1,scene=2" << 1 << QList<int>{} << "mode 'dimming-1' takes no scene";
    QTest::newRow("device 64") << "on-off-1,device=64" << 1 << QList<int>{}
                               << "bad target 'device=64'; valid targets: all, device=0..63";
    QTest::newRow("group 16") << "on-off-1,group=16" << 1 << QList<int>{}
                              << "bad target 'group=16'";
    QTest::newRow("two targets") << "on-off-1,all,group=1" << 1 << QList<int>{}
                                 << "unexpected 'group=1'";
    QTest::newRow("unknown key") << "on-off-1,colour=red" << 1 << QList<int>{}
                                 << "unexpected 'colour=red'";
    QTest::newRow("all takes no value")
        << "on-off-1,all=3" << 1 << QList<int>{} << "bad target 'all=3'";
}

void TestCliText::settingsForms() {
    QFETCH(QString, form);
    QFETCH(int, function);
    QFETCH(QList<int>, settings);
    QFETCH(QString, error);
    std::string why;
    const auto parsed =
        ParseSettingsForm(form.toStdString(), function == 1 ? 0 : Function2ModeOffset, why);
    QCOMPARE(parsed.has_value(), error.isEmpty());
    if (!parsed) {
        QVERIFY2(QString::fromStdString(why).startsWith(error), why.c_str());
        return;
    }
    QCOMPARE((QList<int>{parsed->modeIndex, parsed->sceneIndex, parsed->addressKind,
                         parsed->deviceIndex, parsed->groupIndex}),
             settings);
}

void TestCliText::blockInWords_data() {
    QTest::addColumn<QList<int>>("bytes");
    QTest::addColumn<QStringList>("function1");  // mode, scene, target, form
    QTest::addColumn<QStringList>("function2");
    // The low nibble of byte 0 is the mode and the high nibble the scene: 0x54 is mode 4, scene 5.
    // In a target byte 0x86 is group 3 (0x80 plus 3 shifted left by one) and 0x14 is device 10 (10
    // shifted left by one). Bytes 2 and 3 say the same for function 2.
    QTest::newRow("scene and devices")
        << QList<int>{0x54, 0x86, 0x03, 0x14}
        << QStringList{"GO to scene", "scene 5", "group 3", "go-to-scene,scene=5,group=3"}
        << QStringList{"ON/OFF 1-Button-Operation", "-", "device 10", "on-off-1,device=10"};
    // 0xFF stands for all, and 0x9E is 0x80 plus 15 shifted left by one. Here the jump scene is
    // stored as it is shown, 7, not as the index 6 that parsing the form gives.
    QTest::newRow("jump and group 15")
        << QList<int>{0x75, 0xFF, 0x06, 0x9E}
        << QStringList{"JUMP through scenes", "scenes 0 to 7", "all",
                       "jump-through-scenes,scene=7,all"}
        << QStringList{"DEADMAN 1-Button-Operation", "-", "group 15", "deadman-1,group=15"};
    // Mode 1 takes both inputs, so function 2 is not decoded; its zero bytes would otherwise read
    // as code 0 and device 0.
    QTest::newRow("two-button function 1 leaves function 2 unused")
        << QList<int>{0x01, 0xFF, 0x00, 0x00}
        << QStringList{"ON/OFF 2-Button-Operation", "-", "all", "on-off-2,all"}
        << QStringList{"unused (Function 1 takes both inputs)", "-", "-", ""};
    // No form is offered where parsing would refuse it: code 7 has no word, and a jump to scene 0
    // lies below the form's scene=1.
    QTest::newRow("codes outside the lists, jump to 0 has no form")
        << QList<int>{0x07, 0x7F, 0x05, 0xA0}
        << QStringList{"no mode (code 7)", "-", "device 63", ""}
        << QStringList{"JUMP through scenes", "scenes 0 to 0", "group 0", ""};
    QTest::newRow("function 2 with a two-button code")
        << QList<int>{0x02, 0x00, 0x01, 0x00}
        << QStringList{"DIMMING 1-Button-Operation", "-", "device 0", "dimming-1,device=0"}
        << QStringList{"no mode (code 1)", "-", "device 0", ""};
}

void TestCliText::blockInWords() {
    QFETCH(QList<int>, bytes);
    QFETCH(QStringList, function1);
    QFETCH(QStringList, function2);
    const RegisterBlock block{std::uint8_t(bytes[0]), std::uint8_t(bytes[1]),
                              std::uint8_t(bytes[2]), std::uint8_t(bytes[3])};
    const BlockWords words = DescribeBlock(block, 0);
    const auto list = [](const FunctionWords& f) {
        return QStringList{QString::fromStdString(f.mode), QString::fromStdString(f.SceneText()),
                           QString::fromStdString(f.target), QString::fromStdString(f.form)};
    };
    QCOMPARE(list(words.function1), function1);
    QCOMPARE(list(words.function2), function2);
}

// Every form the words offer writes settings that read as the same words.
void TestCliText::formsReadBackFromWords() {
    // Steps of 0x11 give mode and scene the same nibble, 0x00, 0x11 up to 0xFF, so the mode codes
    // are covered in 16 steps. The targets are the edges: device 0, device 63, group 0, group 15
    // and all. Function 2 stays at 0x94, go to scene 9.
    for (int mode1 = 0; mode1 < 256; mode1 += 0x11) {
        for (int target : {0x00, 0x7E, 0x80, 0x9E, 0xFF}) {
            const RegisterBlock block{std::uint8_t(mode1), std::uint8_t(target), 0x04 | 0x90,
                                      std::uint8_t(target)};
            const BlockWords words = DescribeBlock(block, 0);
            if (words.function1.form.empty()) {
                continue;
            }
            std::string error;
            const auto function1 = ParseSettingsForm(words.function1.form, 0, error);
            QVERIFY2(function1, words.function1.form.c_str());
            GatewayConfig config;
            config.function1 = *function1;
            if (!IsTwoButtonMode(config.function1.modeIndex)) {
                const auto function2 =
                    ParseSettingsForm(words.function2.form, Function2ModeOffset, error);
                QVERIFY2(function2, words.function2.form.c_str());
                config.function2 = *function2;
            }
            // Same words again; bits the codec ignores may differ.
            const auto said = [](const RegisterBlock& b) {
                const BlockWords w = DescribeBlock(b, 0);
                return QString::fromStdString(w.function1.mode + w.function1.SceneText() +
                                              w.function1.target + w.function2.mode +
                                              w.function2.SceneText() + w.function2.target);
            };
            // In 0x11 the scene nibble is set for a mode without scenes; the form drops it, so
            // comparing bytes could fail where the words agree.
            QCOMPARE(said(EncodeRegisterBlock(config)), said(block));
        }
    }
}

void TestCliText::changesFieldByField() {
    // Byte 0 is register 8 and does not change, so it gives no line; the register lines come
    // first, then the decoded fields that differ. Code 0 is a two-button mode, which function 2
    // cannot have. Language 1 turns the mode names German while the field names stay English.
    const auto changes = CompareBlocks({0x54, 0x86, 0x03, 0x14}, {0x54, 0x88, 0x00, 0x00}, 1);
    QStringList lines;
    for (const FieldChange& change : changes) {
        lines << QString::fromStdString(change.field + ": " + change.before + " -> " +
                                        change.after);
    }
    QCOMPARE(lines, (QStringList{
                        "register 9: 86 -> 88",
                        "register 10: 03 -> 00",
                        "register 11: 14 -> 00",
                        "Function 1 target: group 3 -> group 4",
                        "Function 2 mode: EIN/AUS 1-Tast-Bedienung -> no mode (code 0)",
                        "Function 2 target: device 10 -> device 0",
                    }));
    QVERIFY(CompareBlocks({1, 2, 3, 4}, {1, 2, 3, 4}, 0).empty());
}

void TestCliText::languageFromLocale_data() {
    QTest::addColumn<QStringList>("environment");  // LC_ALL, LC_MESSAGES, LANG
    QTest::addColumn<int>("language");
    // German only where the dialog starts German: German as used in Germany.
    QTest::newRow("German LANG") << QStringList{"", "", "de_DE.UTF-8"} << LanguageGerman;
    QTest::newRow("language alone") << QStringList{"", "", "de"} << LanguageGerman;
    QTest::newRow("with modifier") << QStringList{"", "", "de_DE@euro"} << LanguageGerman;
    QTest::newRow("Austrian LANG") << QStringList{"", "", "de_AT@euro"} << LanguageEnglish;
    QTest::newRow("Swiss LANG") << QStringList{"", "", "de_CH.UTF-8"} << LanguageEnglish;
    QTest::newRow("Luxembourg LANG") << QStringList{"", "", "de_LU"} << LanguageEnglish;
    QTest::newRow("English LANG") << QStringList{"", "", "en_GB.UTF-8"} << LanguageEnglish;
    // The country is Germany but the language code is dsb, so a test of the country alone would
    // wrongly say German.
    QTest::newRow("not German") << QStringList{"", "", "dsb_DE"} << LanguageEnglish;
    QTest::newRow("LC_MESSAGES before LANG") << QStringList{"", "de_DE", "en_US"} << LanguageGerman;
    QTest::newRow("LC_ALL before everything")
        << QStringList{"C", "de_DE", "de_DE"} << LanguageEnglish;
    QTest::newRow("nothing set") << QStringList{"", "", ""} << LanguageEnglish;
}

void TestCliText::languageFromLocale() {
    QFETCH(QStringList, environment);
    QFETCH(int, language);
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (int i = 0; i < 3; ++i) {
        // Each row settles all three variables, so nothing from an earlier row or the caller's own
        // environment gets through. An empty entry means unset.
        if (environment[i].isEmpty()) {
            unsetenv(names[i]);
        } else {
            setenv(names[i], qPrintable(environment[i]), 1);
        }
    }
    QCOMPARE(LanguageFromEnvironment(), language);
}

QTEST_APPLESS_MAIN(TestCliText)
#include "test_cli_text.moc"

/*
 * Checks the escaping from two sides: NeedsEscape has to agree with Qt's character categories for
 * every code point up to U+10FFFF, and EscapeForTerminal has to turn each byte string of a table
 * into the expected text. The _data function fills that table and Qt Test runs the function of the
 * same name once for each row.
 */
#include <QtTest>

#include "model/terminal_text.h"

using namespace tmv14;

class TestTerminalText : public QObject {
    Q_OBJECT

private slots:
    void escapesWhatTheDialogEscapes();
    void escapedForTerminal_data();
    void escapedForTerminal();
};

// Both programs escape by this table; it must say what Qt's character categories say.
void TestTerminalText::escapesWhatTheDialogEscapes() {
    int differing = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const auto category = QChar::category(c);
        const bool dialog = category == QChar::Other_Control || category == QChar::Other_Format ||
                            category == QChar::Separator_Line ||
                            category == QChar::Separator_Paragraph;
        // The increment sits behind the comparison, so every difference is counted while only the
        // first five are printed.
        if (dialog != NeedsEscape(c) && differing++ < 5) {
            qWarning("U+%04X: dialog %d", static_cast<unsigned>(c), dialog);
        }
    }
    QCOMPARE(differing, 0);
}

void TestTerminalText::escapedForTerminal_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QByteArray("office.cfg") << "office.cfg";
    QTest::newRow("umlaut") << QByteArray("B\xC3\xBCro") << "B\u00FCro";
    QTest::newRow("escape sequence") << QByteArray("a\x1B[2Jb") << "a\\x1b[2Jb";
    QTest::newRow("C1 control") << QByteArray("\xC2\x9B") << "\\x9b";
    QTest::newRow("right-to-left override") << QByteArray(
                                                   "\xE2\x80\xAE"
                                                   "abc")
                                            << "\\u{202e}abc";
    // Neither byte can start a UTF-8 sequence, so each is shown by its own value.
    QTest::newRow("not UTF-8") << QByteArray("a\x9B\xFF") << "a\\x9b\\xff";
    // These bytes would decode to U+D800, which UTF-8 does not allow, so they are escaped one by
    // one.
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << "\\xed\\xa0\\x80";
    // The limit is 120 characters: of 121, the last gives way to three dots.
    QTest::newRow("cut") << QByteArray(121, 'x') << QString(120, QLatin1Char('x')) + "...";
    QTest::newRow("not cut") << QByteArray(120, 'x') << QString(120, QLatin1Char('x'));
}

void TestTerminalText::escapedForTerminal() {
    QFETCH(QByteArray, text);
    QFETCH(QString, shown);
    QCOMPARE(QString::fromStdString(EscapeForTerminal(text.toStdString())), shown);
}

QTEST_APPLESS_MAIN(TestTerminalText)
#include "test_terminal_text.moc"

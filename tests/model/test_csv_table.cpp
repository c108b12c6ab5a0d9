/*
 * Feeds small CSV texts to ParseCsv and checks the separator it settles on, the records with the
 * line each starts on, and the line and message it reports for malformed input. Accepted tables
 * pass through Shown, which flattens them into strings that a data row can spell out. The last
 * test sends awkward fields through CsvLine and back through ParseCsv with both separators, which
 * holds writer and parser to the same quoting rules.
 */
#include <QtTest>

#include "model/csv_table.h"

using namespace tmv14;

namespace {

// The records as "line:field|field|..." lines, so a table row shows the whole parse.
QStringList Shown(const CsvTable& table) {
    QStringList shown;
    for (const CsvRecord& record : table.records) {
        QStringList fields;
        for (const std::string& field : record.fields) {
            fields << QString::fromStdString(field);
        }
        // An empty last field shows as a trailing bar, as in "4:A|a.cfg|", so the field count is
        // compared too. A field that itself held a bar would look like two.
        shown << QString::number(record.line) + ":" + fields.join(QLatin1Char('|'));
    }
    return shown;
}

}  // namespace

// Qt Test pairs a slot with its rows by name: X_data runs before X, so both must be renamed
// together.
class TestCsvTable : public QObject {
    Q_OBJECT

private slots:
    void spreadsheetFilesRead_data();
    void spreadsheetFilesRead();
    void malformedFilesRefusedWithTheirLine_data();
    void malformedFilesRefusedWithTheirLine();
    void writtenLinesReadBack();
};

void TestCsvTable::spreadsheetFilesRead_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<char>("separator");
    QTest::addColumn<QStringList>("records");
    QTest::newRow("commas, LF") << QByteArray("label,config\nA,a.cfg\nB,b.cfg\n") << ','
                                << QStringList{"1:label|config", "2:A|a.cfg", "3:B|b.cfg"};
    QTest::newRow("semicolons, CR LF, no last break")
        << QByteArray("label;config\r\nA;a.cfg\r\nB, west;b.cfg") << ';'
        << QStringList{"1:label|config", "2:A|a.cfg", "3:B, west|b.cfg"};
    // A hex escape takes in every hex digit that follows it. The l of label ends \xBF here; a
    // header starting with a to f would need a split literal.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFlabel,config\nA,a.cfg\n") << ','
                                     << QStringList{"1:label|config", "2:A|a.cfg"};
    QTest::newRow("quoted separator, quote and line break")
        << QByteArray("label;config\r\n\"1.04 \"\"West\"\"; first\";\"a\r\nb.cfg\"\r\nC;c.cfg\r\n")
        << ';' << QStringList{"1:label|config", "2:1.04 \"West\"; first|a\nb.cfg", "4:C|c.cfg"};
    QTest::newRow("CR alone ends a line") << QByteArray("label,config\rA,a.cfg\r") << ','
                                          << QStringList{"1:label|config", "2:A|a.cfg"};
    QTest::newRow("empty rows left out, their lines counted")
        << QByteArray("label;config;notes\n;;\n\nA;a.cfg;\n") << ';'
        << QStringList{"1:label|config|notes", "4:A|a.cfg|"};
    QTest::newRow("semicolons inside quotes do not choose")
        << QByteArray("\"a;b;c\",config\nA,a.cfg\n") << ','
        << QStringList{"1:a;b;c|config", "2:A|a.cfg"};
    QTest::newRow("UTF-8 umlauts") << QByteArray("label,config\nB\xC3\xBCro,a.cfg\n") << ','
                                   << QStringList{"1:label|config", "2:B\u00FCro|a.cfg"};
}

void TestCsvTable::spreadsheetFilesRead() {
    QFETCH(QByteArray, text);
    QFETCH(char, separator);
    QFETCH(QStringList, records);
    CsvError error;
    const auto table = ParseCsv(text.toStdString(), error);
    // Returns on failure, so the dereferences below never meet an empty result.
    QVERIFY2(table, error.message.c_str());
    QCOMPARE(table->separator, separator);
    QCOMPARE(Shown(*table), records);
}

void TestCsvTable::malformedFilesRefusedWithTheirLine_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("message");
    QTest::newRow("quote inside a field")
        << QByteArray("label,config\nA,a.cfg\n12\" panel,b\n") << 3 << "a quote inside a field";
    QTest::newRow("text after a closing quote")
        << QByteArray("label,config\n\"A\"x,a.cfg\n") << 2 << "text after a closing quote";
    QTest::newRow("quote never closed, told where it opened")
        << QByteArray("label,config\nA,a.cfg\n\"B,b.cfg\nC,c.cfg\n") << 3 << "never closed";
    QTest::newRow("Latin-1 export")
        << QByteArray("label,config\nA,a.cfg\nB\xFCro,b.cfg\n") << 3 << "not UTF-8";
}

void TestCsvTable::malformedFilesRefusedWithTheirLine() {
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(QString, message);
    CsvError error;
    QVERIFY(!ParseCsv(text.toStdString(), error));
    QCOMPARE(error.line, line);
    QVERIFY2(QString::fromStdString(error.message).contains(message), error.message.c_str());
}

// What CsvLine writes reads back as the same fields, whatever they hold.
void TestCsvTable::writtenLinesReadBack() {
    // The line break is LF alone because CR LF inside quotes would read back as LF and fail the
    // comparison.
    const std::vector<std::string> fields{"plain",      "a;b",      "a,b", "say \"hi\"",
                                          "two\nlines", " padded ", ""};
    for (const char separator : {',', ';'}) {
        // The two results are joined directly, so CsvLine must end its own line for two records to
        // come back.
        const std::string text =
            CsvLine({"x", "y", "z", "u", "v", "w", "t"}, separator) + CsvLine(fields, separator);
        CsvError error;
        const auto table = ParseCsv(text, error);
        QVERIFY2(table, error.message.c_str());
        QCOMPARE(table->separator, separator);
        QCOMPARE(table->records.size(), std::size_t(2));
        QCOMPARE(table->records[1].fields, fields);
    }
}

QTEST_APPLESS_MAIN(TestCsvTable)
#include "test_csv_table.moc"

/*
 * Checks how typed options become a connection choice or a refusal. Words() splits the typed
 * words, ChooseConnection() judges them, and rules() compares the bus, address, scan range and
 * flags, or the exact refusal text, with the row set up by rules_data(). Parsing of a single
 * address, the usage synopses and the consent to writes are tested directly. The slots share no
 * state, so none depends on another having run.
 */
#include <QtTest>
#include <sstream>

#include "link/connection_options.h"

using namespace tmv14;

namespace {

// "--bus=/dev/i2c-3" as a front end hands it over; an option alone has an empty value.
ConnectionWords Words(const QStringList& typed) {
    ConnectionWords words;
    for (const QString& word : typed) {
        const std::string option = word.section('=', 0, 0).toStdString();
        // Takes everything after the first '=', not just the next part, because a value may hold
        // '=' itself: "--simulate=bus=/dev/i2c-1" gives the option "--simulate" and the value
        // "bus=/dev/i2c-1".
        const std::string value = word.section('=', 1).toStdString();
        if (option == AddressOption) {
            words.address = value;
        } else {
            // Any word but the address lands here, with no check whether the option is known. When
            // an option is typed twice, the later value replaces the earlier one.
            words.kinds[option] = value;
        }
    }
    return words;
}

}  // namespace

// Qt Test calls a slot ending in _data first to fill the table for the slot named without that
// ending, which then runs once per row. The two names must therefore stay in step.
class TestConnectionOptions : public QObject {
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
    void addressParsed_data();
    void addressParsed();
    void usageNamesEveryKind();
    void consentAskedOncePerDevice();
};

// Every rule of the connection options and every refusal, for both programs.
void TestConnectionOptions::rules_data() {
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("sharedBus");  // empty: none
    QTest::addColumn<int>("address");        // -1: none named
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<bool>("busStays");
    QTest::addColumn<bool>("adaptersFixed");
    QTest::addColumn<bool>("consent");  // a write needs the user's yes
    QTest::addColumn<QString>("error");
    QTest::newRow("USB adapter") << QStringList{} << QString() << -1 << 0x01 << 0x7F << false
                                 << false << false << QString();
    QTest::newRow("simulator") << QStringList{"--simulate"} << QString() << -1 << 0x01 << 0x7F
                               << false << true << false << QString();
    // Unlike the plain simulator above, a bench does not have a fixed set of adapters, though both
    // are simulated and scan the same range.
    QTest::newRow("simulated bench") << QStringList{"--simulate=bench=ok+ok"} << QString() << -1
                                     << 0x01 << 0x7F << false << false << false << QString();
    QTest::newRow("bus") << QStringList{"--bus=/dev/i2c-3"} << "/dev/i2c-3" << -1 << 0x08 << 0x77
                         << true << false << true << QString();
    // A named address narrows the scan to itself, so first and last are both 0x10. It also lifts
    // the need for consent, which the bus row above has because no device was named there.
    QTest::newRow("bus and address")
        << QStringList{"--bus=/dev/i2c-3", "--address=0x10"} << "/dev/i2c-3" << 0x10 << 0x10 << 0x10
        << true << false << false << QString();
    // A simulated bus is scanned as a real one is: the reserved addresses are left alone.
    QTest::newRow("simulated bus") << QStringList{"--simulate=bus=/dev/i2c-1"} << "/dev/i2c-1" << -1
                                   << 0x08 << 0x77 << true << true << true << QString();
    QTest::newRow("simulated bus and address")
        << QStringList{"--simulate=bus=/dev/i2c-1", "--address=0x77"} << "/dev/i2c-1" << 0x77
        << 0x77 << 0x77 << true << true << false << QString();
    QTest::newRow("address in decimal")
        << QStringList{"--bus=/dev/i2c-3", "--address=16"} << "/dev/i2c-3" << 0x10 << 0x10 << 0x10
        << true << false << false << QString();

    // The values between the words and the error only fill the columns: rules() returns before
    // comparing them when no choice was made.
    const auto refused = [](const char* name, const QStringList& words, const char* error) {
        QTest::newRow(name) << words << QString() << -1 << 0 << 0 << false << false << false
                            << QString(error);
    };
    refused("bus without a path", {"--bus="},
            "--bus needs the path of an I2C bus node, e.g. --bus=/dev/i2c-1");
    refused("bus and simulate", {"--bus=/dev/i2c-3", "--simulate"}, "--simulate excludes --bus");
    refused("bad setup", {"--simulate=adapters=9"},
            "bad --simulate setup: bad setting 'adapters=9'");
    refused("address without a bus", {"--address=0x10"},
            "--address needs --bus: the USB adapter's bus holds the gateway alone");
    refused("address with the simulated USB adapter", {"--simulate", "--address=0x10"},
            "--address needs --bus: the USB adapter's bus holds the gateway alone");
    // The closest values outside each end of the range, 0x78 here and 7 in the next row. The
    // refusal repeats the address as it was typed, hexadecimal or decimal.
    refused("address past the range", {"--bus=/dev/i2c-3", "--address=0x78"},
            "--address: 0x78 is outside 0x08 to 0x77, the addresses a device may use");
    refused("address below the range", {"--bus=/dev/i2c-3", "--address=7"},
            "--address: 7 is outside 0x08 to 0x77, the addresses a device may use");
    refused("address no number", {"--bus=/dev/i2c-3", "--address=gw"},
            "--address: 'gw' is not an I2C address, e.g. --address=0x10");
}

void TestConnectionOptions::rules() {
    QFETCH(QStringList, words);
    QFETCH(QString, sharedBus);
    QFETCH(int, address);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(bool, busStays);
    QFETCH(bool, adaptersFixed);
    QFETCH(bool, consent);
    QFETCH(QString, error);
    std::string refusal;
    const auto choice = ChooseConnection(Words(words), refusal);
    // The text is compared first, so that a mismatch shows the refusal itself. Rows that expect a
    // choice have an empty error, which also proves that success leaves the refusal empty.
    QCOMPARE(QString::fromStdString(refusal), error);
    QCOMPARE(choice.has_value(), error.isEmpty());
    if (!choice) {
        return;
    }
    QCOMPARE(QString::fromStdString(choice->sharedBus.value_or("")), sharedBus);
    // A choice without an address becomes -1, the table's mark for none. No accepted address can
    // be mistaken for it.
    QCOMPARE(choice->address.value_or(I2cAddress(-1)).Value(), address);
    QCOMPARE(choice->scanRange, (ScanRange{first, last}));
    QCOMPARE(choice->busStays, busStays);
    QCOMPARE(choice->adaptersFixed, adaptersFixed);
    QCOMPARE(choice->WriteNeedsConsent(), consent);
}

void TestConnectionOptions::addressParsed_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("address");  // -1: refused
    QTest::newRow("hex") << "0x10" << 0x10;
    QTest::newRow("upper-case prefix") << "0X5a" << 0x5A;
    QTest::newRow("decimal") << "16" << 0x10;
    QTest::newRow("lowest regular") << "0x08" << 0x08;
    QTest::newRow("highest regular") << "0x77" << 0x77;
    QTest::newRow("reserved below") << "0x07" << -1;
    QTest::newRow("reserved above") << "0x78" << -1;
    // 0x120 cut down to eight bits would be 0x20, a regular address, so this row fails if the
    // number is narrowed before its range is checked.
    QTest::newRow("eight bits") << "0x120" << -1;
    QTest::newRow("prefix alone") << "0x" << -1;
    QTest::newRow("trailing text") << "0x10h" << -1;
    QTest::newRow("negative") << "-16" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestConnectionOptions::addressParsed() {
    QFETCH(QString, text);
    QFETCH(int, address);
    std::string error;
    const auto parsed = ParseBusAddress(text.toStdString(), error);
    QCOMPARE(parsed.value_or(I2cAddress(-1)).Value(), address);
    // A refusal must come with a message and a parsed address must leave the message empty;
    // neither may occur with the other.
    QCOMPARE(error.empty(), parsed.has_value());
}

void TestConnectionOptions::usageNamesEveryKind() {
    QStringList synopses;
    for (const ConnectionKind& kind : ConnectionKinds()) {
        // The kind used when no option is typed has nothing to show in the usage text. The last
        // check of this test requires it to come first in the list.
        if (!kind.option.empty()) {
            synopses << QString::fromStdString(OptionSynopsis(kind));
        }
    }
    QCOMPARE(synopses, (QStringList{"--simulate[=SETUP]", "--bus=/dev/i2c-N"}));
    QVERIFY(ConnectionKinds().front().option.empty());
}

void TestConnectionOptions::consentAskedOncePerDevice() {
    int asked = 0;
    bool answer = false;
    // Captures by reference, so changing answer below changes what the same callback says next,
    // and asked counts across both consent objects.
    const auto ask = [&] {
        ++asked;
        return answer;
    };
    WriteConsent notNeeded(false);
    QVERIFY(notNeeded.Agreed(I2cAddress(0x10), ask));
    QCOMPARE(asked, 0);

    WriteConsent consent(true);
    QVERIFY(!consent.Agreed(I2cAddress(0x10), ask));  // a no is asked again next time
    answer = true;
    QVERIFY(consent.Agreed(I2cAddress(0x10), ask));
    QVERIFY(consent.Agreed(I2cAddress(0x10), ask));
    // Two questions for three calls: the no, then the yes. The third call was settled by the
    // remembered yes.
    QCOMPARE(asked, 2);
    QVERIFY(consent.Agreed(I2cAddress(0x50), ask));  // another device found
    QCOMPARE(asked, 3);
}

QTEST_GUILESS_MAIN(TestConnectionOptions)
#include "test_connection_options.moc"

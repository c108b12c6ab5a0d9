/*
 * Pins the four-byte register block from both sides: settings encoded to exact bytes, bytes
 * decoded to exact settings, and one-button combinations sent through both. Decoding writes into a
 * GatewayConfig that the caller has already filled and leaves fields the bytes do not determine as
 * they were. The starting values are therefore part of each decode test, either markers that must
 * survive or defaults that must match the expected result. Function 1 and Function 2 share the
 * byte layout but number their modes differently.
 */
#include <QtTest>

#include "model/register_codec.h"

using namespace tmv14;

// addColumn and QFETCH carry these structs as Qt metatypes. The macro has to stand outside any
// namespace, hence the qualified names.
Q_DECLARE_METATYPE(tmv14::SwitchSettings)
Q_DECLARE_METATYPE(tmv14::RegisterBlock)

namespace {

// SwitchSettings takes the kind as a plain int, which also lets rows pass values outside the enum,
// such as -1 and 7.
constexpr int All = static_cast<int>(AddressKind::All);
constexpr int Single = static_cast<int>(AddressKind::Single);
constexpr int Group = static_cast<int>(AddressKind::Group);

SwitchSettings Settings(int mode, int scene, int kind, int device, int group) {
    return SwitchSettings{mode, scene, kind, device, group};
}

// A mode byte holds the code in bits 0 to 2 and a scene field in bits 4 to 7. A target byte is
// 0xFF for all, has bit 7 set with the group in bits 1 to 4, or has bit 7 clear with the device in
// bits 1 to 6. Group 3 is thus 0x80 + 3 * 2 = 0x86 and device 10 is 10 * 2 = 0x14.
RegisterBlock Block(std::uint8_t m1, std::uint8_t t1, std::uint8_t m2, std::uint8_t t2) {
    return RegisterBlock{m1, t1, m2, t2};
}

// Field values that no decode may invent: a field left untouched keeps its marker.
constexpr int Untouched = 42;
// 42 lies outside the mode, scene and group ranges but is a possible device number, so rows
// decoded over these markers should expect other devices.
SwitchSettings Marked() {
    return Settings(Untouched, Untouched, Untouched, Untouched, Untouched);
}

}  // namespace

class TestRegisterCodec : public QObject {
    Q_OBJECT

private slots:
    void workedExamples_data();
    void workedExamples();
    void decodeLeavesUntouchedFields();
    void targetByteDecoding_data();
    void targetByteDecoding();
    void modeByteDecoding_data();
    void modeByteDecoding();
    void encodingEdgeCases_data();
    void encodingEdgeCases();
    void oneButtonFunction1RoundTrips();
    void twoButtonFunction1ZeroesFunction2();
    void modeTables();
};

// GO to scene stores its scene index directly, so scene 5 with code 4 gives 0x54. JUMP stores
// index plus one, so index 6 with code 5 gives 0x75.
void TestRegisterCodec::workedExamples_data() {
    QTest::addColumn<SwitchSettings>("function1");
    QTest::addColumn<SwitchSettings>("function2");
    QTest::addColumn<RegisterBlock>("block");
    // Function 2 indexes are list indexes: code minus 2.
    QTest::newRow("go to scene 5 on group 3, on/off on device 10")
        << Settings(4, 5, Group, 0, 3) << Settings(1, -1, Single, 10, 0)
        << Block(0x54, 0x86, 0x03, 0x14);
    QTest::newRow("dimming 2-button on all")
        << Settings(0, -1, All, 0, 0) << Settings(0, -1, All, 0, 0)
        << Block(0x00, 0xFF, 0x00, 0x00);
    QTest::newRow("jump to 7 on all, deadman on group 15")
        << Settings(5, 6, All, 0, 0) << Settings(4, -1, Group, 0, 15)
        << Block(0x75, 0xFF, 0x06, 0x9E);
    QTest::newRow("deadman on device 63, go to scene 15 on all")
        << Settings(6, -1, Single, 63, 0) << Settings(2, 15, All, 0, 0)
        << Block(0x06, 0x7E, 0xF4, 0xFF);
}

void TestRegisterCodec::workedExamples() {
    QFETCH(SwitchSettings, function1);
    QFETCH(SwitchSettings, function2);
    QFETCH(RegisterBlock, block);

    QCOMPARE(EncodeRegisterBlock(GatewayConfig{function1, function2}), block);

    // Decoding sets exactly the fields the bytes determine; compare those.
    GatewayConfig decoded{function1, function2};
    // The other fields start out with the expected values, so only a mode index that decoding
    // really writes can pass.
    decoded.function1.modeIndex = decoded.function2.modeIndex = Untouched;
    DecodeRegisterBlock(block, decoded);
    QCOMPARE(decoded.function1.modeIndex, function1.modeIndex);
    QCOMPARE(decoded.function1.addressKind, function1.addressKind);
    // A zero scene field skips this check, which covers the rows whose Function 1 mode carries no
    // scene.
    if (block.mode1 >> 4) {
        QCOMPARE(decoded.function1.sceneIndex, function1.sceneIndex);
    }
    // With both mode bytes zero, Function 2 was blanked by the encoder and its settings cannot be
    // recovered. The dimming row would decode as mode -1 on device 0 instead of mode 0 on all.
    if (!(block.mode1 == 0x00 && block.mode2 == 0x00)) {
        QCOMPARE(decoded.function2, function2);
    }
}

void TestRegisterCodec::decodeLeavesUntouchedFields() {
    GatewayConfig config{Marked(), Marked()};
    // 0x75 is code 5 with field 7, so scene index 6. 0x06 is code 6, which is index 4 in Function
    // 2's list, and 0x9E is group 15.
    DecodeRegisterBlock(Block(0x75, 0xFF, 0x06, 0x9E), config);
    QCOMPARE(config.function1, Settings(5, 6, All, Untouched, Untouched));
    QCOMPARE(config.function2, Settings(4, Untouched, Group, Untouched, 15));

    // A two-button Function 1 sends zeros for Function 2: they decode as no mode, device 0.
    config = GatewayConfig{Marked(), Marked()};
    DecodeRegisterBlock(Block(0x01, 0x00, 0x00, 0x00), config);
    QCOMPARE(config.function1, Settings(1, Untouched, Single, 0, Untouched));
    QCOMPARE(config.function2, Settings(-1, Untouched, Single, 0, Untouched));
}

void TestRegisterCodec::targetByteDecoding_data() {
    QTest::addColumn<int>("byte");
    QTest::addColumn<SwitchSettings>("expected");
    QTest::newRow("0xFF all") << 0xFF << Settings(4, 0, All, Untouched, Untouched);
    // Only 0xFF means all. Clearing bit 0 turns it into a group byte whose bits 1 to 4 read 15.
    QTest::newRow("0xFE group 15") << 0xFE << Settings(4, 0, Group, Untouched, 15);
    QTest::newRow("0x80 group 0") << 0x80 << Settings(4, 0, Group, Untouched, 0);
    QTest::newRow("0xA0 group 0, bits 5-6 ignored") << 0xA0 << Settings(4, 0, Group, Untouched, 0);
    QTest::newRow("0x01 device 0, bit 0 ignored") << 0x01 << Settings(4, 0, Single, 0, Untouched);
    QTest::newRow("0x7F device 63") << 0x7F << Settings(4, 0, Single, 63, Untouched);
}

void TestRegisterCodec::targetByteDecoding() {
    QFETCH(int, byte);
    QFETCH(SwitchSettings, expected);
    const auto target = static_cast<std::uint8_t>(byte);
    // Function 1 on GO to scene 0 and Function 2 on its list index 2 (the same code).
    GatewayConfig config{Marked(), Marked()};
    // Code 4 with scene field 0 decodes to scene index 0, which must overwrite the marker, while
    // the same target byte goes through both functions.
    DecodeRegisterBlock(Block(0x04, target, 0x04, target), config);
    QCOMPARE(config.function1, expected);
    expected.modeIndex = 2;
    QCOMPARE(config.function2, expected);
}

void TestRegisterCodec::modeByteDecoding_data() {
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("mode1");  // Function 1 index (= code), -1 for none
    QTest::addColumn<int>("scene");  // scene index after decoding, Untouched when kept
    QTest::addColumn<int>("mode2");  // Function 2 index (= code - 2), -1 for none
    QTest::newRow("0x07 code 7") << 0x07 << -1 << Untouched << -1;
    QTest::newRow("0x0A bit 3 ignored") << 0x0A << 2 << Untouched << 0;
    QTest::newRow("0x32 scene field of code 2 ignored") << 0x32 << 2 << Untouched << 0;
    // The jump index is the field minus one, so field 0 becomes -1, the value for no scene, and is
    // still written over the marker.
    QTest::newRow("0x05 jump with field 0") << 0x05 << 5 << -1 << 3;
    QTest::newRow("0xF4 go to scene 15") << 0xF4 << 4 << 15 << 2;
    QTest::newRow("0xF5 jump to 15") << 0xF5 << 5 << 14 << 3;
    // Function 2's list starts at code 2, so codes 0 and 1 have no index there although Function 1
    // accepts them.
    QTest::newRow("0x00 code 0, none in Function 2") << 0x00 << 0 << Untouched << -1;
    QTest::newRow("0x01 code 1, none in Function 2") << 0x01 << 1 << Untouched << -1;
}

void TestRegisterCodec::modeByteDecoding() {
    QFETCH(int, byte);
    QFETCH(int, mode1);
    QFETCH(int, scene);
    QFETCH(int, mode2);
    const auto mode = static_cast<std::uint8_t>(byte);
    GatewayConfig config{Marked(), Marked()};
    DecodeRegisterBlock(Block(mode, 0xFF, mode, 0xFF), config);
    QCOMPARE(config.function1.modeIndex, mode1);
    QCOMPARE(config.function1.sceneIndex, scene);
    QCOMPARE(config.function2.modeIndex, mode2);
    QCOMPARE(config.function2.sceneIndex, scene);
}

void TestRegisterCodec::encodingEdgeCases_data() {
    QTest::addColumn<SwitchSettings>("function1");
    QTest::addColumn<SwitchSettings>("function2");
    QTest::addColumn<RegisterBlock>("block");
    // Index -1 also gives mode byte 0x00, but unlike index 0 it does not blank Function 2: scene 3
    // with code 4 is 0x34, and device 5 is 0x0A.
    QTest::newRow("function 1 without mode still encodes function 2")
        << Settings(-1, -1, All, 0, 0) << Settings(2, 3, Single, 5, 0)
        << Block(0x00, 0xFF, 0x34, 0x0A);
    // Doubling -1 and keeping 8 bits gives 0xFE; the group bit is already set in that value, so
    // both kinds end up with the same byte.
    QTest::newRow("device -1 and group -1 give 0xFE")
        << Settings(2, -1, Single, -1, 0) << Settings(0, -1, Group, 0, -1)
        << Block(0x02, 0xFE, 0x02, 0xFE);
    QTest::newRow("kind -1 and kind 7 give 0x00")
        << Settings(2, -1, -1, 5, 5) << Settings(0, -1, 7, 5, 5) << Block(0x02, 0x00, 0x02, 0x00);
    // Go to keeps the low four bits of -1, which are 15. Jump adds one first and gets 0.
    QTest::newRow("scene -1: field 15 under go to, 0 under jump")
        << Settings(4, -1, All, 0, 0) << Settings(3, -1, All, 0, 0)
        << Block(0xF4, 0xFF, 0x05, 0xFF);
    // The lists differ in length: 7 is the first index past Function 1's modes, 5 the first past
    // Function 2's. Scene 3 is dropped along with the mode.
    QTest::newRow("mode index beyond the list gives code 0")
        << Settings(7, 3, All, 0, 0) << Settings(5, 3, All, 0, 0) << Block(0x00, 0xFF, 0x00, 0xFF);
    // INT_MAX leaves 15 in the scene field and 0xFE as a doubled group, while INT_MIN doubled
    // leaves 0. INT_MIN as a mode index gives code 0, so its scene is not encoded.
    QTest::newRow("extreme ints wrap in 8 bits")
        << Settings(4, INT_MAX, Single, INT_MIN, 0) << Settings(INT_MIN, INT_MAX, Group, 0, INT_MAX)
        << Block(0xF4, 0x00, 0x00, 0xFE);
}

void TestRegisterCodec::encodingEdgeCases() {
    QFETCH(SwitchSettings, function1);
    QFETCH(SwitchSettings, function2);
    QFETCH(RegisterBlock, block);
    QCOMPARE(EncodeRegisterBlock(GatewayConfig{function1, function2}), block);
}

void TestRegisterCodec::oneButtonFunction1RoundTrips() {
    // Scene ranges: GO to scene 0..15, JUMP 0..14; other modes carry no scene (kept as -1).
    auto sceneRange = [](int code) {
        if (code == 4)
            return 15;
        if (code == 5)
            return 14;
        return -1;
    };
    auto targets = [](auto&& visit) {
        visit(All, 0, 0);
        for (int device = 0; device < 64; ++device)
            visit(Single, device, 0);
        for (int group = 0; group < 16; ++group)
            visit(Group, 0, group);
    };
    int checked = 0;
    // Starts at 2 because codes 0 and 1 blank Function 2, which could not round trip.
    for (int code1 = 2; code1 < ModeCodeCount; ++code1) {
        // For a mode without scenes both bounds are -1, so the body runs once with -1.
        for (int scene1 = sceneRange(code1) < 0 ? -1 : 0; scene1 <= sceneRange(code1); ++scene1) {
            for (int code2 = 2; code2 < ModeCodeCount; ++code2) {
                for (int scene2 = sceneRange(code2) < 0 ? -1 : 0; scene2 <= sceneRange(code2);
                     ++scene2) {
                    targets([&](int kind2, int device2, int group2) {
                        const GatewayConfig config{
                            Settings(code1, scene1, Single, 9, 0),
                            Settings(code2 - 2, scene2, kind2, device2, group2)};
                        // Fields that decoding leaves alone must already equal those in config:
                        // scene -1, and 0 for the device or group that the kind does not use.
                        GatewayConfig decoded{Settings(0, -1, All, 0, 0),
                                              Settings(0, -1, All, 0, 0)};
                        DecodeRegisterBlock(EncodeRegisterBlock(config), decoded);
                        if (decoded != config) {
                            QFAIL(qPrintable(QStringLiteral("code1 %1 scene1 %2 code2 %3 scene2 %4 "
                                                            "kind2 %5 device2 %6 group2 %7")
                                                 .arg(code1)
                                                 .arg(scene1)
                                                 .arg(code2)
                                                 .arg(scene2)
                                                 .arg(kind2)
                                                 .arg(device2)
                                                 .arg(group2)));
                        }
                        // A mismatch leaves the lambda before this point, so the total checked at
                        // the end falls short as well.
                        ++checked;
                    });
                }
            }
        }
    }
    // Function 1 targets are covered by the same arithmetic; vary them over Function 1 too.
    targets([&](int kind1, int device1, int group1) {
        const GatewayConfig config{Settings(3, -1, kind1, device1, group1),
                                   Settings(1, -1, All, 0, 0)};
        GatewayConfig decoded{Settings(0, -1, All, 0, 0), Settings(0, -1, All, 0, 0)};
        DecodeRegisterBlock(EncodeRegisterBlock(config), decoded);
        QCOMPARE(decoded, config);
        ++checked;
    });
    // Codes 2, 3 and 6 give one scene value each, GO 16 and JUMP 15, so 34 per function. Targets
    // number 1 + 64 + 16 = 81. The exact total of 93717 shows that no loop ran short.
    QCOMPARE(checked, (3 + 16 + 15) * (3 + 16 + 15) * 81 + 81);
}

void TestRegisterCodec::twoButtonFunction1ZeroesFunction2() {
    for (int mode1 : {0, 1}) {
        for (int mode2 = -1; mode2 <= 5; ++mode2) {
            for (int kind2 : {-1, All, Single, Group}) {
                // Function 1's scene 3 must not reach the mode byte either. Function 2 runs from
                // one below its list to one past it, since even a valid choice such as index 0 on
                // all must come out as zeros, not 0x02 0xFF.
                const auto block = EncodeRegisterBlock(
                    {Settings(mode1, 3, All, 0, 0), Settings(mode2, 3, kind2, 7, 7)});
                QCOMPARE(block, Block(static_cast<std::uint8_t>(mode1), 0xFF, 0x00, 0x00));
            }
        }
    }
}

void TestRegisterCodec::modeTables() {
    // ModeNames is indexed by mode code, as Function 1 is, so a Function 2 index needs 2 added
    // before a lookup. Language 1 selects the German text.
    QCOMPARE(ModeNames[0](0), std::string_view("DIMMING 2-Button-Operation"));
    QCOMPARE(ModeNames[6](1), std::string_view("TOTMANN 1-Tast-Bedienung"));
    QCOMPARE(ScenePrefixGoTo(1), std::string_view("Gehe zu"));
    QCOMPARE(ScenePrefixRange(1), std::string_view("Von 0 bis"));
    // Any language other than 1 reads English.
    for (int language : {0, 2, -1, 1031}) {
        QCOMPARE(ScenePrefixGoTo(language), std::string_view("Go to"));
        QCOMPARE(ScenePrefixRange(language), std::string_view("From 0 to"));
        QCOMPARE(ModeNames[4](language), std::string_view("GO to scene"));
    }
}

QTEST_APPLESS_MAIN(TestRegisterCodec)
#include "test_register_codec.moc"

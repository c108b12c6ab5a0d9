#pragma once

#include <QList>
#include <QtTest>

#include "link/transactions.h"

// The scans of a connection over a range, for every driver's test to hold its bus to: the devices
// on the bus, the range, the gateway found (0 for none) and the first and last address probed.
inline void AddScanRangeRows() {
    QTest::addColumn<QList<int>>("devices");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("gateway");
    QTest::addColumn<QList<int>>("probed");

    const tmv14::ScanRange all;
    QTest::newRow("regular addresses pass over a device at 0x03")
        << QList<int>{0x03, 0x10} << tmv14::RegularAddresses.first << tmv14::RegularAddresses.last
        << 0x10 << QList<int>{0x08, 0x10};
    QTest::newRow("every address, the USB adapter's default, finds 0x03 first")
        << QList<int>{0x03, 0x10} << all.first << all.last << 0x03 << QList<int>{0x01, 0x03};
    QTest::newRow("regular addresses end before 0x78")
        << QList<int>{0x78} << tmv14::RegularAddresses.first << tmv14::RegularAddresses.last << 0
        << QList<int>{0x08, 0x77};
    QTest::newRow("a named address past a lower device")
        << QList<int>{0x10, 0x50} << 0x50 << 0x50 << 0x50 << QList<int>{0x50, 0x50};
    QTest::newRow("a named address that is silent")
        << QList<int>{0x10} << 0x50 << 0x50 << 0 << QList<int>{0x50, 0x50};
}

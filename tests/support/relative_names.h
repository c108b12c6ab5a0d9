#pragma once

#include <QString>
#include <QtTest>

// File names as a user types them, relative to the working folder, for every front end that
// reads or saves a .cfg: the working folder below a fresh folder that holds sub/, the name, and
// where the file must land.
inline void AddRelativeNameRows() {
    QTest::addColumn<QString>("workingFolder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("saved");
    QTest::newRow("bare name") << ""
                               << "office.cfg"
                               << "office.cfg";
    QTest::newRow("dot slash") << ""
                               << "./office.cfg"
                               << "office.cfg";
    QTest::newRow("relative path") << ""
                                   << "sub/office.cfg"
                                   << "sub/office.cfg";
    QTest::newRow("parent folder") << "sub"
                                   << "../office.cfg"
                                   << "office.cfg";
    QTest::newRow("blanks") << "sub"
                            << "my office.cfg"
                            << "sub/my office.cfg";
    QTest::newRow("leading dash") << ""
                                  << "-office.cfg"
                                  << "-office.cfg";
}

#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <optional>

namespace tmv14 {

// The string table of one language module: a Qt message catalogue (.qm) built with
// `lrelease -idbased`, whose messages are keyed by the decimal string id. Read by the program's
// own bounds-checked reader, so a damaged file is refused as a whole and never read past its end.
class LanguageModule {
public:
    // Reads a catalogue. Empty when any block or record does not fit inside `bytes` or is not
    // one this reader knows.
    static std::optional<LanguageModule> Parse(QByteArrayView bytes);

    // The text of string `id`; empty when the module has none or an empty one.
    QString Text(unsigned id) const { return texts_.value(id); }

private:
    QHash<unsigned, QString> texts_;
};

}  // namespace tmv14

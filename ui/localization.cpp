#include "ui/localization.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <utility>

namespace tmv14 {
namespace {

QString& ProgramDirectoryOverride() {
    static QString directory;
    return directory;
}

QString LookUp(const QTranslator& strings, unsigned id) {
    return strings.translate(nullptr, QByteArray::number(id));
}

// The program's own English table, compiled in from the same source as "english.dll".
const QTranslator& BuiltinStrings() {
    static QTranslator strings;
    [[maybe_unused]] static const bool loaded =
        strings.load(QStringLiteral(":/strings/english.dll"));
    return strings;
}

}  // namespace

QString LoadLangString(unsigned id, QString moduleName) {
    QString result;
    bool fromModule = false;
    if (!moduleName.isEmpty()) {
        // Only the file in the program's own directory is ever opened; no search path.
        QFile module(GetProgramDirectory() + QLatin1Char('/') + moduleName);
        if (QFileInfo(module).isFile() && module.open(QIODevice::ReadOnly)) {
            const QByteArray data = module.readAll();
            QTranslator strings;
            if (strings.load(reinterpret_cast<const uchar*>(data.constData()), data.size())) {
                result = LookUp(strings, id);
                fromModule = true;
            }
        }
    }
    if (!fromModule) {
        result = LookUp(BuiltinStrings(), id);
    }
    return result.isEmpty() ? QStringLiteral("???") : result;
}

void LoadToolkitTranslations() {
    auto* translator = new QTranslator(qApp);
    if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

QString GetProgramDirectory() {
    if (!ProgramDirectoryOverride().isEmpty()) {
        return ProgramDirectoryOverride();
    }
    const QString path = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash > 0 ? path.left(slash) : QString();
}

void SetProgramDirectoryForTesting(const QString& directory) {
    ProgramDirectoryOverride() = directory;
}

std::uint16_t LanguageIdentifier(const QLocale& locale) {
    struct Entry {
        QLocale::Language language;
        QLocale::Territory territory;  // AnyTerritory: the language's default sub-language
        std::uint16_t identifier;
    };
    static constexpr Entry Table[] = {
        {QLocale::German, QLocale::Germany, 0x0407},
        {QLocale::German, QLocale::Switzerland, 0x0807},
        {QLocale::German, QLocale::Austria, 0x0C07},
        {QLocale::German, QLocale::Luxembourg, 0x1007},
        {QLocale::German, QLocale::Liechtenstein, 0x1407},
        {QLocale::English, QLocale::UnitedStates, 0x0409},
        {QLocale::English, QLocale::UnitedKingdom, 0x0809},
        {QLocale::English, QLocale::Australia, 0x0C09},
        {QLocale::English, QLocale::Canada, 0x1009},
        {QLocale::English, QLocale::AnyTerritory, 0x0409},
        {QLocale::French, QLocale::AnyTerritory, 0x040C},
        {QLocale::Italian, QLocale::AnyTerritory, 0x0410},
        {QLocale::Spanish, QLocale::AnyTerritory, 0x0C0A},
        {QLocale::Dutch, QLocale::AnyTerritory, 0x0413},
        {QLocale::Polish, QLocale::AnyTerritory, 0x0415},
        {QLocale::Czech, QLocale::AnyTerritory, 0x0405},
        {QLocale::Danish, QLocale::AnyTerritory, 0x0406},
        {QLocale::Swedish, QLocale::AnyTerritory, 0x041D},
    };
    for (const Entry& entry : Table) {
        if (entry.language == locale.language() &&
            (entry.territory == locale.territory() || entry.territory == QLocale::AnyTerritory)) {
            return entry.identifier;
        }
    }
    return 0;
}

std::uint16_t GetUserDefaultUILanguage() {
    return LanguageIdentifier(QLocale());
}

}  // namespace tmv14

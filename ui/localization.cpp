#include "ui/localization.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <optional>

#include "ui/language_module.h"

namespace tmv14 {
namespace {

QString& ProgramDirectoryOverride() {
    static QString directory;
    return directory;
}

std::optional<LanguageModule> ReadModuleFile(const QString& path) {
    QFile file(path);
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return LanguageModule::Parse(file.readAll());
}

// The program's own English table, compiled in from the same source as "english.dll".
const LanguageModule& BuiltinStrings() {
    static const LanguageModule strings =
        ReadModuleFile(QStringLiteral(":/strings/english.dll")).value_or(LanguageModule());
    return strings;
}

// The module read last, and the full path it was read from.
struct ReadModule {
    QString path;
    std::optional<LanguageModule> module;
};

std::optional<ReadModule>& LastRead() {
    static std::optional<ReadModule> last;
    return last;
}

QString ModulePath(const QString& moduleName) {
    return GetProgramDirectory() + QLatin1Char('/') + moduleName;
}

}  // namespace

void ReadLanguageModule(const QString& moduleName) {
    // Only the file in the program's own directory is ever opened; no search path.
    const QString path = ModulePath(moduleName);
    LastRead() = ReadModule{path, ReadModuleFile(path)};
}

QString LoadLangString(unsigned id, QString moduleName) {
    const LanguageModule* strings = &BuiltinStrings();
    if (!moduleName.isEmpty()) {
        if (!LastRead() || LastRead()->path != ModulePath(moduleName)) {
            ReadLanguageModule(moduleName);
        }
        if (LastRead()->module) {
            strings = &*LastRead()->module;
        }
    }
    const QString result = strings->Text(id);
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

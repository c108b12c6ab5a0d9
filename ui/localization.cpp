/*
 * Looks up the program's texts by number and installs Qt's own translations. Texts come from the
 * language module read last, kept as a single entry under its full path, or from the compiled-in
 * English table when no module is named or the named one could not be read. Qt's catalogue is
 * separate state: reading a module does not change it.
 */
#include "ui/localization.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>
#include <optional>

#include "model/language.h"
#include "ui/language_module.h"

namespace tmv14 {
namespace {

QString& ProgramDirectoryOverride() {
    static QString directory;
    return directory;
}

std::optional<LanguageModule> ReadModuleFile(const QString& path) {
    QFile file(path);
    // Refuses directories and special files such as named pipes, whose opening could block.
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
    // Empty after a failed read; keeping that result stops each lookup from trying the file again.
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
    // Replaces the entry even when the path is the same, so an explicit call picks up a changed
    // file.
    LastRead() = ReadModule{path, ReadModuleFile(path)};
}

QString LoadLangString(unsigned id, QString moduleName) {
    const LanguageModule* strings = &BuiltinStrings();
    if (!moduleName.isEmpty()) {
        // Comparing full paths also notices a changed program directory. After this step
        // LastRead() holds an entry, though perhaps one without a module.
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

namespace {

// Replaces Qt's own catalogue with the one for `locale`; none (Qt's English) where none is
// installed.
void InstallToolkitCatalogue(const QLocale& locale) {
    // The translator has no parent, so this pointer owns it until the next call replaces it.
    static QTranslator* installed = nullptr;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    auto translator = std::make_unique<QTranslator>();
    // For German this finds a file such as qtbase_de.qm. When loading fails, the unique_ptr frees
    // the translator and nothing is installed.
    if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        installed = translator.release();
        QCoreApplication::installTranslator(installed);
    }
}

}  // namespace

void LoadToolkitTranslations() {
    InstallToolkitCatalogue(QLocale());
}

void UseToolkitLanguage(int language) {
    InstallToolkitCatalogue(
        QLocale(language == LanguageGerman ? QLocale::German : QLocale::English));
}

QString GetProgramDirectory() {
    if (!ProgramDirectoryOverride().isEmpty()) {
        return ProgramDirectoryOverride();
    }
    // Linux links this path to the running executable, whatever the working directory.
    // "/opt/tool/app" gives "/opt/tool"; "/app" gives an empty text.
    const QString path = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash > 0 ? path.left(slash) : QString();
}

void SetProgramDirectoryForTesting(const QString& directory) {
    ProgramDirectoryOverride() = directory;
}

}  // namespace tmv14

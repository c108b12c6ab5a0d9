#pragma once

#include <QString>
#include <string_view>

namespace tmv14 {

// The file names of the language modules, in the program's directory.
inline constexpr char EnglishModule[] = "english.dll";
inline constexpr char GermanModule[] = "german.dll";

// UTF-8 text as a QString.
inline QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Reads the language module `moduleName` from the program's directory, by its full path only;
// the lookups that follow use what was read. A file that is absent, unreadable or damaged in
// any way counts as missing.
void ReadLanguageModule(const QString& moduleName);

// The text of string `id` from the language module `moduleName` as last read (read first when
// another module was read last). Without a module name, or when the module is missing, the
// program's own English table answers. Never empty: "???" when the id has no text.
QString LoadLangString(unsigned id, QString moduleName);

// The directory of the running executable, without a trailing slash; empty when the path has no
// slash after its first character.
QString GetProgramDirectory();

// Tests: makes GetProgramDirectory() return `directory`; an empty text restores the real one.
void SetProgramDirectoryForTesting(const QString& directory);

// Installs Qt's own catalogue (standard buttons, file dialogs) for the user's locale, so that
// Qt's texts follow the desktop's language; English stays where none is installed. Call once,
// after the QApplication exists.
void LoadToolkitTranslations();

// Replaces Qt's own catalogue with the one of the language chosen in the program (LanguageGerman
// or LanguageEnglish), so that Qt's dialogs speak it too.
void UseToolkitLanguage(int language);

}  // namespace tmv14

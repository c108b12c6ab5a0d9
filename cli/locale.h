#pragma once

namespace tmv14::cli {

// LanguageGerman or LanguageEnglish: the language the dialog starts in for the locale that
// names messages (LC_ALL, else LC_MESSAGES, else LANG).
int LanguageFromEnvironment();

}  // namespace tmv14::cli

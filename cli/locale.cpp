/*
 * Picks the start language from the first locale variable that is set and not empty, else English.
 */
#include "cli/locale.h"

#include <cstdlib>

#include "model/language.h"

namespace tmv14::cli {

int LanguageFromEnvironment() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            return StartLanguage(value);
        }
    }
    return LanguageEnglish;
}

}  // namespace tmv14::cli

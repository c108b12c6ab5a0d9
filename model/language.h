#pragma once

#include <string_view>

namespace tmv14 {

// The interface languages as the dialog's language state numbers them.
inline constexpr int LanguageEnglish = 0;
inline constexpr int LanguageGerman = 1;

// The language the dialog starts in for a POSIX locale name such as "de_DE.UTF-8", "de" or
// "de_AT@euro": German only for German as used in Germany, English for every other locale.
constexpr int StartLanguage(std::string_view locale) {
    locale = locale.substr(0, locale.find_first_of(".@"));
    return locale == "de" || locale == "de_DE" ? LanguageGerman : LanguageEnglish;
}

// A text in both interface languages; every language other than German reads English.
struct LanguageTexts {
    std::string_view english;
    std::string_view german;

    constexpr std::string_view operator()(int language) const {
        return language == LanguageGerman ? german : english;
    }
};

}  // namespace tmv14

#pragma once
// Qt's own texts (the open and save dialogs, the edit boxes' context menus,
// the standard buttons) in the users' language.
#include <QLocale>

#include <optional>

class QTranslator;

namespace ledra::app {

// The language whose translations the window loads for a system locale:
// Portuguese as the system has it (Portugal's where asked for, else
// Brazil's), and Brazil's too when no language is set (the C locale), since
// Portuguese is the users' language. Nothing for any other language.
std::optional<QLocale> idiomaDasTraducoes(const QLocale& sistema);

// Installs Qt's translations for that language into the application, from
// Qt's translations folder or from "translations" next to the executable
// (the Windows release folder). Answers the installed translator (owned by
// the application), or null when none applies or none is found.
QTranslator* instalaTraducoes(const QLocale& sistema = QLocale::system());

} // namespace ledra::app

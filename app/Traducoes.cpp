/*
 * Picks the locale whose Qt texts suit the system's and installs the first catalogue found for it.
 * The application object must exist first: it owns the translator, and its folder is one of the
 * two searched.
 */
#include "app/Traducoes.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace ledra::app {

std::optional<QLocale> idiomaDasTraducoes(const QLocale& sistema) {
    if (sistema.language() == QLocale::C || sistema.language() == QLocale::AnyLanguage)
        return QLocale(QLocale::Portuguese, QLocale::Brazil);
    if (sistema.language() != QLocale::Portuguese) return std::nullopt;
    if (sistema.territory() == QLocale::Portugal) return QLocale(QLocale::Portuguese, QLocale::Portugal);
    // Portuguese of any other territory, Angola's for example, gets Brazil's texts.
    return QLocale(QLocale::Portuguese, QLocale::Brazil);
}

QTranslator* instalaTraducoes(const QLocale& sistema) {
    const auto idioma = idiomaDasTraducoes(sistema);
    if (!idioma || !QCoreApplication::instance()) return nullptr;
    const QStringList pastas{QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                             QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))};
    auto* tradutor = new QTranslator(QCoreApplication::instance());
    // Order matters: the first catalogue that loads ends the search, so Qt's own folder wins over
    // the one beside the executable.
    for (const QString& pasta : pastas) {
        // "qt" is the catalogue that brings the base module's texts with it.
        if (tradutor->load(*idioma, QStringLiteral("qt"), QStringLiteral("_"), pasta)
            || tradutor->load(*idioma, QStringLiteral("qtbase"), QStringLiteral("_"), pasta)) {
            QCoreApplication::installTranslator(tradutor);
            return tradutor;
        }
    }
    // Not installed, it would otherwise linger as the application's child until exit.
    delete tradutor;
    return nullptr;
}

} // namespace ledra::app

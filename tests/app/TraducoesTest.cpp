// Qt's own texts in Portuguese: which language is loaded for which system
// locale, and that the dialogs' and buttons' texts really change.
#include "app/Traducoes.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

TEST(Traducoes, PortugueseForPortugueseSystemsAndForNoLanguageAtAll) {
    using ledra::app::idiomaDasTraducoes;
    struct Caso {
        const char* sistema;
        const char* esperado;  // nullptr: nothing loaded
    };
    // A Portuguese locale without a case of its own, such as pt_AO, falls back to pt_BR, while
    // pt_PT keeps its variant; "C" names no language and also gets pt_BR.
    for (const Caso& c : {Caso{"pt_BR", "pt_BR"}, Caso{"pt_PT", "pt_PT"}, Caso{"pt_AO", "pt_BR"}, Caso{"C", "pt_BR"},
                          Caso{"en_US", nullptr}, Caso{"de_DE", nullptr}}) {
        SCOPED_TRACE(c.sistema);
        const auto idioma = idiomaDasTraducoes(QLocale(QString::fromLatin1(c.sistema)));
        if (!c.esperado) {
            EXPECT_FALSE(idioma.has_value());
        } else {
            // Leaves the test here if the optional is empty, since the next line dereferences it;
            // the remaining locales are then not tried.
            ASSERT_TRUE(idioma.has_value());
            EXPECT_EQ(idioma->name().toStdString(), c.esperado);
        }
    }
}

TEST(Traducoes, TheStandardButtonsAndTheFileDialogSpeakPortuguese) {
    // Has to precede the QApplication, which picks its platform plugin on construction; a platform
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication holds on to argc and argv by reference, so they must outlive it.
    static int argc = 1;
    static char nome[] = "qvd_translation_tests";
    static char* argv[] = {nome, nullptr};
    QApplication app(argc, argv);

    EXPECT_EQ(ledra::app::instalaTraducoes(QLocale(QStringLiteral("en_US"))), nullptr);
    QTranslator* t = ledra::app::instalaTraducoes(QLocale(QStringLiteral("pt_BR")));
    ASSERT_NE(t, nullptr) << "Qt's Portuguese translations are installed by scripts/setup.sh";
    // Created after the translator is installed, so its buttons take their texts in Portuguese.
    QDialogButtonBox botoes(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(botoes.button(QDialogButtonBox::Cancel)->text().toStdString(), "Cancelar");
    // Looked up by context and exact source text, ampersand included, which spares opening a
    // dialog.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:").toStdString(), "&Nome do arquivo:");
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Copy").toStdString(), "&Copiar");
    QCoreApplication::removeTranslator(t);
}

} // namespace

// Start-up: the application, its title, the main window and the message loop.
#include "app/Inicio.h"
#include "app/Traducoes.h"
#include "rulebook/Kind.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

// Review aid, not a user option: `qvd --demo-run KIND ACTIVE EXITS [--grab PNG]
// [--grab-dir DIR]` fills the window as a user would, presses "Criticar" and,
// with --grab, saves a picture of the window once the run has ended and
// quits; with --grab-dir, it saves three: "repouso.png" as the window opens,
// "resultado.png" after the run and "minimo.png" at its minimum size.
// KIND is 0..3 (or sobrevivencia, morte, invalidez, renda).
struct Demonstracao {
    int kind = -1;
    QString active, exits, grab, grabDir;
};

int kindOf(const char* text) {
    const ledra::validation::Kind* kind = ledra::validation::kindByName(text);
    return kind ? kind->code : -1;
}

bool leDemonstracao(int argc, char** argv, Demonstracao& d) {
    if (argc < 5 || std::strcmp(argv[1], "--demo-run") != 0) return false;
    d.kind = kindOf(argv[2]);
    d.active = QString::fromLocal8Bit(argv[3]);
    d.exits = QString::fromLocal8Bit(argv[4]);
    for (int i = 5; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--grab") == 0) d.grab = QString::fromLocal8Bit(argv[i + 1]);
        if (std::strcmp(argv[i], "--grab-dir") == 0) d.grabDir = QString::fromLocal8Bit(argv[i + 1]);
    }
    return true;
}

void salva(QWidget& janela, const QString& arquivo) {
    if (!janela.grab().save(arquivo)) std::fprintf(stderr, "qvd: cannot save %s\n", qPrintable(arquivo));
}

void demonstra(ledra::app::TfrmInicio& janela, const Demonstracao& d) {
    if (!d.grabDir.isEmpty()) salva(janela, d.grabDir + QStringLiteral("/repouso.png"));
    janela.findChild<QLineEdit*>(QStringLiteral("edArqRisco"))->setText(d.active);
    janela.findChild<QLineEdit*>(QStringLiteral("edArqSinistro"))->setText(d.exits);
    if (d.kind >= 0) {
        auto* grupo = janela.findChild<QButtonGroup*>(QStringLiteral("grupoTipo"));
        grupo->button(d.kind)->setChecked(true);
    }
    if (!d.grab.isEmpty() || !d.grabDir.isEmpty()) {
        // Nobody is there to close the run's message boxes: note and close them.
        auto* vigia = new QTimer(&janela);
        QObject::connect(vigia, &QTimer::timeout, &janela, [] {
            if (auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                std::fprintf(stderr, "qvd: message box: %s\n", qPrintable(caixa->text()));
                caixa->accept();
            }
        });
        vigia->start(100);
        QObject::connect(&janela, &ledra::app::TfrmInicio::criticaTerminada, &janela, [&janela, d] {
            // Let the last lines paint before the picture is taken.
            QTimer::singleShot(300, &janela, [&janela, d] {
                if (!d.grab.isEmpty()) salva(janela, d.grab);
                if (d.grabDir.isEmpty()) {
                    QCoreApplication::quit();
                    return;
                }
                salva(janela, d.grabDir + QStringLiteral("/resultado.png"));
                janela.resize(janela.minimumSize());
                QTimer::singleShot(300, &janela, [&janela, d] {
                    salva(janela, d.grabDir + QStringLiteral("/minimo.png"));
                    QCoreApplication::quit();
                });
            });
        });
    }
    janela.findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ledra::app::configuraAplicacao();
    ledra::app::instalaTraducoes();

    ledra::app::TfrmInicio janela;
    janela.show();

    Demonstracao d;
    if (leDemonstracao(argc, argv, d))
        QTimer::singleShot(200, &janela, [&janela, d] { demonstra(janela, d); });

    return app.exec();
}

// Start-up: the application, its title, the main window and the message loop.
#include "app/Inicio.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

// Review aid, not a user option: `qvd --demo-run KIND ACTIVE EXITS [--grab PNG]`
// fills the window as a user would, presses "Criticar" and, with --grab,
// saves a picture of the window once the run has ended and quits.
// KIND is 0..3 (or sobrevivencia, morte, invalidez, renda).
struct Demonstracao {
    int kind = -1;
    QString active, exits, grab;
};

int kindOf(const char* text) {
    const char* names[] = {"sobrevivencia", "morte", "invalidez", "renda"};
    for (int i = 0; i < 4; ++i)
        if (std::strcmp(text, names[i]) == 0) return i;
    if (std::strlen(text) == 1 && text[0] >= '0' && text[0] <= '3') return text[0] - '0';
    return -1;
}

bool leDemonstracao(int argc, char** argv, Demonstracao& d) {
    if (argc < 5 || std::strcmp(argv[1], "--demo-run") != 0) return false;
    d.kind = kindOf(argv[2]);
    d.active = QString::fromLocal8Bit(argv[3]);
    d.exits = QString::fromLocal8Bit(argv[4]);
    if (argc >= 7 && std::strcmp(argv[5], "--grab") == 0) d.grab = QString::fromLocal8Bit(argv[6]);
    return true;
}

void demonstra(ledra::app::TfrmInicio& janela, const Demonstracao& d) {
    janela.findChild<QLineEdit*>(QStringLiteral("edArqRisco"))->setText(d.active);
    janela.findChild<QLineEdit*>(QStringLiteral("edArqSinistro"))->setText(d.exits);
    if (d.kind >= 0) {
        auto* grupo = janela.findChild<QButtonGroup*>(QStringLiteral("grupoTipo"));
        grupo->button(d.kind)->setChecked(true);
    }
    if (!d.grab.isEmpty()) {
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
                if (!janela.grab().save(d.grab)) std::fprintf(stderr, "qvd: cannot save %s\n", qPrintable(d.grab));
                QCoreApplication::quit();
            });
        });
    }
    janela.findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ledra::app::configuraAplicacao();

    ledra::app::TfrmInicio janela;
    janela.show();

    Demonstracao d;
    if (leDemonstracao(argc, argv, d))
        QTimer::singleShot(200, &janela, [&janela, d] { demonstra(janela, d); });

    return app.exec();
}

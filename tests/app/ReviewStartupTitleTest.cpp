// Start-up names the application "Ledra QVD" for its message boxes without
// making the desktop add that name to the main window's caption, which reads
// "NORAX - Quovadel - 2017" alone. Checked in a fresh process: the other
// tests of this program share one application object set up their own way.
#include "app/Inicio.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Qt appends an explicitly set display name to every window caption; a name
// that is only the application's own is not appended, and the display name
// then follows the application name.
[[noreturn]] void startUpAndProbe() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "qvd";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    ledra::app::configuraAplicacao();
    bool ok = QGuiApplication::applicationDisplayName() == QStringLiteral("Ledra QVD");
    ok = ok && !QApplication::windowIcon().isNull();
    QCoreApplication::setApplicationName(QStringLiteral("probe"));
    ok = ok && QGuiApplication::applicationDisplayName() == QStringLiteral("probe");
    std::_Exit(ok ? 0 : 1);
}

TEST(ReviewStartupTitle, TheApplicationsNameTitlesTheBoxesButStaysOutOfTheCaption) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startUpAndProbe(), ::testing::ExitedWithCode(0), "");
}

} // namespace

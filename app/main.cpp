#include "core/AppFolders.h"
#include "core/MessageBoxes.h"
#include "shell/TfrmMain.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Korvels"));
    QApplication::setApplicationName(QStringLiteral("Ohmix - Kilowise"));
    QApplication::setApplicationVersion(StartUp::VersionText());
    QApplication::setDesktopFileName(QStringLiteral("ohmix"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/ohmix.png")));
    InstallMessageBoxHandlers();

    const AppFolders folders =
        AppFolders::ForThisProgram(AppFolders::ResolveApplicationFolder(app.arguments()));
    auto* frmMain = new TfrmMain(folders);
    frmMain->setAttribute(Qt::WA_DeleteOnClose); // closing the main window ends the program
    frmMain->show();
    return app.exec();
}

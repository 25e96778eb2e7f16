// cmake --install into a temporary prefix lays out the programs and their shared files under the
// standard folders; the installed ohmix-cli starts, and the installed program finds its help in
// the install's data folder and keeps its data in the data home.
#include "core/Version.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

namespace {

struct ProcessRun {
    int code = -1;
    QString out;
    QString err;
};

ProcessRun run(const QString& program, const QStringList& args,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(program, args);
    if (!p.waitForFinished(100000))
        p.kill();
    return ProcessRun{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                      QString::fromUtf8(p.readAllStandardOutput()),
                      QString::fromUtf8(p.readAllStandardError())};
}

QSet<QString> filesBelow(const QString& folder) {
    QSet<QString> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    return files;
}

QString textOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A line "Name: value" of ohmix-cli folders.
QString shown(const QString& out, const QString& name) {
    for (const QString& line : out.split(QLatin1Char('\n')))
        if (line.startsWith(name + QStringLiteral(": ")))
            return line.mid(name.size() + 2);
    return QString();
}

TEST(Install, ProgramsAndSharedFilesGoUnderTheStandardFoldersAndTheProgramFindsItsHelp) {
    // A blank in the prefix, as in any folder a person may choose.
    const QString prefix = TestHome::root() + QStringLiteral("/installed prefix");
    const ProcessRun install = run(
        QStringLiteral(OHMIX_CMAKE_COMMAND),
        {QStringLiteral("--install"), QStringLiteral(OHMIX_BUILD_DIR), QStringLiteral("--prefix"), prefix});
    ASSERT_EQ(install.code, 0) << install.out.toStdString() << install.err.toStdString();

    QSet<QString> expected{
        QStringLiteral("bin/ohmix"),
        QStringLiteral("bin/ohmix-cli"),
        QStringLiteral("share/applications/ohmix.desktop"),
        QStringLiteral("share/icons/hicolor/scalable/apps/ohmix.svg"),
        QStringLiteral("share/icons/hicolor/256x256/apps/ohmix.png"),
        QStringLiteral("share/ohmix/schema/MeterReadings.v1.sql"),
        QStringLiteral("share/ohmix/schema/MeterReadings.v2.sql"),
        QStringLiteral("share/ohmix/schema/SolarExposure.v1.sql"),
        QStringLiteral("share/ohmix/sample/MeterReading.sample.data.sql"),
        QStringLiteral("share/ohmix/printing/ohmix.rtf"),
        QStringLiteral("share/ohmix/printing/ohmixsolar.rtf"),
    };
    const QStringList pages = QDir(QStringLiteral(OHMIX_HELP_SOURCE)).entryList(QDir::Files);
    ASSERT_TRUE(pages.contains(QStringLiteral("index.htm")));
    for (const QString& page : pages)
        expected << QStringLiteral("share/ohmix/help/") + page;
    EXPECT_EQ(filesBelow(prefix), expected)
        << "the install holds these files and nothing else (no tests, no benchmarks)";
    // The report templates are the program's own.
    for (const char* name : {"ohmix.rtf", "ohmixsolar.rtf"})
        EXPECT_EQ(textOf(prefix + QStringLiteral("/share/ohmix/printing/") + QLatin1String(name)),
                  textOf(QStringLiteral(OHMIX_HELP_SOURCE "/../printing/") + QLatin1String(name)))
            << name;

    for (const char* program : {"bin/ohmix", "bin/ohmix-cli"})
        EXPECT_TRUE(QFileInfo(prefix + QLatin1Char('/') + QLatin1String(program)).isExecutable()) << program;
    const QString desktop = textOf(prefix + QStringLiteral("/share/applications/ohmix.desktop"));
    for (const char* line : {"[Desktop Entry]", "Type=Application", "Name=Ohmix", "Exec=ohmix", "Icon=ohmix"})
        EXPECT_TRUE(desktop.split(QLatin1Char('\n')).contains(QLatin1String(line))) << line;
    EXPECT_EQ(QImage(prefix + QStringLiteral("/share/icons/hicolor/256x256/apps/ohmix.png")).size(),
              QSize(256, 256));
    EXPECT_TRUE(textOf(prefix + QStringLiteral("/share/icons/hicolor/scalable/apps/ohmix.svg"))
                    .contains(QLatin1String("<svg")));

    // The installed program starts and says its version.
    const QString cliProgram = prefix + QStringLiteral("/bin/ohmix-cli");
    const ProcessRun version = run(cliProgram, {QStringLiteral("--version")});
    EXPECT_EQ(version.code, 0) << version.err.toStdString();
    EXPECT_EQ(version.out, QStringLiteral("ohmix-cli (Kilowise) %1\n").arg(Version::Text()));

    // Its help folder is the install's, not the build tree's, and holds the index page the Help
    // menu opens; its data goes to the data home, not beside the installed program.
    const QString home = TestHome::root() + QStringLiteral("/installed-home");
    const ProcessRun folders = run(cliProgram, {QStringLiteral("folders"), QStringLiteral("--home"), home});
    ASSERT_EQ(folders.code, 0) << folders.err.toStdString();
    const QString help = shown(folders.out, QStringLiteral("Help folder"));
    EXPECT_EQ(help, prefix + QStringLiteral("/share/ohmix/help/")) << folders.out.toStdString();
    EXPECT_TRUE(QFileInfo(help + QStringLiteral("index.htm")).isFile()) << help.toStdString();
    EXPECT_EQ(shown(folders.out, QStringLiteral("Application folder")), home + QLatin1Char('/'));

    QProcessEnvironment noHome = QProcessEnvironment::systemEnvironment();
    noHome.remove(QStringLiteral("OHMIX_HOME"));
    const ProcessRun ownFolders = run(cliProgram, {QStringLiteral("folders")}, noHome);
    ASSERT_EQ(ownFolders.code, 0) << ownFolders.err.toStdString();
    EXPECT_EQ(shown(ownFolders.out, QStringLiteral("Application folder")),
              qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Kilowise/"));
    EXPECT_FALSE(QFileInfo::exists(prefix + QStringLiteral("/bin/database")))
        << "nothing was made beside the program";
}

} // namespace

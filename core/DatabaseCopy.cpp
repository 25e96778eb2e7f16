#include "core/DatabaseCopy.h"

#include "core/Schema.h"
#include "framework/TKorvelODBConnect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace DatabaseCopy {

TResult OpenDatabaseFile(TOdbcSession& session, const QString& file) {
    if (const QString problem = SqlitePathProblem(file); !problem.isEmpty())
        return TResult::Error(problem, kCaption);
    if (!session.open(QStringLiteral("DRIVER=SQLite3 ODBC Driver;Database=%1;NoTXN=0;").arg(file)))
        return TResult::Error(session.lastError(), kCaption);
    return TResult::Done();
}

TResult CopyDatabase(const QString& sourceFile, const QString& targetFile) {
    const auto fail = [](const QString& why) { return TResult::Error(why, kCaption); };
    if (!QFileInfo::exists(sourceFile))
        return fail(QStringLiteral("The database file \"%1\" does not exist.").arg(sourceFile));
    if (QFileInfo::exists(targetFile))
        return fail(QStringLiteral("The file \"%1\" exists already.").arg(targetFile));
    if (!QDir().mkpath(QFileInfo(targetFile).absolutePath()))
        return fail(QStringLiteral("The folder of \"%1\" could not be created.").arg(targetFile));

    // The copy is made under a name no restore offers and takes the target's name only when it is
    // whole: a copy cut short (a full disk, a killed program) never passes for a database. What a
    // killed copy left under that name is removed by the next copy to the same target.
    const QString partial = PartialName(targetFile);
    const auto removePartial = [&partial]() {
        QFile::remove(partial);
        QFile::remove(partial + QStringLiteral("-journal"));
    };
    removePartial();
    TOdbcSession session;
    if (const TResult opened = OpenDatabaseFile(session, sourceFile); opened.failed())
        return fail(
            QStringLiteral("The database \"%1\" could not be opened: %2").arg(sourceFile, opened.text));
    if (!session.exec(QStringLiteral("VACUUM INTO ?"), {partial})) {
        const QString copyError = session.lastError();
        session.close();
        removePartial();
        return fail(QStringLiteral("The database \"%1\" could not be copied to \"%2\": %3")
                        .arg(sourceFile, targetFile, copyError));
    }
    session.close();
    if (!QFile::rename(partial, targetFile)) {
        removePartial();
        return fail(QStringLiteral("The copy of \"%1\" could not be given the name \"%2\".")
                        .arg(sourceFile, targetFile));
    }
    return TResult::Done();
}

QString PartialName(const QString& targetFile) {
    return targetFile + QStringLiteral(".partial");
}

QString NextDatedName(const QString& folder, const QDate& day) {
    // One past the highest number of the day, so that the newest copy always has the highest.
    const QString stem = day.toString(QStringLiteral("yyyy_MM_dd"));
    const QRegularExpression numbered(QStringLiteral("^%1_(\\d+)\\.mrdb$").arg(stem));
    qint64 next = 0;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        if (const QRegularExpressionMatch m = numbered.match(name); m.hasMatch())
            next = std::max(next, m.captured(1).toLongLong() + 1);
    }
    return QDir(folder).filePath(QStringLiteral("%1_%2.mrdb").arg(stem).arg(next));
}

} // namespace DatabaseCopy

#include "core/Backups.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace Backups {

namespace {

const QString kSettingsCaption = QStringLiteral("Settings");
const QString kTimeStamp = QStringLiteral("yyyy_MM_dd_HHmmss");

const QRegularExpression& importCopyName() {
    static const QRegularExpression re(QStringLiteral("^\\d{4}_\\d{2}_\\d{2}_\\d+\\.mrdb$"));
    return re;
}

// A finished backup ends in ".bak", or ".bak.N" when the name was taken.
const QRegularExpression& finishedBackupName() {
    static const QRegularExpression re(QStringLiteral("\\.bak(\\.\\d+)?$"));
    return re;
}

// A backup or a copy kept before a restore, named by this program: its day, its time (none in
// the names of earlier versions) and the number a taken name got.
const QRegularExpression& datedCopyName() {
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4}_\\d{2}_\\d{2})(?:_(\\d{6}))?_Ohmix\\..+\\.bak(?:\\.(\\d+))?$"));
    return re;
}

bool isBeforeRestore(const QString& name) {
    return name.contains(QLatin1String(".before-restore.bak"));
}

QString kindWords(Copy::Kind kind) {
    switch (kind) {
    case Copy::Kind::BeforeImport:
        return QStringLiteral("copies taken before imports");
    case Copy::Kind::BeforeRestore:
        return QStringLiteral("copies kept before restores");
    case Copy::Kind::Backup:
        break;
    }
    return QStringLiteral("backups");
}

TResult unreadableCount(const Settings::Count& kept, Copy::Kind kind) {
    return TResult::Warning(
        QStringLiteral("The setting \"%1\" in %2 reads \"%3\", which is not a whole number from 1 to %4. "
                       "No %5 are removed until it is mended.")
            .arg(kept.name, Settings::FileName(), kept.text)
            .arg(Settings::kMaxCopiesKept)
            .arg(kindWords(kind)),
        kSettingsCaption);
}

// One copy to keep or remove, ordered by its key (newest last).
struct Ranked {
    QString key;
    qint64 number = 0;
    QString path;
};

TResult keepNewest(std::vector<Ranked> copies, QStringList remove, const Settings::Count& kept) {
    std::sort(copies.begin(), copies.end(), [](const Ranked& a, const Ranked& b) {
        return a.key != b.key ? a.key > b.key : a.number > b.number;
    });
    for (size_t i = size_t(kept.value); i < copies.size(); ++i)
        remove << copies[i].path;
    QStringList failed;
    for (const QString& path : remove)
        if (!QFile::remove(path))
            failed << QDir::toNativeSeparators(path);
    if (failed.isEmpty())
        return TResult::Done();
    return TResult::Warning(QStringLiteral("These older copies could not be removed:\r\n%1")
                                .arg(failed.join(QStringLiteral("\r\n"))),
                            QStringLiteral("Backups"));
}

} // namespace

QString KindText(Copy::Kind kind) {
    switch (kind) {
    case Copy::Kind::BeforeImport:
        return QStringLiteral("Copy before an import");
    case Copy::Kind::BeforeRestore:
        return QStringLiteral("Kept before a restore");
    case Copy::Kind::Backup:
        break;
    }
    return QStringLiteral("Backup");
}

QString EarlierImportCopiesFolder(const AppFolders& folders) {
    return folders.exeFolder + QStringLiteral("Bakups/");
}

bool IsRestorableName(const QString& fileName) {
    return fileName.contains(QLatin1String(".bak")) || importCopyName().match(fileName).hasMatch();
}

QString BackupName(const QString& workingDatabaseFile, const QDateTime& when) {
    return when.toString(kTimeStamp) + QStringLiteral("_Ohmix.") + QFileInfo(workingDatabaseFile).fileName() +
           QStringLiteral(".bak");
}

QString BeforeRestoreName(const QString& workingDatabaseFile, const QDateTime& when) {
    return when.toString(kTimeStamp) + QStringLiteral("_Ohmix.") + QFileInfo(workingDatabaseFile).fileName() +
           QStringLiteral(".before-restore.bak");
}

QString FreePath(const QString& folder, const QString& name) {
    const QString wanted = QDir(folder).filePath(name);
    if (!QFileInfo::exists(wanted))
        return wanted;
    for (int i = 1;; ++i) {
        const QString numbered = QStringLiteral("%1.%2").arg(wanted).arg(i);
        if (!QFileInfo::exists(numbered))
            return numbered;
    }
}

QString LongestCopyPath(const AppFolders& folders) {
    // A copy kept before a restore with a four-digit number, while it is written (".partial").
    const QDateTime any(QDate(2000, 1, 1), QTime(0, 0));
    return folders.backupsFolder + BeforeRestoreName(folders.workingDatabaseFile, any) +
           QStringLiteral(".9999.partial");
}

TResult PruneImportCopies(const QString& folder, const Settings::Count& kept) {
    if (!kept.readable)
        return unreadableCount(kept, Copy::Kind::BeforeImport);
    static const QRegularExpression numbered(QStringLiteral("^(\\d{4}_\\d{2}_\\d{2})_(\\d+)\\.mrdb$"));
    static const QRegularExpression leftover(
        QStringLiteral("^\\d{4}_\\d{2}_\\d{2}_\\d+\\.mrdb\\.partial(-journal)?$"));
    std::vector<Ranked> copies;
    QStringList remove;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files)) {
        if (leftover.match(name).hasMatch())
            remove << dir.filePath(name);
        else if (const QRegularExpressionMatch m = numbered.match(name); m.hasMatch())
            copies.push_back({m.captured(1), m.captured(2).toLongLong(), dir.filePath(name)});
    }
    return keepNewest(std::move(copies), remove, kept);
}

TResult PruneCopies(const QString& folder, Copy::Kind kind, const Settings::Count& kept) {
    if (!kept.readable)
        return unreadableCount(kept, kind);
    std::vector<Ranked> copies;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files)) {
        const QRegularExpressionMatch m = datedCopyName().match(name);
        if (!m.hasMatch() || isBeforeRestore(name) != (kind == Copy::Kind::BeforeRestore))
            continue;
        const QString time = m.captured(2).isEmpty() ? QStringLiteral("000000") : m.captured(2);
        copies.push_back({m.captured(1) + time, m.captured(3).toLongLong(), dir.filePath(name)});
    }
    return keepNewest(std::move(copies), {}, kept);
}

TResults CountSettingWarnings() {
    TResults warnings;
    const Settings settings;
    if (const Settings::Count c = settings.ImportCopiesKept(); !c.readable)
        warnings.push_back(unreadableCount(c, Copy::Kind::BeforeImport));
    if (const Settings::Count c = settings.BackupsKept(); !c.readable)
        warnings.push_back(unreadableCount(c, Copy::Kind::Backup));
    return warnings;
}

std::vector<Copy> List(const AppFolders& folders) {
    std::vector<Copy> copies;
    for (const QString& folder : {folders.backupsFolder, EarlierImportCopiesFolder(folders)}) {
        const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
        for (const QFileInfo& file : files) {
            const QString name = file.fileName();
            Copy copy{file.absoluteFilePath(), Copy::Kind::Backup, file.lastModified()};
            if (importCopyName().match(name).hasMatch())
                copy.kind = Copy::Kind::BeforeImport;
            else if (!finishedBackupName().match(name).hasMatch())
                continue;
            else if (isBeforeRestore(name))
                copy.kind = Copy::Kind::BeforeRestore;
            copies.push_back(copy);
        }
    }
    std::stable_sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) {
        return a.modified != b.modified ? a.modified > b.modified : a.path > b.path;
    });
    return copies;
}

} // namespace Backups

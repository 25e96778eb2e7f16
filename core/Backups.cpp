#include "core/Backups.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace Backups {

namespace {
const QRegularExpression& importCopyName() {
    static const QRegularExpression re(QStringLiteral("^\\d{4}_\\d{2}_\\d{2}_\\d+\\.mrdb$"));
    return re;
}

// A finished backup ends in ".bak", or ".bak.N" when the name was taken.
const QRegularExpression& finishedBackupName() {
    static const QRegularExpression re(QStringLiteral("\\.bak(\\.\\d+)?$"));
    return re;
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

QStringList PruneImportCopies(const QString& folder, int kept) {
    static const QRegularExpression numbered(QStringLiteral("^(\\d{4}_\\d{2}_\\d{2})_(\\d+)\\.mrdb$"));
    static const QRegularExpression leftover(
        QStringLiteral("^\\d{4}_\\d{2}_\\d{2}_\\d+\\.mrdb\\.partial(-journal)?$"));
    struct Numbered {
        QString day;
        qint64 number;
        QString path;
    };
    std::vector<Numbered> copies;
    QStringList remove;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files)) {
        if (leftover.match(name).hasMatch())
            remove << dir.filePath(name);
        else if (const QRegularExpressionMatch m = numbered.match(name); m.hasMatch())
            copies.push_back({m.captured(1), m.captured(2).toLongLong(), dir.filePath(name)});
    }
    std::sort(copies.begin(), copies.end(), [](const Numbered& a, const Numbered& b) {
        return a.day != b.day ? a.day > b.day : a.number > b.number;
    });
    for (size_t i = size_t(std::max(kept, 0)); i < copies.size(); ++i)
        remove << copies[i].path;
    QStringList failed;
    for (const QString& path : remove)
        if (!QFile::remove(path))
            failed << path;
    return failed;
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
            else if (name.contains(QLatin1String(".before-restore.bak")))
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

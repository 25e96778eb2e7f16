#pragma once

#include <QDate>
#include <QString>

class TOdbcSession;

// A consistent copy of an SQLite database file, taken through the driver with "VACUUM INTO", so
// that a database in use (even inside another connection's transaction) is copied as committed,
// never as a half-written file.
namespace DatabaseCopy {

// Opens an existing database file directly through the driver. False with the reason in *why
// (a path the connection text cannot carry is refused before the driver sees it).
bool OpenDatabaseFile(TOdbcSession& session, const QString& file, QString* why);

// Copies source into target, which must not exist. False with the reason in *error. The copy is
// written under PartialName(target) and renamed to target once whole.
bool CopyDatabase(const QString& sourceFile, const QString& targetFile, QString* error = nullptr);
QString PartialName(const QString& targetFile);

// The name "<folder>/<yyyy_MM_dd>_<i>.mrdb" with i one past the highest of that day in the folder
// (0 for the day's first).
QString NextDatedName(const QString& folder, const QDate& day);

} // namespace DatabaseCopy

#pragma once

#include "framework/KorvelMessages.h"

#include <QDate>
#include <QString>

class TOdbcSession;

// A consistent copy of an SQLite database file, taken through the driver with "VACUUM INTO", so
// that a database in use (even inside another connection's transaction) is copied as committed,
// never as a half-written file.
namespace DatabaseCopy {

inline const QString kCaption = QStringLiteral("Database Copy");

// Opens an existing database file directly through the driver. An error with the reason when it
// cannot (a path the driver cannot take whole is refused before the driver sees it).
TResult OpenDatabaseFile(TOdbcSession& session, const QString& file);

// Copies source into target, which must not exist. An error that says why when it cannot. The copy
// is written under PartialName(target) and renamed to target once whole.
TResult CopyDatabase(const QString& sourceFile, const QString& targetFile);
QString PartialName(const QString& targetFile);

// The name "<folder>/<yyyy_MM_dd>_<i>.mrdb" with i one past the highest of that day in the folder
// (0 for the day's first).
QString NextDatedName(const QString& folder, const QDate& day);

} // namespace DatabaseCopy

#pragma once

#include <QString>
#include <QVersionNumber>

// The program's version: the four numbers of the build (major, minor, release, build) and the
// marks of a pre-release or special build. Both programs show the same text.
namespace Version {

// This build's four numbers.
QVersionNumber Number();
// "1.2.3.4"; a pre-release "1.2.3.4 - BETA BUILD #4", a special build "1.2.3.4 - SPECIAL BUILD #4"
// (the pre-release mark wins when both are set).
QString FormatText(const QVersionNumber& number, bool prerelease, bool specialBuild);
// This build's text.
QString Text();

// Compares two version texts by their leading dotted numbers ("0.10.0.1" is newer than "0.9.0.1",
// "1.0" equals "1.0.0.0", a mark after the numbers is not looked at), falling back to a plain text
// comparison when either does not start with a number. Negative, zero or positive as a is older
// than, equal to or newer than b.
int CompareTexts(const QString& a, const QString& b);

} // namespace Version

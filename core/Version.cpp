#include "core/Version.h"

#ifndef OHMIX_VERSION_MAJOR
#error "The build defines OHMIX_VERSION_MAJOR, _MINOR, _PATCH and _BUILD (see the top CMakeLists.txt)"
#endif

namespace Version {

QVersionNumber Number() {
    return QVersionNumber(
        {OHMIX_VERSION_MAJOR, OHMIX_VERSION_MINOR, OHMIX_VERSION_PATCH, OHMIX_VERSION_BUILD + 0});
}

QString FormatText(const QVersionNumber& number, bool prerelease, bool specialBuild) {
    // Always four numbers, as the window caption and the alteration list expect them.
    QList<int> parts = number.segments();
    while (parts.size() < 4)
        parts << 0;
    const QString text = QVersionNumber(parts).toString();
    const int build = parts.at(3);
    if (prerelease)
        return QStringLiteral("%1 - BETA BUILD #%2").arg(text).arg(build);
    if (specialBuild)
        return QStringLiteral("%1 - SPECIAL BUILD #%2").arg(text).arg(build);
    return text;
}

QString Text() {
    return FormatText(Number(), OHMIX_PRERELEASE, OHMIX_SPECIAL_BUILD);
}

int CompareTexts(const QString& a, const QString& b) {
    const QVersionNumber x = QVersionNumber::fromString(a.trimmed());
    const QVersionNumber y = QVersionNumber::fromString(b.trimmed());
    if (x.isNull() || y.isNull())
        return QString::compare(a, b, Qt::CaseSensitive);
    // Trailing zeros do not count: "1.0" is "1.0.0.0".
    return QVersionNumber::compare(x.normalized(), y.normalized());
}

} // namespace Version

#include "core/Browser.h"

#include <QDesktopServices>
#include <QUrl>

void OpenInBrowser(const QString& pageOrFile) {
    QString target = pageOrFile.trimmed();
    // Help commands pass the path in double quotes, as a command line would need.
    if (target.size() >= 2 && target.startsWith(QLatin1Char('"')) && target.endsWith(QLatin1Char('"')))
        target = target.mid(1, target.size() - 2);
    if (target.isEmpty())
        return;
    const QUrl asUrl(target);
    const bool hasScheme = asUrl.isValid() && asUrl.scheme().size() > 1;
    QDesktopServices::openUrl(hasScheme ? asUrl : QUrl::fromLocalFile(target));
}

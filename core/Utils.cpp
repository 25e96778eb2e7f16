#include "Utils.h"

#include "KorvelMessages.h"

#include <QDesktopServices>
#include <QLocale>
#include <QSettings>
#include <QUrl>

#include "OdbcConfig.h"

namespace {

const QString kProgramKey = QStringLiteral("software\\korvels\\kilowise");
const QString kOdbcIniKey = QStringLiteral("software\\odbc\\odbc.ini\\");
const QString kOdbcInstKey = QStringLiteral("software\\odbc\\odbcinst.ini\\");
const QString kDriverList = QStringLiteral("ODBC Drivers");

// Where a registry-style key lives on this machine.
struct KeyLocation {
    enum Kind { Unknown, ProgramSettings, DataSource, Driver } kind = Unknown;
    QString name;  // settings group ("ohmix", "a/b") or ODBC section name
};

KeyLocation locate(const QString& key) {
    QString k = key;
    while (k.startsWith(QLatin1Char('\\')))
        k.remove(0, 1);
    while (k.endsWith(QLatin1Char('\\')))
        k.chop(1);
    const QString lower = k.toLower();
    if (lower == kProgramKey)
        return {KeyLocation::ProgramSettings, QString()};
    if (lower.startsWith(kProgramKey + QLatin1Char('\\')))
        return {KeyLocation::ProgramSettings,
                k.mid(kProgramKey.size() + 1).replace(QLatin1Char('\\'), QLatin1Char('/'))};
    if (lower.startsWith(kOdbcIniKey) && k.size() > kOdbcIniKey.size())
        return {KeyLocation::DataSource, k.mid(kOdbcIniKey.size())};
    if (lower.startsWith(kOdbcInstKey) && k.size() > kOdbcInstKey.size())
        return {KeyLocation::Driver, k.mid(kOdbcInstKey.size())};
    return {};
}

std::unique_ptr<QSettings> programSettings(int root) {
    return std::make_unique<QSettings>(root == 1 ? QSettings::SystemScope : QSettings::UserScope,
                                       QStringLiteral("Korvels"), QStringLiteral("Kilowise"));
}

// unixODBC keeps user and system data sources apart.
OdbcConfig::Scope scopeOf(int root) { return root == 1 ? OdbcConfig::Scope::System : OdbcConfig::Scope::User; }

bool containsExactly(const QStringList& list, const QString& name) {
    return list.contains(name, Qt::CaseSensitive);
}

bool containsIgnoringCase(const QStringList& list, const QString& name) {
    return list.contains(name, Qt::CaseInsensitive);
}

QString settingsText(const QVariant& v) {
    // A hand-edited value with commas comes back as a list.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

}  // namespace

Utils::Utils() : m_settings(std::make_unique<TSqlite>()) {}
Utils::~Utils() = default;

QString Utils::ReadRegistryString(const QString& key, const QString& valueName, int root) const {
    const KeyLocation where = locate(key);
    switch (where.kind) {
    case KeyLocation::ProgramSettings: {
        auto s = programSettings(root);
        if (!where.name.isEmpty())
            s->beginGroup(where.name);
        return settingsText(s->value(valueName));
    }
    case KeyLocation::DataSource: {
        return OdbcConfig::Value(scopeOf(root), where.name, valueName);
    }
    case KeyLocation::Driver:
        if (where.name.compare(kDriverList, Qt::CaseInsensitive) == 0)
            return containsExactly(OdbcConfig::InstalledDrivers(), valueName) ? QStringLiteral("Installed") : QString();
        if (!containsIgnoringCase(OdbcConfig::InstalledDrivers(), where.name))
            return QString();
        return OdbcConfig::DriverValue(where.name, valueName);
    case KeyLocation::Unknown:
        break;
    }
    return QString();
}

bool Utils::WriteRegistryString(const QString& key, const QString& valueName, int root, const QString& text) {
    const KeyLocation where = locate(key);
    if (where.kind == KeyLocation::Unknown)
        return false;
    // An equal value is left alone, so a second start rewrites nothing.
    const QString current = ReadRegistryString(key, valueName, root);
    if (!current.isEmpty() && current == text)
        return true;
    switch (where.kind) {
    case KeyLocation::ProgramSettings: {
        auto s = programSettings(root);
        if (!where.name.isEmpty())
            s->beginGroup(where.name);
        s->setValue(valueName, text);
        s->sync();
        return s->status() == QSettings::NoError;
    }
    case KeyLocation::DataSource: {
        return OdbcConfig::WriteValue(scopeOf(root), where.name, valueName, text);
    }
    case KeyLocation::Driver:
        if (where.name.compare(kDriverList, Qt::CaseInsensitive) == 0)
            return false;  // the driver list is the driver manager's own
        return OdbcConfig::WriteDriverValue(where.name, valueName, text);
    case KeyLocation::Unknown:
        break;
    }
    return false;
}

QString Utils::ReadRegistryStringOrDefault(const QString& key, const QString& valueName, QString& text, int root,
                                           const QString& defaultValue) {
    text = ReadRegistryString(key, valueName, root);
    if (text.isEmpty()) {
        // When the store cannot be written the default still holds for this run.
        text = WriteRegistryString(key, valueName, root, defaultValue) ? ReadRegistryString(key, valueName, root)
                                                                        : defaultValue;
    }
    return text;
}

bool Utils::RegistryKeyExists(const QString& key, int root) const {
    const KeyLocation where = locate(key);
    switch (where.kind) {
    case KeyLocation::ProgramSettings: {
        auto s = programSettings(root);
        if (where.name.isEmpty())
            return !s->allKeys().isEmpty();
        s->beginGroup(where.name);
        return !s->allKeys().isEmpty();
    }
    case KeyLocation::DataSource: {
        return containsIgnoringCase(OdbcConfig::Sections(scopeOf(root)), where.name);
    }
    case KeyLocation::Driver:
        if (where.name.compare(kDriverList, Qt::CaseInsensitive) == 0)
            return !OdbcConfig::InstalledDrivers().isEmpty();
        return containsIgnoringCase(OdbcConfig::InstalledDrivers(), where.name);
    case KeyLocation::Unknown:
        break;
    }
    return false;
}

void Utils::OpenInBrowser(const QString& pageOrFile) {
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

QString Utils::EncodeSpaces(QString text) {
    text.replace(QLatin1Char(' '), QStringLiteral("%20"));
    return text;
}

QStringList Utils::SplitZeroFilled(const QString& text, QChar separator) {
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype at = text.indexOf(separator); at >= 0; at = text.indexOf(separator, start)) {
        const QString piece = text.mid(start, at - start);
        pieces << (piece.isEmpty() ? QStringLiteral("0") : piece);
        start = at + 1;
    }
    if (start < text.size())
        pieces << text.mid(start);
    return pieces;
}

double Utils::TextToFloat(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0.0;
    bool ok = false;
    const double value = QLocale().toDouble(t, &ok);
    if (!ok)
        throw ConversionError(QStringLiteral("\"%1\" is not a valid floating point value").arg(text).toStdString());
    return value;
}

bool Utils::TextToBool(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    double number = QLocale::c().toDouble(t, &ok);
    if (!ok)
        number = QLocale().toDouble(t, &ok);
    if (!ok)
        throw ConversionError(QStringLiteral("\"%1\" is not a valid boolean value").arg(text).toStdString());
    return number != 0.0;
}

qint64 Utils::MinutesBetween(const QDateTime& a, const QDateTime& b) {
    // Wall-clock difference: the program's date-times carry no time zone, so a daylight-saving
    // change between them must not add or lose an hour.
    const qint64 days = a.date().daysTo(b.date());
    const qint64 msecs = days * 86400000LL + a.time().msecsTo(b.time());
    return (msecs < 0 ? -msecs : msecs) / 60000;
}

QStringList Utils::MonthsBetween(const QDate& endDate, const QDate& startDate) {
    const int from = startDate.month();
    const int to = endDate.month();
    int count = 0;
    if (from < to)
        count = to - from + 1;
    else if (to < from)
        count = to - from + 13;
    QStringList months;
    for (int i = 0, m = from; i < count; ++i) {
        months << MonthName(m, 0);
        m = m == 12 ? 1 : m + 1;
    }
    return months;
}

QString Utils::MonthName(int month, int shortFlag) {
    static const char* const longNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
    if (month < 1 || month > 12)
        return QString();
    const QString name = QString::fromLatin1(longNames[month - 1]);
    return shortFlag == 1 ? name.left(3) : name;
}

QString Utils::WeekdayName(int day, int shortFlag) {
    static const char* const names[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    if (day < 1 || day > 7)
        return QString();
    const QString name = QString::fromLatin1(names[day - 1]);
    return shortFlag == 1 ? name.left(3) : name;
}

QString Utils::MonthEndText(const QDate& date) {
    return QStringLiteral("%1/%2/%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.daysInMonth(), 2, 10, QLatin1Char('0'));
}

void Utils::ShowInfo(const QString& text, const QString& caption) {
    ShowMessage(text, caption, MessageIcon::Information);
}

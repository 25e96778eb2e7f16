#include "framework/OdbcConfig.h"

#include <QDir>
#include <QFileInfo>

#include <odbcinst.h>

#include <vector>

namespace OdbcConfig {
namespace {

// Splits a double-NUL-terminated list of texts.
QStringList splitNulList(const char* buf, int length) {
    QStringList out;
    int start = 0;
    for (int i = 0; i < length; ++i) {
        if (buf[i] == '\0') {
            if (i == start)
                break;
            out << QString::fromUtf8(buf + start, i - start);
            start = i + 1;
        }
    }
    return out;
}

QString readProfile(const char* file, const QString& section, const QString& key) {
    std::vector<char> buf(4096, '\0');
    const QByteArray s = section.toUtf8();
    const QByteArray k = key.toUtf8();
    const int n = SQLGetPrivateProfileString(s.constData(), key.isNull() ? nullptr : k.constData(), "",
                                             buf.data(), int(buf.size()), file);
    if (n <= 0)
        return QString();
    if (key.isNull())
        return QString::fromUtf8(buf.data(), n); // caller splits the key list
    return QString::fromUtf8(buf.data());
}

QStringList profileKeys(const char* file, const QString& section) {
    std::vector<char> buf(16384, '\0');
    const QByteArray s = section.toUtf8();
    const int n = SQLGetPrivateProfileString(s.constData(), nullptr, "", buf.data(), int(buf.size()), file);
    return n > 0 ? splitNulList(buf.data(), n + 1) : QStringList();
}

class ConfigMode {
public:
    explicit ConfigMode(Scope scope)
        : ConfigMode(scope == Scope::System ? UWORD(ODBC_SYSTEM_DSN) : UWORD(ODBC_USER_DSN)) {}
    explicit ConfigMode(UWORD mode) {
        SQLGetConfigMode(&m_previous);
        SQLSetConfigMode(mode);
    }
    ~ConfigMode() { SQLSetConfigMode(m_previous); }

private:
    UWORD m_previous = ODBC_BOTH_DSN;
};
} // namespace

QStringList InstalledDrivers() {
    std::vector<char> buf(16384, '\0');
    WORD out = 0;
    if (!SQLGetInstalledDrivers(buf.data(), WORD(buf.size()), &out))
        return {};
    return splitNulList(buf.data(), int(out) + 1);
}

QString DriverValue(const QString& driver, const QString& key) {
    return readProfile("odbcinst.ini", driver, key);
}

QString FindDriverLibrary(const QString& library) {
    if (library.isEmpty() || library.contains(QLatin1Char('/')))
        return library;
    QStringList folders;
    for (const QString& root : {QStringLiteral("/usr/lib"), QStringLiteral("/usr/local/lib")}) {
        // The multiarch folders, e.g. /usr/lib/x86_64-linux-gnu/odbc.
        for (const QString& arch : QDir(root).entryList({QStringLiteral("*-linux-*")}, QDir::Dirs))
            folders << root + QLatin1Char('/') + arch + QStringLiteral("/odbc")
                    << root + QLatin1Char('/') + arch;
        folders << root + QStringLiteral("/odbc") << root;
    }
    folders << QStringLiteral("/usr/lib64/odbc") << QStringLiteral("/usr/lib64");
    for (const QString& folder : folders) {
        const QString path = folder + QLatin1Char('/') + library;
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

bool WriteDriverValue(const QString& driver, const QString& key, const QString& value) {
    const QByteArray s = driver.toUtf8(), k = key.toUtf8(), v = value.toUtf8();
    return SQLWritePrivateProfileString(s.constData(), k.constData(), v.constData(), "odbcinst.ini");
}

QStringList Sections(Scope scope) {
    ConfigMode mode(scope);
    std::vector<char> buf(65536, '\0');
    const int n = SQLGetPrivateProfileString(nullptr, nullptr, "", buf.data(), int(buf.size()), "odbc.ini");
    return n > 0 ? splitNulList(buf.data(), n + 1) : QStringList();
}

QString Value(Scope scope, const QString& section, const QString& key) {
    ConfigMode mode(scope);
    return readProfile("odbc.ini", section, key);
}

bool WriteValue(Scope scope, const QString& section, const QString& key, const QString& value) {
    ConfigMode mode(scope);
    const QByteArray s = section.toUtf8(), k = key.toUtf8(), v = value.toUtf8();
    return SQLWritePrivateProfileString(s.constData(), k.constData(), v.constData(), "odbc.ini");
}

QStringList UserDataSources() {
    QStringList sections = Sections(Scope::User);
    sections.removeIf([](const QString& s) {
        return s.compare(QLatin1String("ODBC Data Sources"), Qt::CaseInsensitive) == 0 ||
               s.compare(QLatin1String("ODBC"), Qt::CaseInsensitive) == 0;
    });
    sections.sort(Qt::CaseInsensitive);
    return sections;
}

QStringList UserKeys(const QString& section) {
    ConfigMode mode(Scope::User);
    return profileKeys("odbc.ini", section);
}

QString UserValue(const QString& section, const QString& key) {
    ConfigMode mode(Scope::User);
    for (const QString& k : profileKeys("odbc.ini", section))
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return readProfile("odbc.ini", section, k);
    return QString();
}

bool WriteUserValue(const QString& section, const QString& key, const QString& value) {
    return WriteValue(Scope::User, section, key, value);
}

} // namespace OdbcConfig

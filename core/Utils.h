#pragma once

#include "TImport.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

// The data source settings record written into the ODBC configuration at start-up.
struct TSqlite {
    QString database;
    QString Description;
    QString Driver;
    QString FKSupport = QStringLiteral("0");
    QString LoadExt;
    QString LongNames = QStringLiteral("0");
    QString reserved = QStringLiteral("0");
    QString NoTXN = QStringLiteral("1");
    QString NoWCHAR = QStringLiteral("0");
    QString ShortNames = QStringLiteral("0");
    QString StepAPI = QStringLiteral("0");
    QString SyncPragma = QStringLiteral("FULL");
    QString Timeout = QStringLiteral("1500");
    QString sampleDatabase;
    QString solarExposureDatabase;
};

// Raised by TextToFloat / TextToBool on a text that is not a number or boolean.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Settings store access, browser opening, text splitting and conversion, month and weekday names.
// Registry-style keys map onto this machine's stores:
//   root 0 "Software\\Korvels\\Kilowise\\ohmix[\\]"      -> QSettings("Korvels", "Kilowise"), group "ohmix"
//   root 0 "Software\\ODBC\\ODBC.INI\\<name>"             -> unixODBC user data sources (ODBCINI / ~/.odbc.ini)
//   root 1 "SOFTWARE\\ODBC\\ODBCINST.INI\\<driver>"       -> unixODBC driver list (odbcinst.ini)
class Utils {
public:
    Utils();
    ~Utils();

    TSqlite& settings() { return *m_settings; }

    QString ReadRegistryString(const QString& key, const QString& valueName, int root) const;
    // False when the store could not be written (an equal value counts as written).
    bool WriteRegistryString(const QString& key, const QString& valueName, int root, const QString& text);
    QString ReadRegistryStringOrDefault(const QString& key, const QString& valueName, QString& text, int root,
                                        const QString& defaultValue);
    bool RegistryKeyExists(const QString& key, int root) const;
    void OpenInBrowser(const QString& pageOrFile);

    static QString EncodeSpaces(QString text);
    static QStringList SplitNonEmpty(const QString& text, QChar separator);
    static QStringList SplitZeroFilled(const QString& text, QChar separator);
    static double TextToFloat(const QString& text);  // throws ConversionError
    static bool TextToBool(const QString& text);     // throws ConversionError
    static qint64 MinutesBetween(const QDateTime& a, const QDateTime& b);
    static QStringList MonthsBetween(const QDate& endDate, const QDate& startDate);
    static QString MonthName(int month, int shortFlag);
    static QString WeekdayName(int day, int shortFlag);
    static QString MonthEndText(const QDate& date);
    static void ShowInfo(const QString& text, const QString& caption);

    // Tariff helpers of the NEM12 conversion.
    static QString AssignTariffBand(const QString& dateText, int n, const TImport& import, bool dualRate);
    static QString IntervalEndTime(int n);
    static QString FormatNemDate(const QString& yyyymmdd);

private:
    std::unique_ptr<TSqlite> m_settings;
};

#include "StartUp.h"

#include "KorvelMessages.h"
#include "Schema.h"

#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>

#ifndef OHMIX_SQLITE_ODBC_LIBRARY
#define OHMIX_SQLITE_ODBC_LIBRARY "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so"
#endif

const QString StartUp::ProgramKey = QStringLiteral("Software\\Korvels\\Kilowise\\ohmix");
const QString StartUp::DataSourcesKey = QStringLiteral("Software\\ODBC\\ODBC.INI\\");
const QString StartUp::DriverKey = QStringLiteral("SOFTWARE\\ODBC\\ODBCINST.INI\\SQLite3 ODBC Driver");
const QString StartUp::DriverName = QStringLiteral("SQLite3 ODBC Driver");
const QString StartUp::WorkingDataSource = QStringLiteral("ohmix");
const QString StartUp::SolarDataSource = QStringLiteral("solarExposure");

namespace {
const QString kConfigCaption = QStringLiteral("Meter Configuration");
const QString kSettingsCaption = QStringLiteral("Settings");

// Names of the meter columns LoadMeterConfig reads, for messages.
QString meterColumnName(int column) {
    switch (column) {
    case 8: return QStringLiteral("decimalPlaces");
    case 9: return QStringLiteral("gstRate");
    case 10: return QStringLiteral("tariffIncGst");
    case 11: return QStringLiteral("meterIncGst");
    case 12: return QStringLiteral("incPeak");
    case 13: return QStringLiteral("incOffPeak");
    case 14: return QStringLiteral("incShoulder");
    case 15: return QStringLiteral("incControlledLoad");
    case 16: return QStringLiteral("peakControlledLoadRate");
    case 17: return QStringLiteral("excludeLastDay");
    case 18: return QStringLiteral("solarGeneration");
    case 19: return QStringLiteral("premiumFeedIn");
    case 20: return QStringLiteral("billDecimalPlaces");
    case 21: return QStringLiteral("dualRate");
    default: return QStringLiteral("column %1").arg(column);
    }
}

// A meter value that does not convert; carries what the message names.
struct MeterValueError {
    int column;
    QString text;
    QString expected;
};

int meterInt(const QStringList& meter, int column) {
    bool ok = false;
    const int value = meter.value(column).trimmed().toInt(&ok);
    if (!ok)
        throw MeterValueError{column, meter.value(column), QStringLiteral("a whole number")};
    return value;
}

float meterFloat(const QStringList& meter, int column) {
    // The driver hands numbers over with "." whatever the desktop's locale.
    const QString text = meter.value(column).trimmed();
    if (text.isEmpty())
        return 0.0f;
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok)
        throw MeterValueError{column, meter.value(column), QStringLiteral("a number")};
    return float(value);
}

bool meterBool(const QStringList& meter, int column) {
    try {
        return Utils::TextToBool(meter.value(column));
    } catch (const ConversionError&) {
        throw MeterValueError{column, meter.value(column), QStringLiteral("True or False")};
    }
}

// A stored boundary number, -1 when absent or out of range.
int storedBoundary(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= 0 && value <= 48 ? value : -1;
}

QStringList firstProgramFound(const QList<QStringList>& candidates) {
    for (const QStringList& c : candidates) {
        const QString path = QStandardPaths::findExecutable(c.first());
        if (!path.isEmpty())
            return QStringList{path} + c.mid(1);
    }
    return {};
}
}  // namespace

StartUp::StartUp(const AppFolders& folders, QObject* parent) : QObject(parent), m_folders(folders) {
    m_db.setDatasourceName(WorkingDataSource);
    m_db.setDatabaseType(dbTypes::sqlite);
    m_db.setDSNLessConnection(false);
    TSqlite& s = m_utils.settings();
    s.database = m_folders.workingDatabaseFile;
    s.sampleDatabase = m_folders.sampleDatabaseFile;
    s.solarExposureDatabase = m_folders.solarExposureDatabaseFile;
}

void StartUp::RunConstructionSteps() {
    Initialising = true;
    ReadSettings();
    EnsureFolders();
    CreateMissingDatabases();
    RegisterDataSources();
    usingSample = readUsingSample();
    // The entries may have been written just now.
    m_db.setDatasourceName(WorkingDataSource);
    Initialising = false;
    ApplyTableAlterations();
    emit checksChanged();
}

QString StartUp::settingsFile() const {
    return QSettings(QStringLiteral("Korvels"), QStringLiteral("Kilowise")).fileName();
}

bool StartUp::settingAsBool(const QString& valueName, const QString& text, bool fallback) {
    try {
        return Utils::TextToBool(text);
    } catch (const ConversionError&) {
        // A hand-edited value: say which one (once a run), use the default, keep the file as it is.
        if (m_reportedSettings.contains(valueName + QLatin1Char('=') + text))
            return fallback;
        m_reportedSettings.insert(valueName + QLatin1Char('=') + text);
        ShowMessage(QStringLiteral("The setting \"%1\" in %2 reads \"%3\", which is neither True nor False.\r\n"
                                   "Ohmix uses %4 until the option is chosen again.")
                        .arg(valueName, settingsFile(), text,
                             fallback ? QStringLiteral("True") : QStringLiteral("False")),
                    kSettingsCaption, MessageIcon::Warning);
        return fallback;
    }
}

bool StartUp::readUsingSample() const {
    return m_utils.ReadRegistryString(DataSourcesKey + WorkingDataSource, QStringLiteral("UsingSample"), 0) ==
           QLatin1String("1");
}

void StartUp::ReadSettings() {
    installed = m_utils.ReadRegistryString(ProgramKey, QStringLiteral("installed"), 0) == QLatin1String("1");
    m_db.setConnected(installed);
    QString gst = m_utils.ReadRegistryString(ProgramKey, QStringLiteral("Show GST Inclusive"), 0);
    if (gst.isEmpty())
        gst = QStringLiteral("1");
    showGstInclusive = settingAsBool(QStringLiteral("Show GST Inclusive"), gst, true);
    usingSample = readUsingSample();
}

bool StartUp::SqliteDriverInstalled() {
    const QString installedDrivers = QStringLiteral("SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers");
    return !Utils().ReadRegistryString(installedDrivers, DriverName, 1).isEmpty();
}

QString StartUp::DriverInstallCommands() {
    QString library = QStringLiteral(OHMIX_SQLITE_ODBC_LIBRARY);
    return QStringLiteral("sudo apt-get install libsqliteodbc\r\n"
                          "printf '[%1]\\nDriver=%2\\n' | sudo odbcinst -i -d -r")
        .arg(DriverName, library);
}

bool StartUp::OfferDriverInstall() {
    const bool yes = AskYesNo(QStringLiteral("An ODBC Driver that is required to connect with the database needs to "
                                             "be installed.\r\nAfter this process is complete, you may begin using "
                                             "Kilowise (Ohmix)"),
                              QStringLiteral("Install ODBC Driver."), MessageIcon::Question);
    if (!yes)
        return false;
    // There is no setup program to run here: the box tells the commands and waits while they run.
    ShowMessage(QStringLiteral("Run these commands in a terminal to install the SQLite ODBC driver and register it "
                               "as \"%1\":\r\n\r\n%2\r\n\r\nPress OK when they have finished.")
                    .arg(DriverName, DriverInstallCommands()),
                QStringLiteral("Install ODBC Driver."), MessageIcon::Information);
    if (SqliteDriverInstalled())
        return true;
    ShowMessage(QStringLiteral("The ODBC driver \"%1\" is still not installed.\r\n"
                               "Ohmix cannot open its databases until the driver is installed and Ohmix is "
                               "started again.")
                    .arg(DriverName),
                QStringLiteral("Install ODBC Driver."), MessageIcon::Warning);
    return false;
}

QString StartUp::FoldersNotMadeText(const AppFolders& folders, const QStringList& failed) {
    return QStringLiteral(
               "Ohmix could not create these folders in its application folder %1:\r\n\r\n%2\r\n\r\n"
               "Files that belong there cannot be saved. Start Ohmix with --home and a folder "
               "you may write to, or set OHMIX_HOME.")
        .arg(folders.exeFolder, failed.join(QStringLiteral("\r\n")));
}

void StartUp::reportFolders(const QStringList& failed) {
    if (failed.isEmpty())
        return;
    ShowMessage(FoldersNotMadeText(m_folders, failed), QStringLiteral("Application Folder"),
                MessageIcon::Warning);
}

void StartUp::EnsureFolders() {
    reportFolders(m_folders.EnsureFolders());
    driverInstalled = SqliteDriverInstalled();
    if (!driverInstalled) {
        driverInstalled = OfferDriverInstall();
        if (driverInstalled)
            RegisterDataSources();
    }
}

std::vector<DatabaseFileResult> StartUp::CreateDatabases(const AppFolders& folders) {
    // Without the folder the failure was already named.
    if (!QFileInfo(folders.databaseFolder).isDir())
        return {};
    return EnsureDatabaseFiles(folders.databaseFolder);
}

void StartUp::CreateMissingDatabases() {
    // Without the driver nothing can be created.
    if (driverInstalled)
        CreateDatabases(m_folders);
}

StartUp::PeakTimes StartUp::StoredPeakTimes() {
    const Utils u;
    return PeakTimes{storedBoundary(u.ReadRegistryString(ProgramKey, QStringLiteral("startPeak"), 0)),
                     storedBoundary(u.ReadRegistryString(ProgramKey, QStringLiteral("endPeak"), 0))};
}

void StartUp::ApplyTableAlterations() {
    ::ApplyTableAlterations(m_folders.databaseFolder, m_db, VersionText(),
                            [this](const QString& page) { m_utils.OpenInBrowser(page); });
}

QString StartUp::driverPath() const {
    return m_utils.ReadRegistryString(DriverKey, QStringLiteral("Driver"), 1);
}

bool StartUp::writeDataSource(const QString& name, const QString& databaseFile, const QString& driver,
                              const QString& usingSampleText) {
    const TSqlite& s = m_utils.settings();
    const QString key = DataSourcesKey + name;
    const QList<QPair<QString, QString>> values = {
        {QStringLiteral("database"), databaseFile}, {QStringLiteral("driver"), driver},
        {QStringLiteral("Description"), s.Description}, {QStringLiteral("Timeout"), s.Timeout},
        {QStringLiteral("StepAPI"), s.StepAPI},     {QStringLiteral("SyncPragma"), s.SyncPragma},
        {QStringLiteral("NoTXN"), s.NoTXN},         {QStringLiteral("ShortNames"), s.ShortNames},
        {QStringLiteral("LongNames"), s.LongNames}, {QStringLiteral("NoWCHAR"), s.NoWCHAR},
        {QStringLiteral("FKSupport"), s.FKSupport}, {QStringLiteral("LoadExt"), s.LoadExt},
        {QStringLiteral("UsingSample"), usingSampleText},
    };
    bool ok = m_utils.WriteRegistryString(DataSourcesKey + QStringLiteral("ODBC Data Sources"), name, 0, driver);
    for (const auto& [valueName, text] : values)
        ok = m_utils.WriteRegistryString(key, valueName, 0, text) && ok;
    if (!ok) {
        ShowMessage(QStringLiteral("Ohmix could not write the ODBC data source \"%1\" into %2.\r\n"
                                   "Its databases cannot be opened until that file can be written.")
                        .arg(name, qEnvironmentVariableIsSet("ODBCINI") ? qEnvironmentVariable("ODBCINI")
                                                                       : QStringLiteral("~/.odbc.ini")),
                    QStringLiteral("ODBC Data Source"), MessageIcon::Warning);
    }
    return ok;
}

bool StartUp::RegisterDataSources() {
    const QString driver = driverPath();
    // Without a driver the entries would name no library and, marked installed, never be mended.
    if (driver.isEmpty())
        return false;

    const QString solarFile = m_folders.solarExposureDatabaseFile;
    if (QFileInfo::exists(solarFile) &&
        m_utils.ReadRegistryString(DataSourcesKey + SolarDataSource, QStringLiteral("database"), 0) != solarFile)
        writeDataSource(SolarDataSource, solarFile, driver, QStringLiteral("0"));

    if (!QFileInfo::exists(m_folders.workingDatabaseFile) && !QFileInfo::exists(m_folders.sampleDatabaseFile))
        return false;
    // Once installed the entry is the user's (it may name the sample file); it is only made again
    // when it has gone.
    const bool wasInstalled =
        m_utils.ReadRegistryString(ProgramKey, QStringLiteral("installed"), 0) == QLatin1String("1");
    if (wasInstalled && m_utils.RegistryKeyExists(DataSourcesKey + WorkingDataSource, 0))
        return true;
    if (!writeDataSource(WorkingDataSource, m_folders.workingDatabaseFile, driver, QStringLiteral("0")))
        return false;
    return m_utils.WriteRegistryString(ProgramKey, QStringLiteral("installed"), 0, QStringLiteral("1"));
}

QString StartUp::DecimalFormat(const QString& places, int which) {
    bool ok = false;
    const int n = places.trimmed().toInt(&ok);
    if (!ok)
        throw ConversionError(QStringLiteral("\"%1\" is not a valid integer value").arg(places).toStdString());
    const bool known = n >= 2 && n <= 6;
    if (which == 1)
        analysisPlacesChecked = known ? n : 0;
    else if (which == 2)
        billPlacesChecked = known ? n : 0;
    emit checksChanged();
    return known ? QStringLiteral("####0.") + QString(n, QLatin1Char('0')) : places;
}

TConfig& StartUp::LoadMeterConfig(const QString& /*meterId*/) {
    QString hints;
    m_utils.ReadRegistryStringOrDefault(ProgramKey + QLatin1Char('\\'), QStringLiteral("Show Field Hints"), hints, 0,
                                        QStringLiteral("True"));
    showFieldHints = settingAsBool(QStringLiteral("Show Field Hints"), hints, true);
    emit checksChanged();

    const QStringList meter =
        m_db.getFieldValuesList(QStringLiteral("SELECT * FROM meter WHERE id = %1").arg(CurrentMeterId), 23);
    const QString fieldsSql = QStringLiteral("SELECT * FROM fields");
    QStringList fields = m_db.getFieldValuesList(fieldsSql, 16);
    if (fields.isEmpty()) {
        m_db.ExecDirect(QStringLiteral("INSERT INTO fields(id) VALUES(1)"), true);
        fields = m_db.getFieldValuesList(fieldsSql, 16);
    }
    if (meter.isEmpty() || fields.isEmpty()) {
        m_config.valid = false;
        return m_config;
    }

    TConfig& c = m_config;
    try {
        c.decimalPlaces = meterInt(meter, 8);
        c.billDecimalPlaces = meterInt(meter, 20);
        c.gstRate = meterFloat(meter, 9);
        c.tariffIncGst = meterBool(meter, 10);
        c.meterIncGst = meterBool(meter, 11);
        c.incPeak = meterBool(meter, 12);
        c.incOffPeak = meterBool(meter, 13);
        c.incShoulder = meterBool(meter, 14);
        c.incControlledLoad = meterBool(meter, 15);
        c.peakControlledLoadRate = meterBool(meter, 16);
        c.excludeLastDay = meterBool(meter, 17);
        c.solarGeneration = meterBool(meter, 18);
        c.premiumFeedIn = meterBool(meter, 19);
        c.dualRate = meterBool(meter, 21);
        analysisFormat = DecimalFormat(meter.value(8), 1);
        billFormat = DecimalFormat(meter.value(20), 2);
    } catch (const MeterValueError& e) {
        ShowMessage(QStringLiteral("The value \"%1\" of meter %2 reads \"%3\", which is not %4.\r\n"
                                   "The meter's configuration could not be loaded; correct the value in the "
                                   "meter details.")
                        .arg(meterColumnName(e.column))
                        .arg(CurrentMeterId)
                        .arg(e.text, e.expected),
                    kConfigCaption, MessageIcon::Warning);
        return m_config;
    }

    static const int storeOrder[15] = {1, 2, 4, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int slot = 0; slot < 15; ++slot)
        c.fieldNames[size_t(slot)] = fields.value(storeOrder[slot]);
    c.bandColumns = fields.value(1);
    if (c.incPeak)
        c.bandColumns += QLatin1Char(',') + fields.value(2);
    if (c.incShoulder)
        c.bandColumns += QLatin1Char(',') + fields.value(4);
    if (c.incOffPeak)
        c.bandColumns += QLatin1Char(',') + fields.value(3);
    if (c.incControlledLoad)
        c.bandColumns += QLatin1Char(',') + fields.value(5);
    c.valid = true;
    return c;
}

QString StartUp::FormatVersionText(int major, int minor, int release, int build, bool prerelease,
                                   bool specialBuild) {
    const QString version = QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build);
    if (prerelease)
        return QStringLiteral("%1 - BETA BUILD #%2").arg(version).arg(build);
    if (specialBuild)
        return QStringLiteral("%1 - SPECIAL BUILD #%2").arg(version).arg(build);
    return version;
}

QString StartUp::VersionText() {
#if defined(OHMIX_VERSION_MAJOR) && defined(OHMIX_VERSION_MINOR) && defined(OHMIX_VERSION_PATCH)
#ifndef OHMIX_VERSION_BUILD
#define OHMIX_VERSION_BUILD 0
#endif
#ifndef OHMIX_PRERELEASE
#define OHMIX_PRERELEASE 0
#endif
#ifndef OHMIX_SPECIAL_BUILD
#define OHMIX_SPECIAL_BUILD 0
#endif
    return FormatVersionText(OHMIX_VERSION_MAJOR, OHMIX_VERSION_MINOR, OHMIX_VERSION_PATCH, OHMIX_VERSION_BUILD + 0,
                             OHMIX_PRERELEASE, OHMIX_SPECIAL_BUILD);
#else
    return QString();
#endif
}

QStringList StartUp::SpreadsheetProgram() {
    return firstProgramFound({{QStringLiteral("libreoffice"), QStringLiteral("--calc")},
                              {QStringLiteral("localc")},
                              {QStringLiteral("soffice"), QStringLiteral("--calc")},
                              {QStringLiteral("gnumeric")}});
}

QStringList StartUp::CalculatorProgram() {
    return firstProgramFound({{QStringLiteral("gnome-calculator")},
                              {QStringLiteral("kcalc")},
                              {QStringLiteral("galculator")},
                              {QStringLiteral("mate-calc")},
                              {QStringLiteral("qalculate-qt")},
                              {QStringLiteral("qalculate-gtk")},
                              {QStringLiteral("xcalc")}});
}

bool StartUp::ToggleSampleData() {
    if (Initialising)
        return false;
    const QString key = DataSourcesKey + WorkingDataSource;
    const bool toSample = !usingSample;
    const bool ok =
        m_utils.WriteRegistryString(key, QStringLiteral("database"), 0,
                                    toSample ? m_folders.sampleDatabaseFile : m_folders.workingDatabaseFile) &&
        m_utils.WriteRegistryString(key, QStringLiteral("UsingSample"), 0,
                                    toSample ? QStringLiteral("1") : QStringLiteral("0"));
    if (!ok) {
        ShowMessage(QStringLiteral("Ohmix could not switch the data source \"%1\" to the %2 database.")
                        .arg(WorkingDataSource, toSample ? QStringLiteral("sample") : QStringLiteral("working")),
                    QStringLiteral("Use Sample Data"), MessageIcon::Warning);
    }
    // The menu shows what the data source now names, whatever was written.
    usingSample = readUsingSample();
    m_db.setDatasourceName(WorkingDataSource);
    emit checksChanged();
    return ok;
}

bool StartUp::writeOption(const QString& key, const QString& valueName, bool on) {
    if (m_utils.WriteRegistryString(key, valueName, 0, on ? QStringLiteral("True") : QStringLiteral("False")))
        return true;
    ShowMessage(QStringLiteral("Ohmix could not save the setting \"%1\" in %2.\r\n"
                               "The option holds until Ohmix ends.")
                    .arg(valueName, settingsFile()),
                kSettingsCaption, MessageIcon::Warning);
    return false;
}

bool StartUp::SetShowGstInclusive(bool on) {
    showGstInclusive = on;
    emit checksChanged();
    return writeOption(ProgramKey, QStringLiteral("Show GST Inclusive"), on);
}

bool StartUp::SetShowFieldHints(bool on) {
    showFieldHints = on;
    emit checksChanged();
    // This value has always been kept through the key name with a trailing backslash.
    return writeOption(ProgramKey + QLatin1Char('\\'), QStringLiteral("Show Field Hints"), on);
}

bool StartUp::SetDecimalPlaces(int which, int places) {
    const QString column = which == 1 ? QStringLiteral("decimalPlaces") : QStringLiteral("billDecimalPlaces");
    const bool ok = m_db.ExecParams(QStringLiteral("UPDATE meter SET %1 = ? WHERE id = ?").arg(column),
                                    {places, CurrentMeterId});
    // Re-reading shows what is stored, also when the update failed.
    LoadMeterConfig();
    emit checksChanged();
    return ok;
}

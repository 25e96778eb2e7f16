#include "StartUp.h"

#include "KorvelMessages.h"
#include "Schema.h"
#include "Version.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {
const QString kSettingsCaption = QStringLiteral("Settings");
const QString kDriverCaption = QStringLiteral("Install ODBC Driver.");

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
    m_db.setDatasourceName(DataSources::WorkingDataSource);
    m_db.setDatabaseType(dbTypes::sqlite);
    m_db.setDSNLessConnection(false);
    m_record.database = m_folders.workingDatabaseFile;
    m_record.sampleDatabase = m_folders.sampleDatabaseFile;
    m_record.solarExposureDatabase = m_folders.solarExposureDatabaseFile;
}

void StartUp::RunConstructionSteps() {
    Initialising = true;
    ReadSettings();
    EnsureFolders();
    CreateMissingDatabases();
    RegisterDataSources();
    usingSample = DataSources::UsingSample();
    // The entries may have been written just now.
    m_db.setDatasourceName(DataSources::WorkingDataSource);
    Initialising = false;
    ApplyTableAlterations();
    emit checksChanged();
}

bool StartUp::flagSetting(const QString& valueName, const Settings::Flag& flag) {
    if (flag.readable)
        return flag.value;
    // A hand-edited value: say which one (once a run), use the default, keep the file as it is.
    const QString key = valueName + QLatin1Char('=') + flag.text;
    if (!m_reportedSettings.contains(key)) {
        m_reportedSettings.insert(key);
        ShowMessage(QStringLiteral("The setting \"%1\" in %2 reads \"%3\", which is neither True nor False.\r\n"
                                   "Ohmix uses %4 until the option is chosen again.")
                        .arg(valueName, Settings::FileName(), flag.text,
                             flag.value ? QStringLiteral("True") : QStringLiteral("False")),
                    kSettingsCaption, MessageIcon::Warning);
    }
    return flag.value;
}

void StartUp::ReadSettings() {
    Settings settings;
    installed = settings.Installed();
    m_db.setConnected(installed);
    showGstInclusive = flagSetting(Settings::ShowGstInclusiveName, settings.ShowGstInclusive());
    usingSample = DataSources::UsingSample();
}

bool StartUp::OfferDriverInstall() {
    const bool yes = AskYesNo(QStringLiteral("An ODBC Driver that is required to connect with the database needs to "
                                             "be installed.\r\nAfter this process is complete, you may begin using "
                                             "Kilowise (Ohmix)"),
                              kDriverCaption, MessageIcon::Question);
    if (!yes)
        return false;
    // There is no setup program to run here: the box tells the commands and waits while they run.
    ShowMessage(QStringLiteral("Run these commands in a terminal to install the SQLite ODBC driver and register it "
                               "as \"%1\":\r\n\r\n%2\r\n\r\nPress OK when they have finished.")
                    .arg(DataSources::DriverName, DataSources::DriverInstallCommands()),
                kDriverCaption, MessageIcon::Information);
    if (SqliteDriverInstalled())
        return true;
    ShowMessage(QStringLiteral("The ODBC driver \"%1\" is still not installed.\r\n"
                               "Ohmix cannot open its databases until the driver is installed and Ohmix is "
                               "started again.")
                    .arg(DataSources::DriverName),
                kDriverCaption, MessageIcon::Warning);
    return false;
}

void StartUp::reportFolders(const QStringList& failed) {
    if (failed.isEmpty())
        return;
    ShowMessage(m_folders.FoldersNotMadeText(failed), QStringLiteral("Application Folder"),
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

void StartUp::CreateMissingDatabases() {
    // Without the driver nothing can be created.
    if (driverInstalled)
        CreateDatabases(m_folders);
}

void StartUp::ApplyTableAlterations() {
    ::ApplyTableAlterations(m_folders.databaseFolder, m_db, VersionText(), OpenPage);
}

bool StartUp::RegisterDataSources() {
    const DataSources::Registration r = DataSources::RegisterDataSources(m_folders, m_record);
    for (const TResult& failure : r.failures)
        ShowResult(failure);
    return r.working;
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
    showFieldHints = flagSetting(Settings::ShowFieldHintsName, Settings().ShowFieldHints());
    emit checksChanged();

    const TResult loaded = ::LoadMeterConfig(m_db, CurrentMeterId, m_config);
    if (loaded.failed()) {
        ShowResult(loaded);
        return m_config;
    }
    if (m_config.valid) {
        analysisFormat = DecimalFormat(QString::number(m_config.decimalPlaces), 1);
        billFormat = DecimalFormat(QString::number(m_config.billDecimalPlaces), 2);
    }
    return m_config;
}

QString StartUp::FormatVersionText(int major, int minor, int release, int build, bool prerelease,
                                   bool specialBuild) {
    return Version::FormatText(QVersionNumber({major, minor, release, build}), prerelease, specialBuild);
}

QString StartUp::VersionText() { return Version::Text(); }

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
    const TResult switched = DataSources::SwitchWorkingDatabase(m_folders, !usingSample);
    ShowResult(switched);
    // The menu shows what the data source now names, whatever was written.
    usingSample = DataSources::UsingSample();
    m_db.setDatasourceName(DataSources::WorkingDataSource);
    emit checksChanged();
    return switched.ok();
}

bool StartUp::reportUnsaved(const QString& valueName, bool saved) {
    if (saved)
        return true;
    ShowMessage(QStringLiteral("Ohmix could not save the setting \"%1\" in %2.\r\n"
                               "The option holds until Ohmix ends.")
                    .arg(valueName, Settings::FileName()),
                kSettingsCaption, MessageIcon::Warning);
    return false;
}

bool StartUp::SetShowGstInclusive(bool on) {
    showGstInclusive = on;
    emit checksChanged();
    return reportUnsaved(Settings::ShowGstInclusiveName, Settings().SetShowGstInclusive(on));
}

bool StartUp::SetShowFieldHints(bool on) {
    showFieldHints = on;
    emit checksChanged();
    return reportUnsaved(Settings::ShowFieldHintsName, Settings().SetShowFieldHints(on));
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

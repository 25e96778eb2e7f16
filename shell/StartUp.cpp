#include "shell/StartUp.h"

#include "core/Backups.h"
#include "core/Version.h"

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
} // namespace

StartUp::StartUp(const AppFolders& folders, QObject* parent) : QObject(parent), m_folders(folders) {
    m_db.setDatasourceName(DataSources::WorkingDataSource);
    m_db.setDatabaseType(dbTypes::sqlite);
    m_db.setDSNLessConnection(false);
    m_record.database = m_folders.workingDatabaseFile;
    m_record.sampleDatabase = m_folders.sampleDatabaseFile;
    m_record.solarExposureDatabase = m_folders.solarExposureDatabaseFile;
}

TResults StartUp::RunConstructionSteps() {
    Initialising = true;
    TResults messages;
    const auto tell = [&messages](const TResult& r) {
        if (r.tells())
            messages.push_back(r);
    };
    tell(ReadSettings());
    for (const TResult& r : Backups::CountSettingWarnings())
        tell(r);
    const TResult folders = EnsureFolders();
    tell(folders);
    // A folder the driver cannot reach gets nothing: no folder, no database, no data source.
    if (folders.kind != MessageKind::Error) {
        for (const TResult& r : CreateMissingDatabases())
            tell(r);
        for (const TResult& r : RegisterDataSources().failures)
            tell(r);
    }
    usingSample = DataSources::UsingSample();
    // The entries may have been written just now.
    m_db.setDatasourceName(DataSources::WorkingDataSource);
    Initialising = false;
    emit checksChanged();
    return messages;
}

TResult StartUp::flagWarning(const QString& valueName, const Settings::Flag& flag) {
    if (flag.readable)
        return TResult::Done();
    // A hand-edited value: say which one (once a run), use the default, keep the file as it is.
    const QString key = valueName + QLatin1Char('=') + flag.text;
    if (m_reportedSettings.contains(key))
        return TResult::Done();
    m_reportedSettings.insert(key);
    return TResult::Warning(
        QStringLiteral("The setting \"%1\" in %2 reads \"%3\", which is neither True nor False.\r\n"
                       "Ohmix uses %4 until the option is chosen again.")
            .arg(valueName, Settings::FileName(), flag.text,
                 flag.value ? QStringLiteral("True") : QStringLiteral("False")),
        kSettingsCaption);
}

TResult StartUp::ReadSettings() {
    Settings settings;
    installed = settings.Installed();
    m_db.setConnected(installed);
    const Settings::Flag gst = settings.ShowGstInclusive();
    showGstInclusive = gst.value;
    usingSample = DataSources::UsingSample();
    return flagWarning(Settings::ShowGstInclusiveName, gst);
}

TResult StartUp::DriverInstallOffer() {
    return TResult::Question(
        QStringLiteral("An ODBC Driver that is required to connect with the database needs to "
                       "be installed.\r\nAfter this process is complete, you may begin using "
                       "Kilowise (Ohmix)"),
        kDriverCaption);
}

TResult StartUp::DriverInstallCommands() {
    // There is no setup program to run here: the box tells the commands and waits while they run.
    return TResult::Done(
        QStringLiteral("Run these commands in a terminal to install the SQLite ODBC driver and "
                       "register it as \"%1\":\r\n\r\n%2\r\n\r\nPress OK when they have finished.")
            .arg(DataSources::DriverName, DataSources::DriverInstallCommands()),
        kDriverCaption);
}

TResult StartUp::DriverCheckAfterOffer() {
    if (SqliteDriverInstalled())
        return TResult::Done();
    return TResult::Warning(
        QStringLiteral("The ODBC driver \"%1\" is still not installed.\r\n"
                       "Ohmix cannot open its databases until the driver is installed and Ohmix is "
                       "started again.")
            .arg(DataSources::DriverName),
        kDriverCaption);
}

TResult StartUp::EnsureFolders() {
    if (const TResult paths = m_folders.CheckDatabasePaths(); paths.failed())
        return paths;
    const QStringList failed = m_folders.EnsureFolders();
    driverInstalled = SqliteDriverInstalled();
    if (failed.isEmpty())
        return TResult::Done();
    return TResult::Warning(m_folders.FoldersNotMadeText(failed), QStringLiteral("Application Folder"));
}

TResults StartUp::CreateMissingDatabases() {
    TResults messages;
    // Without the driver nothing can be created.
    if (driverInstalled)
        for (const DatabaseFileResult& r : CreateDatabases(m_folders))
            if (r.result.tells())
                messages.push_back(r.result);
    return messages;
}

AlterationResult StartUp::ApplyTableAlterations() {
    return ::ApplyTableAlterations(m_folders.databaseFolder, m_db, VersionText());
}

DataSources::Registration StartUp::RegisterDataSources() {
    return DataSources::RegisterDataSources(m_folders, m_record);
}

QString StartUp::DecimalFormat(const QString& places, int which) {
    bool ok = false;
    const int n = places.trimmed().toInt(&ok);
    if (!ok)
        throw ConversionError(
            QStringLiteral("\"%1\" is not a valid integer value").arg(places).toStdString());
    const bool known = n >= 2 && n <= 6;
    if (which == 1)
        analysisPlacesChecked = known ? n : 0;
    else if (which == 2)
        billPlacesChecked = known ? n : 0;
    emit checksChanged();
    return known ? QStringLiteral("####0.") + QString(n, QLatin1Char('0')) : places;
}

TResults StartUp::LoadMeterConfig() {
    TResults messages;
    const Settings::Flag hints = Settings().ShowFieldHints();
    showFieldHints = hints.value;
    if (const TResult warning = flagWarning(Settings::ShowFieldHintsName, hints); warning.tells())
        messages.push_back(warning);
    emit checksChanged();

    const TResult loaded = ::LoadMeterConfig(m_db, CurrentMeterId, m_config);
    if (loaded.failed()) {
        messages.push_back(loaded);
        return messages;
    }
    if (m_config.valid) {
        analysisFormat = DecimalFormat(QString::number(m_config.decimalPlaces), 1);
        billFormat = DecimalFormat(QString::number(m_config.billDecimalPlaces), 2);
    }
    return messages;
}

QString StartUp::FormatVersionText(int major, int minor, int release, int build, bool prerelease,
                                   bool specialBuild) {
    return Version::FormatText(QVersionNumber({major, minor, release, build}), prerelease, specialBuild);
}

QString StartUp::VersionText() {
    return Version::Text();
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

TResult StartUp::ToggleSampleData() {
    if (Initialising)
        return TResult::Error(QString(), QString());
    const TResult switched = DataSources::SwitchWorkingDatabase(m_folders, !usingSample);
    // The menu shows what the data source now names, whatever was written.
    usingSample = DataSources::UsingSample();
    m_db.setDatasourceName(DataSources::WorkingDataSource);
    emit checksChanged();
    return switched;
}

TResult StartUp::unsavedWarning(const QString& valueName, bool saved) {
    if (saved)
        return TResult::Done();
    return TResult::Warning(QStringLiteral("Ohmix could not save the setting \"%1\" in %2.\r\n"
                                           "The option holds until Ohmix ends.")
                                .arg(valueName, Settings::FileName()),
                            kSettingsCaption);
}

TResult StartUp::SetShowGstInclusive(bool on) {
    showGstInclusive = on;
    emit checksChanged();
    return unsavedWarning(Settings::ShowGstInclusiveName, Settings().SetShowGstInclusive(on));
}

TResult StartUp::SetShowFieldHints(bool on) {
    showFieldHints = on;
    emit checksChanged();
    return unsavedWarning(Settings::ShowFieldHintsName, Settings().SetShowFieldHints(on));
}

TResults StartUp::SetDecimalPlaces(int which, int places) {
    const QString column = which == 1 ? QStringLiteral("decimalPlaces") : QStringLiteral("billDecimalPlaces");
    m_db.ExecParams(QStringLiteral("UPDATE meter SET %1 = ? WHERE id = ?").arg(column),
                    {places, CurrentMeterId});
    // Re-reading shows what is stored, also when the update failed.
    TResults messages = LoadMeterConfig();
    emit checksChanged();
    return messages;
}

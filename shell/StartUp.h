#pragma once

#include "AppFolders.h"
#include "Schema.h"
#include "TConfig.h"
#include "TKorvelODBConnect.h"
#include "Utils.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

// The main window's state and everything it does at start-up and for its options, without a
// window: folders, settings, the driver check, the two data sources, the meter configuration and
// the check marks of the Options menu. The main window shows this state; tests drive it directly.
class StartUp : public QObject {
    Q_OBJECT
public:
    static const QString ProgramKey;        // "Software\\Korvels\\Kilowise\\ohmix"
    static const QString DataSourcesKey;    // "Software\\ODBC\\ODBC.INI\\"
    static const QString DriverKey;         // "SOFTWARE\\ODBC\\ODBCINST.INI\\SQLite3 ODBC Driver"
    static const QString DriverName;        // "SQLite3 ODBC Driver"
    static const QString WorkingDataSource; // "ohmix"
    static const QString SolarDataSource;   // "solarExposure"

    explicit StartUp(const AppFolders& folders, QObject* parent = nullptr);

    // Every construction step that needs no window, in order: settings, folders and driver,
    // database files, data sources, schema alterations. Initialising is set while it runs.
    void RunConstructionSteps();

    // --- single steps ---
    void ReadSettings();  // "installed", "Show GST Inclusive", "UsingSample"
    static bool SqliteDriverInstalled();
    // Asks to install the missing driver and tells how; true when it is installed afterwards.
    bool OfferDriverInstall();
    // Creates the folders (reporting those it cannot make) and checks the driver.
    void EnsureFolders();
    void CreateMissingDatabases();
    bool RegisterDataSources();
    void ApplyTableAlterations();

    // The database step for a program without windows, which must not touch the data sources or
    // the settings (with AppFolders::EnsureFolders for the folders): makes the missing database
    // files from the schema and brings the others up to date; nothing without the database folder.
    static std::vector<DatabaseFileResult> CreateDatabases(const AppFolders& folders);
    // The warning about folders that could not be made.
    static QString FoldersNotMadeText(const AppFolders& folders, const QStringList& failed);

    // The peak times the conversion dialog last stored ("startPeak", "endPeak") as boundary
    // numbers; -1 for one that is absent or not a boundary from 0 to 48.
    struct PeakTimes {
        int start = -1;
        int end = -1;
    };
    static PeakTimes StoredPeakTimes();

    // Refills the meter configuration of CurrentMeterId (the argument is not used to select it).
    TConfig& LoadMeterConfig(const QString& meterId = QString());
    // The float-format pattern of a number of places; sets the check marks of menu 1 (data
    // analysis) or 2 (bill comparison). Throws ConversionError when the text is not a whole number.
    QString DecimalFormat(const QString& places, int which);

    static QString VersionText();
    static QString FormatVersionText(int major, int minor, int release, int build, bool prerelease,
                                     bool specialBuild);

    // The two commands a Linux machine offers in place of the Windows spreadsheet and calculator:
    // program path and leading arguments, empty when none is installed.
    static QStringList SpreadsheetProgram();
    static QStringList CalculatorProgram();
    // The terminal commands that install and register the SQLite ODBC driver.
    static QString DriverInstallCommands();

    // --- commands of the main window ---
    // Switches data source "ohmix" between the working and the sample file (not while Initialising).
    bool ToggleSampleData();
    bool SetShowGstInclusive(bool on);
    bool SetShowFieldHints(bool on);
    // Stores a number of places for the current meter (which 1: analysis, 2: bill) and reloads.
    bool SetDecimalPlaces(int which, int places);

    // --- state ---
    const AppFolders& folders() const { return m_folders; }
    Utils& utils() { return m_utils; }
    TKorvelODBConnect& db() { return m_db; }
    TConfig& config() { return m_config; }

    bool Initialising = false;
    bool installed = false;
    bool driverInstalled = false;
    int CurrentMeterId = 0;
    bool DualRateMeter = false;
    QString analysisFormat;
    QString billFormat;
    double gstPercentage = 0.0;

    // Check marks of the menus (0: no item checked).
    int analysisPlacesChecked = 4;
    int billPlacesChecked = 2;
    bool showGstInclusive = true;
    bool showFieldHints = true;
    bool usingSample = false;

signals:
    // A check mark changed (the window re-reads the state above).
    void checksChanged();

private:
    bool writeDataSource(const QString& name, const QString& databaseFile, const QString& driverPath,
                         const QString& usingSample);
    QString driverPath() const;
    bool readUsingSample() const;
    bool writeOption(const QString& key, const QString& valueName, bool on);
    bool settingAsBool(const QString& valueName, const QString& text, bool fallback);
    void reportFolders(const QStringList& failed);
    QString settingsFile() const;

    AppFolders m_folders;
    Utils m_utils;
    TKorvelODBConnect m_db;
    TConfig m_config;
    QSet<QString> m_reportedSettings;
};

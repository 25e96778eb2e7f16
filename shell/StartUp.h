#pragma once

#include "AppFolders.h"
#include "DataSources.h"
#include "Settings.h"
#include "TConfig.h"
#include "TKorvelODBConnect.h"
#include "Texts.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// The main window's state and everything it does at start-up and for its options, without a
// window: folders, settings, the driver check, the two data sources, the meter configuration and
// the check marks of the Options menu. The steps themselves live in core (DataSources, Settings,
// Schema) and analysis (LoadMeterConfig); this class runs them in order, keeps what the menus show
// and tells the user what went wrong. The main window shows this state; tests drive it directly.
class StartUp : public QObject {
    Q_OBJECT
public:
    explicit StartUp(const AppFolders& folders, QObject* parent = nullptr);

    // Every construction step that needs no window, in order: settings, folders and driver,
    // database files, data sources, schema alterations. Initialising is set while it runs.
    void RunConstructionSteps();

    // --- single steps ---
    void ReadSettings();  // "installed", "Show GST Inclusive", "UsingSample"
    bool SqliteDriverInstalled() const { return DataSources::SqliteDriverInstalled(); }
    // Asks to install the missing driver and tells how; true when it is installed afterwards.
    bool OfferDriverInstall();
    // Creates the folders (reporting those it cannot make) and checks the driver.
    void EnsureFolders();
    void CreateMissingDatabases();
    bool RegisterDataSources();
    void ApplyTableAlterations();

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

    // --- commands of the main window ---
    // Switches data source "ohmix" between the working and the sample file (not while Initialising).
    bool ToggleSampleData();
    bool SetShowGstInclusive(bool on);
    bool SetShowFieldHints(bool on);
    // Stores a number of places for the current meter (which 1: analysis, 2: bill) and reloads.
    bool SetDecimalPlaces(int which, int places);

    // --- state ---
    const AppFolders& folders() const { return m_folders; }
    // The values the data sources are written with.
    const DataSources::TSqlite& dataSourceRecord() const { return m_record; }
    TKorvelODBConnect& db() { return m_db; }
    TConfig& config() { return m_config; }

    // Opens a web page (the download page the schema step offers); the main window sets the browser.
    std::function<void(const QString&)> OpenPage;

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
    bool flagSetting(const QString& valueName, const Settings::Flag& flag);
    bool reportUnsaved(const QString& valueName, bool saved);
    void reportFolders(const QStringList& failed);

    AppFolders m_folders;
    DataSources::TSqlite m_record;
    TKorvelODBConnect m_db;
    TConfig m_config;
    QSet<QString> m_reportedSettings;
};

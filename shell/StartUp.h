#pragma once

#include "analysis/TConfig.h"
#include "core/AppFolders.h"
#include "core/DataSources.h"
#include "core/Schema.h"
#include "core/Settings.h"
#include "core/Texts.h"
#include "framework/KorvelMessages.h"
#include "framework/TKorvelODBConnect.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

// The main window's state and everything it does at start-up and for its options, without a
// window: folders, settings, the driver check, the two data sources, the meter configuration and
// the check marks of the Options menu. The steps themselves live in core (DataSources, Settings,
// Schema) and analysis (LoadMeterConfig); this class runs them in order and keeps what the menus
// show. It shows nothing: every step returns what to tell the user, and the main window presents it.
class StartUp : public QObject {
    Q_OBJECT
public:
    explicit StartUp(const AppFolders& folders, QObject* parent = nullptr);

    // Every construction step that needs no window, in order: settings, folders and the driver
    // check, database files, data sources. Initialising is set while it runs. Returns what to tell
    // the user, in order. The main window offers to install a missing driver before it and applies
    // the table alterations after it.
    TResults RunConstructionSteps();

    // --- single steps ---
    TResult ReadSettings(); // "installed", "Show GST Inclusive", "UsingSample"
    static bool SqliteDriverInstalled() { return DataSources::SqliteDriverInstalled(); }
    // The offer of a missing driver: the question; on Yes the commands, shown while the user runs
    // them; then what the check afterwards found (a warning when the driver is still missing).
    static TResult DriverInstallOffer();
    static TResult DriverInstallCommands();
    static TResult DriverCheckAfterOffer();
    // Creates the folders (a warning names those it cannot make) and checks the driver. A folder
    // whose database paths the driver cannot reach is refused (an error) before anything is made.
    TResult EnsureFolders();
    TResults CreateMissingDatabases();
    DataSources::Registration RegisterDataSources();
    AlterationResult ApplyTableAlterations();

    // Refills config() with the meter CurrentMeterId and sets the check marks from it. Returns
    // the warnings of a hand-edited "Show Field Hints" and of a meter value that does not convert.
    TResults LoadMeterConfig();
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
    // Switches data source "ohmix" between the working and the sample file (not while Initialising:
    // an error without text).
    TResult ToggleSampleData();
    // A warning when the option could not be saved (it holds until the program ends).
    TResult SetShowGstInclusive(bool on);
    TResult SetShowFieldHints(bool on);
    // Stores a number of places for the current meter (which 1: analysis, 2: bill) and reloads;
    // returns what the reload tells. A refused update is not told: the reload shows what is stored.
    TResults SetDecimalPlaces(int which, int places);

    // --- state ---
    const AppFolders& folders() const { return m_folders; }
    // The values the data sources are written with.
    const DataSources::TSqlite& dataSourceRecord() const { return m_record; }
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
    // A warning for a setting that reads neither True nor False, once a run per value.
    TResult flagWarning(const QString& valueName, const Settings::Flag& flag);
    static TResult unsavedWarning(const QString& valueName, bool saved);

    AppFolders m_folders;
    DataSources::TSqlite m_record;
    TKorvelODBConnect m_db;
    TConfig m_config;
    QSet<QString> m_reportedSettings;
};

#pragma once

#include "import/TfrmImport.h"
#include "shell/StartUp.h"

#include <QMainWindow>
#include <QPointer>

class QAction;
class QActionGroup;
class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;
class TfrmAbout;
class TfrmPurge;
class TfrmReadCycle;
class TKorvelAgent;
class TKorvelFormsAgent;

// The multiple-document main window: its menu reaches every other window and tool, switches
// between the working and the sample database and keeps the display options. The state and the
// start-up steps live in StartUp; this class shows them and turns menu choices into its commands.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(const AppFolders& folders, QWidget* parent = nullptr);
    ~TfrmMain() override;

    StartUp& startUp() { return m_startUp; }
    const AppFolders& folders() const { return m_startUp.folders(); }
    TKorvelODBConnect& db() { return m_startUp.db(); }

    // Refills the current meter's configuration (and the Options check marks).
    TConfig& LoadMeterConfig(const QString& meterId);
    QString DecimalFormat(const QString& places, int which) { return m_startUp.DecimalFormat(places, which); }
    static QString VersionText() { return StartUp::VersionText(); }
    // Caption of the bill analysis window for the database in use.
    QString BillAnalysisCaption() const;
    // Text of one status bar panel (0 or 1).
    void setStatusPanelText(int panel, const QString& text);
    QString statusPanelText(int panel) const;

    QMdiArea* mdiArea() const { return m_mdi; }
    TfrmAbout* aboutBox() const { return m_frmAbout; }
    // The register of the meter details, PV details and solar exposure windows, kept by title.
    TKorvelFormsAgent* formsAgent() const { return m_formsAgent; }
    // An agent without controls; the meter details window puts the NMI it shows into its Data.
    TKorvelAgent* agent() const { return m_agent; }
    // The purge dialog while it is open.
    TfrmPurge* purgeDialog() const;
    // The bill analysis window, once the main window has been shown.
    TfrmReadCycle* billWindow() const;

public slots:
    void ReadCycleData();
    void UseSampleData();
    void ShowGstInclusive(bool checked);
    void ShowFieldHints(bool checked);
    void ChooseDecimalPlaces(int which, QAction* item);
    void OpenHelpPage(const QString& page);
    void OpenImportFileWithSpreadsheet();
    void StartCalculator();
    void ShowAbout();
    void BackupDatabase1Click();
    void RestoreDatabase1Click();
    void VacuumDatabase1Click();
    // The restore after the file has been chosen.
    void RestoreDatabaseFrom(const QString& file);
    // The NEM12 conversion dialog, then the meter and weather import windows; each runs modally.
    void mnuRawClick();
    void mnuImportCsvClick();
    void ImportWeatherDatafromBOMCSVfile1Click();
    // What the conversion and import windows take from this window.
    ImportContext importContext();
    // Brings the child window of this title to the front, or opens it: kind 0 PV details,
    // 1 solar exposure, 2 meter details.
    void ShowChildWindow(const QString& title, int kind);
    // The solar exposure window: to the front when open, else opened (the Solar menu's
    // "Solar Exposure" and the bill window's "Solar Exposure" button).
    void ShowSolarExposure();
    void PurgeReadCycles1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void connectBillWindowViews(TfrmReadCycle* w);
    // Before work that needs the database lock: a lock that may be left over is offered for
    // clearing (the work then tells whatever still holds it up).
    void OfferToClearLeftOverLock(const QString& databaseFile);
    // The start-up's questions: a missing driver, and a table alteration list that needs a newer
    // program.
    void OfferDriverInstall();
    void ApplyTableAlterations();
    void buildMenu();
    void buildStatusBar();
    QMenu* addMenu(QMenu* parent, const char* name, const QString& caption);
    QAction* addItem(QMenu* menu, const char* name, const QString& caption);
    QActionGroup* addPlacesMenu(QMenu* options, const char* name, const QString& caption, int which);
    void syncChecks();

    StartUp m_startUp;
    QMdiArea* m_mdi = nullptr;
    QLabel* m_panels[2] = {nullptr, nullptr};
    QToolBar* m_toolBar = nullptr;
    QActionGroup* m_analysisPlaces = nullptr;
    QActionGroup* m_billPlaces = nullptr;
    QAction* m_useSample = nullptr;
    QAction* m_gstIncEx = nullptr;
    QAction* m_showHints = nullptr;
    QAction* m_openExcel = nullptr;
    QAction* m_calculator = nullptr;
    TfrmAbout* m_frmAbout = nullptr;
    TKorvelFormsAgent* m_formsAgent = nullptr;
    TKorvelAgent* m_agent = nullptr;
    QPointer<TfrmPurge> m_frmPurge;
    QPointer<TfrmReadCycle> m_frmReadCycle;
    QStringList m_spreadsheet;
    QStringList m_calculatorProgram;
};

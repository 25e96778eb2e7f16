#include "shell/TfrmMain.h"

#include "analysis/OutsideViews.h"
#include "analysis/ReportPrinting.h"
#include "analysis/TfrmMeter.h"
#include "analysis/TfrmReadCycle.h"
#include "charts/TfrmGraphs.h"
#include "core/Browser.h"
#include "core/DatabaseLock.h"
#include "core/Maintenance.h"
#include "core/MessageBoxes.h"
#include "framework/TKorvelAgent.h"
#include "framework/TKorvelEdit.h"
#include "framework/TKorvelFormsAgent.h"
#include "import/TfrmImport.h"
#include "import/TfrmPeakTime.h"
#include "shell/TfrmAbout.h"
#include "shell/TfrmPurge.h"
#include "shell/TfrmRestore.h"
#include "solar/TfrmPv.h"
#include "solar/TfrmSolarExposure.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProcess>
#include <QStatusBar>
#include <QToolBar>

namespace {
// The weather bureau's climate data page and the maker's home page.
const QString kClimateDataPage = QStringLiteral("http://www.bom.gov.au/climate/data");
const QString kMakerHomePage = QStringLiteral("http://www.tamsor.com");
const QString kMeterDetailsTitle = QStringLiteral("Ohmix - Meter Details");
const QString kPvDetailsTitle = QStringLiteral("Ohmix - PV Details");

struct HelpItem {
    const char* name;
    const char* caption;
    const char* page;
};
const HelpItem kHelpItems[] = {
    {"Index1", "Index", "index.htm"},
    {"Menus1", "Menus", "menus.htm"},
    {"ReadCycle1", "Bill Details Window", "billDetailshtm.htm"},
    {"MeterDetails1", "Meter Details", "meterDetailshtm.htm"},
    {"hingstoknow1", "Things to know", "thingstoknow.htm"},
    {"ButtonAssignments1", "Button Assignments", "buttons.htm"},
    {"Options1", "Options", "meterDetails.htm"},
    {"PVDetails2", "PV Details", "PVDetails.htm"},
    {"PVDataEntry1", "PV Data Entry", "PVDataEntry.htm"},
    {"SolarExposure1", "Solar Exposure", "solarExposure.htm"},
    {"About1", "About", "about.htm"},
};
} // namespace

TfrmMain::TfrmMain(const AppFolders& folders, QWidget* parent) : QMainWindow(parent), m_startUp(folders) {
    setObjectName(QStringLiteral("frmMain"));
    m_startUp.Initialising = true;
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("mdi"));
    setCentralWidget(m_mdi);
    m_formsAgent = new TKorvelFormsAgent(m_mdi, this);
    m_formsAgent->setObjectName(QStringLiteral("formsAgent"));
    m_agent = new TKorvelAgent(this);
    m_agent->setObjectName(QStringLiteral("agent"));
    buildMenu();
    buildStatusBar();
    resize(1024, 720);
    connect(&m_startUp, &StartUp::checksChanged, this, &TfrmMain::syncChecks);

    // Programs standing in for the spreadsheet and the calculator; their items go when none is found.
    m_spreadsheet = StartUp::SpreadsheetProgram();
    m_openExcel->setVisible(!m_spreadsheet.isEmpty());
    m_calculatorProgram = StartUp::CalculatorProgram();
    m_calculator->setVisible(!m_calculatorProgram.isEmpty());

    setWindowTitle(QStringLiteral("Ohmix (Kilowise) Version: ") + VersionText());
    ShowConnectionReports(db(), this);
    if (!StartUp::SqliteDriverInstalled())
        OfferDriverInstall();
    ShowResults(m_startUp.RunConstructionSteps());
    syncChecks();
    ReadCycleData(); // does nothing until the window shows
    ApplyTableAlterations();

    m_frmAbout = new TfrmAbout(this);
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::OfferDriverInstall() {
    if (!ShowResult(StartUp::DriverInstallOffer()))
        return;
    ShowResult(StartUp::DriverInstallCommands()); // the user runs them while the box shows
    ShowResult(StartUp::DriverCheckAfterOffer());
}

void TfrmMain::ApplyTableAlterations() {
    const AlterationResult r = m_startUp.ApplyTableAlterations();
    ShowResults(r.problems);
    if (r.stoppedForVersion && ShowResult(r.newerProgramQuestion))
        OpenInBrowser(r.downloadPage);
}

QMenu* TfrmMain::addMenu(QMenu* parent, const char* name, const QString& caption) {
    QMenu* menu = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
    menu->setObjectName(QString::fromLatin1(name));
    menu->menuAction()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Item"));
    return menu;
}

QAction* TfrmMain::addItem(QMenu* menu, const char* name, const QString& caption) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    return item;
}

QActionGroup* TfrmMain::addPlacesMenu(QMenu* options, const char* name, const QString& caption, int which) {
    QMenu* menu = addMenu(options, name, caption);
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    for (int places = 2; places <= 6; ++places) {
        QAction* item = addItem(menu, qPrintable(QStringLiteral("%1%2").arg(QLatin1String(name)).arg(places)),
                                QString::number(places));
        item->setCheckable(true);
        group->addAction(item);
    }
    connect(group, &QActionGroup::triggered, this,
            [this, which](QAction* item) { ChooseDecimalPlaces(which, item); });
    return group;
}

void TfrmMain::buildMenu() {
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));

    QMenu* file = addMenu(nullptr, "File1", QStringLiteral("File"));
    QAction* readCycle = addItem(file, "mnuReadCycle", QStringLiteral("Read Cycle Data"));
    readCycle->setVisible(false);
    connect(readCycle, &QAction::triggered, this, &TfrmMain::ReadCycleData);
    m_openExcel = addItem(file, "openExcel", QStringLiteral("Open import file with Excel"));
    connect(m_openExcel, &QAction::triggered, this, &TfrmMain::OpenImportFileWithSpreadsheet);
    m_useSample = addItem(file, "mnuUseSample", QStringLiteral("Use Sample Data"));
    m_useSample->setCheckable(true);
    connect(m_useSample, &QAction::triggered, this, &TfrmMain::UseSampleData);
    file->addSeparator();
    QAction* close = addItem(file, "Close1", QStringLiteral("&Close"));
    connect(close, &QAction::triggered, this, &QWidget::close);

    QMenu* meter = addMenu(nullptr, "Meter1", QStringLiteral("Meter"));
    QMenu* meterData = addMenu(meter, "Data1", QStringLiteral("Data"));
    QMenu* convert = addMenu(meterData, "Convert1", QStringLiteral("Convert"));
    connect(addItem(convert, "mnuRaw", QStringLiteral("NEM12 - Meter Data ( .csv )")), &QAction::triggered,
            this, &TfrmMain::mnuRawClick);
    QMenu* import = addMenu(meterData, "Import1", QStringLiteral("Import"));
    connect(addItem(import, "mnuImportCsv", QStringLiteral("&Import Meter Data from CSV file")),
            &QAction::triggered, this, &TfrmMain::mnuImportCsvClick);
    connect(addItem(import, "ImportWeatherDatafromBOMCSVfile1",
                    QStringLiteral("Import Weather Data from BOM CSV file.")),
            &QAction::triggered, this, &TfrmMain::ImportWeatherDatafromBOMCSVfile1Click);
    QAction* bomSite = addItem(import, "Getweatherdatafrombeureuaofmeteriolgy1",
                               QStringLiteral("Get weather data from BOM web site"));
    connect(bomSite, &QAction::triggered, this, [this] { OpenInBrowser(kClimateDataPage); });
    connect(addItem(meter, "mnuDetails", QStringLiteral("Details")), &QAction::triggered, this,
            [this] { ShowChildWindow(kMeterDetailsTitle, 2); });
    QAction* bill = addItem(meter, "Bill1", QStringLiteral("Bill Analysis Window"));
    connect(bill, &QAction::triggered, this, &TfrmMain::ReadCycleData);

    QMenu* inverter = addMenu(nullptr, "Inverter1", QStringLiteral("Inverter"));
    inverter->menuAction()->setVisible(false);
    QMenu* sunnyRoo = addMenu(inverter, "SunnyRoo1", QStringLiteral("SunnyRoo"));
    sunnyRoo->menuAction()->setVisible(false);
    addItem(sunnyRoo, "ImportData1", QStringLiteral("Import Data"))->setEnabled(false);

    QMenu* options = addMenu(nullptr, "Options2", QStringLiteral("Options"));
    m_analysisPlaces = addPlacesMenu(options, "mnuAnalysis",
                                     QStringLiteral("Number of decimal places to show in data analysis"), 1);
    m_billPlaces = addPlacesMenu(options, "mnuBill",
                                 QStringLiteral("Number of decimal places to show in bill comparison"), 2);
    m_gstIncEx =
        addItem(options, "mnuGstIncEx", QStringLiteral("Show data analysis values inclusive of GST."));
    m_gstIncEx->setCheckable(true);
    connect(m_gstIncEx, &QAction::triggered, this, &TfrmMain::ShowGstInclusive);

    QMenu* solar = addMenu(nullptr, "Solar1", QStringLiteral("Solar"));
    connect(addItem(solar, "PVDetails1", QStringLiteral("PV Details")), &QAction::triggered, this,
            [this] { ShowChildWindow(kPvDetailsTitle, 0); });
    connect(addItem(solar, "mnuSolarEx", QStringLiteral("Solar Exposure")), &QAction::triggered, this,
            &TfrmMain::ShowSolarExposure);

    QMenu* tools = addMenu(nullptr, "Tools1", QStringLiteral("Tools"));
    connect(addItem(tools, "PurgeReadCycles1", QStringLiteral("Purge Read Cycles")), &QAction::triggered,
            this, &TfrmMain::PurgeReadCycles1Click);
    connect(addItem(tools, "BackupDatabase1", QStringLiteral("Backup Database")), &QAction::triggered, this,
            &TfrmMain::BackupDatabase1Click);
    connect(addItem(tools, "RestoreDatabase1", QStringLiteral("Restore Database")), &QAction::triggered, this,
            &TfrmMain::RestoreDatabase1Click);
    connect(addItem(tools, "VacuumDatabase1", QStringLiteral("Vacuum Database")), &QAction::triggered, this,
            &TfrmMain::VacuumDatabase1Click);
    tools->addSeparator();
    m_calculator = addItem(tools, "Calculator1", QStringLiteral("Calculator"));
    connect(m_calculator, &QAction::triggered, this, &TfrmMain::StartCalculator);

    QMenu* help = addMenu(nullptr, "Help1", QStringLiteral("Help"));
    QMenu* showHelp = addMenu(help, "ShowHelp1", QStringLiteral("Show Help"));
    for (const HelpItem& h : kHelpItems) {
        const QString page = QString::fromLatin1(h.page);
        QAction* item = addItem(showHelp, h.name, QString::fromLatin1(h.caption));
        connect(item, &QAction::triggered, this, [this, page] { OpenHelpPage(page); });
    }
    m_showHints = addItem(help, "mnuShowHints", QStringLiteral("Show field hints."));
    m_showHints->setCheckable(true);
    m_showHints->setChecked(true);
    connect(m_showHints, &QAction::triggered, this, &TfrmMain::ShowFieldHints);

    QMenu* about = addMenu(nullptr, "About2", QStringLiteral("About"));
    QAction* aboutOhmix = addItem(about, "AboutOhmix1", QStringLiteral("About Ohmix"));
    connect(aboutOhmix, &QAction::triggered, this, &TfrmMain::ShowAbout);
    QAction* maker = addItem(about, "TamsorWebSite1", QStringLiteral("Tamsor Web Site"));
    connect(maker, &QAction::triggered, this, [this] { OpenInBrowser(kMakerHomePage); });

    QMenu* print = addMenu(nullptr, "Print1", QStringLiteral("Print"));
    addItem(print, "mnuPrint", QStringLiteral("Print"));

    // Kept hidden; its buttons have no commands.
    m_toolBar = addToolBar(QStringLiteral("ToolBar1"));
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setVisible(false);
    m_toolBar->toggleViewAction()->setVisible(false);
}

void TfrmMain::buildStatusBar() {
    QStatusBar* sb = statusBar();
    sb->setObjectName(QStringLiteral("sb"));
    for (int i = 0; i < 2; ++i) {
        m_panels[i] = new QLabel(i == 0 ? QStringLiteral("Count") : QString(), sb);
        m_panels[i]->setObjectName(QStringLiteral("sbPanel%1").arg(i));
        m_panels[i]->setMinimumWidth(50);
        sb->addWidget(m_panels[i]);
    }
}

void TfrmMain::setStatusPanelText(int panel, const QString& text) {
    if (panel >= 0 && panel < 2)
        m_panels[panel]->setText(text);
}

QString TfrmMain::statusPanelText(int panel) const {
    return panel >= 0 && panel < 2 ? m_panels[panel]->text() : QString();
}

void TfrmMain::syncChecks() {
    const auto checkPlaces = [](QActionGroup* group, int places) {
        for (QAction* item : group->actions())
            item->setChecked(QString(item->text()).remove(QLatin1Char('&')) == QString::number(places));
        // An exclusive group keeps one item checked; a count no item shows needs none checked.
        if (places < 2 || places > 6) {
            group->setExclusive(false);
            for (QAction* item : group->actions())
                item->setChecked(false);
            group->setExclusive(true);
        }
    };
    checkPlaces(m_analysisPlaces, m_startUp.analysisPlacesChecked);
    checkPlaces(m_billPlaces, m_startUp.billPlacesChecked);
    m_gstIncEx->setChecked(m_startUp.showGstInclusive);
    m_showHints->setChecked(m_startUp.showFieldHints);
    m_useSample->setChecked(m_startUp.usingSample);
}

TConfig& TfrmMain::LoadMeterConfig(const QString& /*meterId*/) {
    // The meter is CurrentMeterId; the argument does not select it.
    ShowResults(m_startUp.LoadMeterConfig());
    return m_startUp.config();
}

QString TfrmMain::BillAnalysisCaption() const {
    return m_startUp.usingSample ? QStringLiteral("Ohmix- Bill Analysis - using Sample Data")
                                 : QStringLiteral("Ohmix- Bill Analysis");
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    ReadCycleData();
}

void TfrmMain::ReadCycleData() {
    if (!isVisible())
        return;
    db().setConnected(true);
    if (!m_frmReadCycle) {
        auto* w = new TfrmReadCycle;
        m_frmReadCycle = w;
        w->agent->LinkToAgent = m_agent;
        w->MeterConfig = [this](int meterId) {
            m_startUp.CurrentMeterId = meterId;
            return LoadMeterConfig(QString::number(meterId));
        };
        w->FieldHintsShown = [this] { return m_showHints->isChecked(); };
        w->OpenMeterDetails = [this] { ShowChildWindow(kMeterDetailsTitle, 2); };
        w->setRatesGstInclusive(m_startUp.showGstInclusive);
        connectBillWindowViews(w);
        QMdiSubWindow* frame = m_mdi->addSubWindow(w);
        frame->setAttribute(Qt::WA_DeleteOnClose, false); // the one window that lives as long as the program
        w->db.setConnected(db().Connected());
        w->LoadBillWindow(db().Connected());
    }
    if (auto* frame = qobject_cast<QMdiSubWindow*>(m_frmReadCycle->parentWidget())) {
        frame->showNormal();
        m_mdi->setActiveSubWindow(frame);
    }
    m_frmReadCycle->setWindowTitle(BillAnalysisCaption());
}

TfrmReadCycle* TfrmMain::billWindow() const {
    return m_frmReadCycle;
}

// The bill window's last tool buttons open windows and pages that live outside it.
void TfrmMain::connectBillWindowViews(TfrmReadCycle* w) {
    connect(w, &TfrmReadCycle::graphRequested, this,
            [this](int cycleId) { TfrmGraphs::ShowForCycle(*m_formsAgent, db(), cycleId, this); });
    connect(w, &TfrmReadCycle::printRequested, this,
            [this](int cycleId) { PrintReport(db(), m_startUp.folders().printingFolder, cycleId, this); });
    connect(w, &TfrmReadCycle::exportPdfRequested, this,
            [this](int cycleId) { ExportReportPdf(db(), cycleId, this); });
    connect(w, &TfrmReadCycle::weatherRequested, this, [] { OpenWeatherPage(); });
    connect(w, &TfrmReadCycle::googleRequested, this, [](const QString& address) { OpenMeterMap(address); });
    connect(w, &TfrmReadCycle::solarExposureRequested, this, [] { OpenSolarExposure(); });
    SetSolarExposureOpener([this] { ShowSolarExposure(); });
}

void TfrmMain::UseSampleData() {
    ShowResult(m_startUp.ToggleSampleData());
    syncChecks();
    if (isVisible()) {
        if (m_frmReadCycle) {
            m_frmReadCycle->setWindowTitle(BillAnalysisCaption());
            m_frmReadCycle->LoadBillWindow(db().Connected());
        }
        // SOLAR EXPOSURE WINDOW CALL SITE: let it reload when it is showing.
        auto* meter =
            qobject_cast<TfrmMeter*>(m_formsAgent->Get_Form(m_formsAgent->IndexOf(kMeterDetailsTitle)));
        if (meter && meter->isVisible())
            meter->Reload();
        auto* solar = qobject_cast<TfrmSolarExposure*>(
            m_formsAgent->Get_Form(m_formsAgent->IndexOf(TfrmSolarExposure::kTitle)));
        if (solar && solar->isVisible())
            solar->Reload();
    }
}

void TfrmMain::ShowGstInclusive(bool checked) {
    ShowResult(m_startUp.SetShowGstInclusive(checked));
    if (m_frmReadCycle)
        m_frmReadCycle->setRatesGstInclusive(checked);
}

void TfrmMain::ShowFieldHints(bool checked) {
    ShowResult(m_startUp.SetShowFieldHints(checked));
    if (m_frmReadCycle) {
        m_frmReadCycle->agent->ShowHints(checked, !checked);
        m_frmReadCycle->te_Address->setShowHints(checked);
        m_frmReadCycle->te_Address->setShowHint(!checked);
    }
}

void TfrmMain::ChooseDecimalPlaces(int which, QAction* item) {
    const int places = QString(item->text()).remove(QLatin1Char('&')).toInt();
    ShowResults(m_startUp.SetDecimalPlaces(which, places));
    syncChecks();
}

void TfrmMain::OpenHelpPage(const QString& page) {
    const QString path = folders().helpFolder + page;
    if (!QFileInfo::exists(path)) {
        ShowResult(TResult::Error(QStringLiteral("The help page %1 was not found.").arg(path),
                                  QStringLiteral("Help"))
                       .withIcon(MessageIcon::Information));
        return;
    }
    OpenInBrowser(QLatin1Char('"') + path + QLatin1Char('"'));
    QCoreApplication::processEvents();
}

void TfrmMain::OpenImportFileWithSpreadsheet() {
    if (m_spreadsheet.isEmpty())
        return;
    QFileDialog dlg(this, QStringLiteral("Open import file"), folders().csvExportFolder);
    dlg.setObjectName(QStringLiteral("dlg"));
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilters({QStringLiteral("Import files (*.csv)"), QStringLiteral("All files (*)")});
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    // The file name goes as one argument: no shell sees it.
    QProcess::startDetached(m_spreadsheet.first(), m_spreadsheet.mid(1) << dlg.selectedFiles().first());
}

void TfrmMain::StartCalculator() {
    if (!m_calculatorProgram.isEmpty())
        QProcess::startDetached(m_calculatorProgram.first(), m_calculatorProgram.mid(1));
}

void TfrmMain::ShowAbout() {
    m_frmAbout->lbOhmix->setText(QStringLiteral("Ohmix - Kilowise, Version:") + VersionText());
    m_frmAbout->exec();
}

void TfrmMain::OfferToClearLeftOverLock(const QString& databaseFile) {
    if (databaseFile.isEmpty())
        return;
    const TResult question = DatabaseLock::ClearQuestion(databaseFile);
    if (question.asks() && ShowResult(question))
        if (const TResult cleared = DatabaseLock::ClearLeftOver(databaseFile); cleared.failed())
            ShowResult(cleared);
}

void TfrmMain::BackupDatabase1Click() {
    if (!ShowResult(
            TResult::Question(QStringLiteral("This will create a backup of the working database to the "
                                             "backup folder.\r\nContinue with backup Y/N"),
                              Maintenance::kBackupCaption)))
        return;
    OfferToClearLeftOverLock(folders().workingDatabaseFile);
    ShowResult(Maintenance::BackupDatabase(folders().workingDatabaseFile, folders().backupsFolder).result);
}

void TfrmMain::RestoreDatabase1Click() {
    if (!ShowResult(
            TResult::Question(QStringLiteral("This will restore a backup to the working database folder.\r\n"
                                             "Continue with restore Y/N"),
                              Maintenance::kRestoreCaption)))
        return;
    TfrmRestore chooser(folders(), this);
    if (chooser.exec() != QDialog::Accepted || chooser.ChosenFile().isEmpty())
        return;
    RestoreDatabaseFrom(chooser.ChosenFile());
}

void TfrmMain::RestoreDatabaseFrom(const QString& file) {
    OfferToClearLeftOverLock(folders().workingDatabaseFile);
    ShowResult(
        Maintenance::RestoreDatabase(file, folders().workingDatabaseFile, folders().backupsFolder).result);
}

ImportContext TfrmMain::importContext() {
    ImportContext context;
    context.folders = folders();
    context.db = &db();
    context.dualRateMeter = &m_startUp.DualRateMeter;
    return context;
}

void TfrmMain::mnuRawClick() {
    TfrmPeakTime::Run(importContext());
}

void TfrmMain::mnuImportCsvClick() {
    OfferToClearLeftOverLock(db().DatabaseFile());
    TfrmImport::Run(importContext(), TfrmImport::MeterMode, this);
}

void TfrmMain::ImportWeatherDatafromBOMCSVfile1Click() {
    OfferToClearLeftOverLock(db().DatabaseFile());
    TfrmImport::Run(importContext(), TfrmImport::WeatherMode, this);
}

void TfrmMain::VacuumDatabase1Click() {
    if (!ShowResult(
            TResult::Question(QStringLiteral("This will \"VACUUM\" (rebuild) the database to reclaim space "
                                             "and reduce the file size.\r\nContinue with vacuum Y/N"),
                              Maintenance::kVacuumCaption)))
        return;
    if (db().Connected())
        OfferToClearLeftOverLock(db().DatabaseFile());
    ShowResult(Maintenance::VacuumDatabase(db()));
}

void TfrmMain::ShowChildWindow(const QString& title, int kind) {
    const int open = m_formsAgent->IndexOf(title);
    if (open != -1) {
        m_formsAgent->ShowForm(open);
        return;
    }
    QWidget* window = nullptr;
    TfrmMeter* meter = nullptr;
    TfrmPv* pv = nullptr;
    TfrmSolarExposure* solar = nullptr;
    if (kind == 2)
        window = meter = new TfrmMeter(this);
    if (kind == 0)
        window = pv = new TfrmPv(this);
    if (kind == 1)
        window = solar = new TfrmSolarExposure(this);
    if (!window)
        return;
    m_formsAgent->setForm(window);
    const TFrmClass* entry = m_formsAgent->Entry(m_formsAgent->FormsCount() - 1);
    if (TKorvelAgent* windowAgent = entry ? entry->Agent.data() : nullptr) {
        windowAgent->setTitle(title);
        windowAgent->IsActive();
        windowAgent->FormsAgent = m_formsAgent;
        m_formsAgent->setFormAgent(windowAgent);
        windowAgent->SetFormTitle(title);
    }
    if (meter) {
        meter->MainAgent = m_agent;
        meter->FieldHintsShown = [this] { return m_showHints->isChecked(); };
        meter->db.setConnected(db().Connected());
        meter->Initialise();
        if (m_frmReadCycle) {
            meter->agent->LinkToAgent = m_frmReadCycle->agent;
            connect(meter, &TfrmMeter::MetersChanged, m_frmReadCycle.data(),
                    &TfrmReadCycle::RefreshMeterLists);
        }
    }
    if (pv) {
        pv->FieldHintsShown = [this] { return m_showHints->isChecked(); };
        pv->ShowSolarExposure = [this] {
            if (auto* item = findChild<QAction*>(QStringLiteral("mnuSolarEx")); item && item->isEnabled())
                item->trigger();
        };
        pv->db.setConnected(db().Connected());
        pv->Load();
    }
    if (solar) {
        solar->db.setConnected(db().Connected());
        solar->db1.setConnected(db().Connected());
        solar->Initialise();
    }
    m_formsAgent->Show(m_formsAgent->IndexOf(title));
}

void TfrmMain::ShowSolarExposure() {
    ShowChildWindow(TfrmSolarExposure::kTitle, 1);
}

TfrmPurge* TfrmMain::purgeDialog() const {
    return m_frmPurge;
}

void TfrmMain::PurgeReadCycles1Click() {
    auto* dialog = new TfrmPurge(this);
    m_frmPurge = dialog;
    dialog->db.setConnected(db().Connected());
    dialog->Load();
    dialog->exec();
    delete dialog;
}

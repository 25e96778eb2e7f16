#include "core/MessageBoxes.h"
#include "core/TfrmMsg.h"
#include "shell/TfrmAbout.h"
#include "shell/TfrmMain.h"
#include "tests/support/ShellTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

using namespace ShellTest;

namespace {
const QString kOhmix = QStringLiteral("ohmix"); // the data sources

QString programSetting(const QString& name) {
    return QSettings(QStringLiteral("Korvels"), QStringLiteral("Kilowise"))
        .value(QStringLiteral("ohmix/") + name)
        .toString();
}

// "File/Use Sample Data": the captions of the menus above an item and its own.
QString menuPath(QMainWindow& w, QAction* item) {
    QStringList path{item->text()};
    QAction* current = item;
    for (bool found = true; found;) {
        found = false;
        for (QMenu* menu : w.findChildren<QMenu*>()) {
            if (menu->actions().contains(current)) {
                path.prepend(menu->title());
                current = menu->menuAction();
                found = true;
                break;
            }
        }
    }
    return path.join(QLatin1Char('/'));
}

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetStores();
        folders = AppFolders::ForApplicationFolder(newAppFolder());
    }
    void TearDown() override { resetStores(); }

    std::unique_ptr<TfrmMain> makeWindow() { return std::make_unique<TfrmMain>(folders); }
    QAction* item(TfrmMain& w, const char* name) {
        QAction* a = w.findChild<QAction*>(QLatin1String(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    QStringList checkedItems(TfrmMain& w, const char* menuName) {
        QStringList out;
        for (QAction* a : w.findChild<QMenu*>(QLatin1String(menuName))->actions())
            if (a->isChecked())
                out << a->text();
        return out;
    }

    AppFolders folders;
    MessageLog log;
};
} // namespace

TEST_F(MainWindowTest, CaptionCarriesTheVersion) {
    auto w = makeWindow();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Ohmix (Kilowise) Version: ") + TfrmMain::VersionText());
    EXPECT_FALSE(TfrmMain::VersionText().isEmpty());
    EXPECT_NE(w->findChild<QMdiArea*>(), nullptr);
}

TEST_F(MainWindowTest, EveryMenuItemHasItsNameCaptionPlaceAndState) {
    auto w = makeWindow();
    struct Item {
        const char* name;
        const char* path;
        bool enabled;
        bool visible;
    };
    const Item items[] = {
        {"mnuReadCycle", "File/Read Cycle Data", false, false}, // a hidden item is disabled too
        {"mnuUseSample", "File/Use Sample Data", true, true},
        {"Close1", "File/&Close", true, true},
        {"mnuRaw", "Meter/Data/Convert/NEM12 - Meter Data ( .csv )", true, true},
        {"mnuImportCsv", "Meter/Data/Import/&Import Meter Data from CSV file", true, true},
        {"ImportWeatherDatafromBOMCSVfile1", "Meter/Data/Import/Import Weather Data from BOM CSV file.", true,
         true},
        {"Getweatherdatafrombeureuaofmeteriolgy1", "Meter/Data/Import/Get weather data from BOM web site",
         true, true},
        {"mnuDetails", "Meter/Details", true, true},
        {"Bill1", "Meter/Bill Analysis Window", true, true},
        {"ImportData1", "Inverter/SunnyRoo/Import Data", false, true},
        {"mnuAnalysis2", "Options/Number of decimal places to show in data analysis/2", true, true},
        {"mnuAnalysis6", "Options/Number of decimal places to show in data analysis/6", true, true},
        {"mnuBill2", "Options/Number of decimal places to show in bill comparison/2", true, true},
        {"mnuBill6", "Options/Number of decimal places to show in bill comparison/6", true, true},
        {"mnuGstIncEx", "Options/Show data analysis values inclusive of GST.", true, true},
        {"PVDetails1", "Solar/PV Details", true, true},
        {"mnuSolarEx", "Solar/Solar Exposure", true, true},
        {"PurgeReadCycles1", "Tools/Purge Read Cycles", true, true},
        {"BackupDatabase1", "Tools/Backup Database", true, true},
        {"RestoreDatabase1", "Tools/Restore Database", true, true},
        {"VacuumDatabase1", "Tools/Vacuum Database", true, true},
        {"Index1", "Help/Show Help/Index", true, true},
        {"Menus1", "Help/Show Help/Menus", true, true},
        {"ReadCycle1", "Help/Show Help/Bill Details Window", true, true},
        {"MeterDetails1", "Help/Show Help/Meter Details", true, true},
        {"hingstoknow1", "Help/Show Help/Things to know", true, true},
        {"ButtonAssignments1", "Help/Show Help/Button Assignments", true, true},
        {"Options1", "Help/Show Help/Options", true, true},
        {"PVDetails2", "Help/Show Help/PV Details", true, true},
        {"PVDataEntry1", "Help/Show Help/PV Data Entry", true, true},
        {"SolarExposure1", "Help/Show Help/Solar Exposure", true, true},
        {"About1", "Help/Show Help/About", true, true},
        {"mnuShowHints", "Help/Show field hints.", true, true},
        {"AboutOhmix1", "About/About Ohmix", true, true},
        {"TamsorWebSite1", "About/Tamsor Web Site", true, true},
        {"mnuPrint", "Print/Print", true, true},
    };
    for (const Item& i : items) {
        SCOPED_TRACE(i.name);
        QAction* a = item(*w, i.name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(menuPath(*w, a), QLatin1String(i.path));
        EXPECT_EQ(a->isEnabled(), i.enabled);
        EXPECT_EQ(a->isVisible(), i.visible);
    }
    // The inverter menu is kept but hidden; the top-level order is the menu bar's.
    EXPECT_FALSE(w->findChild<QMenu*>(QStringLiteral("Inverter1"))->menuAction()->isVisible());
    QStringList topLevel;
    for (QAction* a : w->menuBar()->actions())
        topLevel << a->text();
    EXPECT_EQ(topLevel, (QStringList{"File", "Meter", "Inverter", "Options", "Solar", "Tools", "Help",
                                     "About", "Print"}));
    // Programs that stand in for Excel and the calculator: the items show only when one is found.
    EXPECT_EQ(item(*w, "openExcel")->text(), QStringLiteral("Open import file with Excel"));
    EXPECT_EQ(item(*w, "openExcel")->isVisible(), !StartUp::SpreadsheetProgram().isEmpty());
    EXPECT_EQ(item(*w, "Calculator1")->text(), QStringLiteral("Calculator"));
    EXPECT_EQ(item(*w, "Calculator1")->isVisible(), !StartUp::CalculatorProgram().isEmpty());
}

TEST_F(MainWindowTest, OptionsStartFromTheirDefaultsAndPersistAcrossStarts) {
    {
        auto w = makeWindow();
        EXPECT_EQ(checkedItems(*w, "mnuAnalysis"), QStringList{QStringLiteral("4")});
        EXPECT_EQ(checkedItems(*w, "mnuBill"), QStringList{QStringLiteral("2")});
        EXPECT_TRUE(item(*w, "mnuGstIncEx")->isChecked()) << "absent setting reads as checked";
        EXPECT_TRUE(item(*w, "mnuShowHints")->isChecked());
        EXPECT_FALSE(item(*w, "mnuUseSample")->isChecked());

        item(*w, "mnuGstIncEx")->trigger();
        item(*w, "mnuShowHints")->trigger();
        EXPECT_FALSE(item(*w, "mnuGstIncEx")->isChecked());
        EXPECT_EQ(programSetting(QStringLiteral("Show GST Inclusive")), QStringLiteral("False"));
        EXPECT_EQ(programSetting(QStringLiteral("Show Field Hints")), QStringLiteral("False"));
    }
    auto again = makeWindow();
    EXPECT_FALSE(again->findChild<QAction*>(QStringLiteral("mnuGstIncEx"))->isChecked());
    again->LoadMeterConfig(QString()); // field hints are read with the meter's configuration
    EXPECT_FALSE(again->findChild<QAction*>(QStringLiteral("mnuShowHints"))->isChecked());
    item(*again, "mnuGstIncEx")->trigger();
    EXPECT_EQ(programSetting(QStringLiteral("Show GST Inclusive")), QStringLiteral("True"));
    EXPECT_TRUE(log.messages.empty());
}

TEST_F(MainWindowTest, UseSampleDataSwitchesTheDataSourceBackAndForth) {
    auto w = makeWindow();
    ASSERT_EQ(DataSources::Value(kOhmix, QStringLiteral("database")), folders.workingDatabaseFile);
    item(*w, "mnuUseSample")->trigger();
    EXPECT_TRUE(item(*w, "mnuUseSample")->isChecked());
    EXPECT_EQ(DataSources::Value(kOhmix, QStringLiteral("database")), folders.sampleDatabaseFile);
    EXPECT_EQ(DataSources::Value(kOhmix, QStringLiteral("UsingSample")), QStringLiteral("1"));
    EXPECT_EQ(w->BillAnalysisCaption(), QStringLiteral("Ohmix- Bill Analysis - using Sample Data"));

    // A new start shows the choice.
    EXPECT_TRUE(makeWindow()->findChild<QAction*>(QStringLiteral("mnuUseSample"))->isChecked());

    item(*w, "mnuUseSample")->trigger();
    EXPECT_FALSE(item(*w, "mnuUseSample")->isChecked());
    EXPECT_EQ(DataSources::Value(kOhmix, QStringLiteral("database")), folders.workingDatabaseFile);
    EXPECT_EQ(DataSources::Value(kOhmix, QStringLiteral("UsingSample")), QStringLiteral("0"));
    EXPECT_EQ(w->BillAnalysisCaption(), QStringLiteral("Ohmix- Bill Analysis"));
}

TEST_F(MainWindowTest, DecimalPlaceItemsStoreTheCurrentMetersPlacesAndLeaveOneCheck) {
    auto w = makeWindow();
    w->show(); // showing connects the database
    item(*w, "mnuUseSample")->trigger();
    const QString meter = w->db().GetFieldValue(QStringLiteral("SELECT MIN(id) FROM meter"));
    ASSERT_FALSE(meter.isEmpty());
    w->startUp().CurrentMeterId = meter.toInt();

    item(*w, "mnuAnalysis3")->trigger();
    EXPECT_EQ(w->db().GetIntValue(QStringLiteral("SELECT decimalPlaces FROM meter WHERE id = ") + meter), 3);
    EXPECT_EQ(checkedItems(*w, "mnuAnalysis"), QStringList{QStringLiteral("3")});
    EXPECT_EQ(w->startUp().analysisFormat, QStringLiteral("####0.000"));

    item(*w, "mnuBill5")->trigger();
    EXPECT_EQ(w->db().GetIntValue(QStringLiteral("SELECT billDecimalPlaces FROM meter WHERE id = ") + meter),
              5);
    EXPECT_EQ(checkedItems(*w, "mnuBill"), QStringList{QStringLiteral("5")});
    EXPECT_EQ(checkedItems(*w, "mnuAnalysis"), QStringList{QStringLiteral("3")});

    // A meter whose places no item shows: no item stays checked.
    w->db().ExecDirect(QStringLiteral("UPDATE meter SET decimalPlaces = 7 WHERE id = ") + meter, true);
    w->LoadMeterConfig(meter);
    EXPECT_TRUE(checkedItems(*w, "mnuAnalysis").isEmpty());
}

TEST_F(MainWindowTest, ShowingTheWindowConnectsTheDatabaseAndTheStatusBarHasTwoPanels) {
    auto w = makeWindow();
    EXPECT_FALSE(w->db().Connected()) << "first run: not installed when the window was built";
    w->show();
    EXPECT_TRUE(w->db().Connected());
    EXPECT_EQ(w->statusBar()->objectName(), QStringLiteral("sb"));
    EXPECT_EQ(w->statusPanelText(0), QStringLiteral("Count"));
    w->setStatusPanelText(1, QStringLiteral("12 of 40"));
    auto* second = w->findChild<QLabel*>(QStringLiteral("sbPanel1"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->text(), QStringLiteral("12 of 40"));
    EXPECT_GE(second->minimumWidth(), 50);
}

TEST_F(MainWindowTest, DatabaseToolsAskFirstAndReportWhatTheyDid) {
    auto w = makeWindow();
    ASSERT_TRUE(QFileInfo::exists(folders.workingDatabaseFile));
    const auto backupNames = [this] {
        return QDir(folders.backupsFolder).entryList({QStringLiteral("*_Ohmix.MeterReadings.mrdb.bak")});
    };

    log.answers = {false}; // No: nothing is written
    item(*w, "BackupDatabase1")->trigger();
    ASSERT_EQ(log.questions.size(), 1u);
    EXPECT_EQ(log.questions[0].caption, QStringLiteral("Database Backup"));
    EXPECT_TRUE(backupNames().isEmpty());
    EXPECT_TRUE(log.messages.empty());

    log.answers = {true};
    item(*w, "BackupDatabase1")->trigger();
    ASSERT_EQ(backupNames().size(), 1);
    const QString backupName = backupNames().first();
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_TRUE(log.messages.back().text.contains(backupName));
    EXPECT_EQ(log.messages.back().icon, MessageIcon::Information);

    w->RestoreDatabaseFrom(folders.workingDatabaseFile); // not a ".bak" file: refused, said so
    EXPECT_EQ(log.messages.back().caption, QStringLiteral("Restore from Backup"));
    EXPECT_EQ(log.messages.back().icon, MessageIcon::Error);
    w->RestoreDatabaseFrom(folders.backupsFolder + backupName);
    EXPECT_EQ(log.messages.back().icon, MessageIcon::Information);
    EXPECT_TRUE(log.messages.back().text.contains(QLatin1String("before-restore")));

    log.answers = {true};
    item(*w, "VacuumDatabase1")->trigger(); // before the window shows, its database is not connected
    EXPECT_EQ(log.messages.back().text,
              QStringLiteral("The database could not be rebuilt: it is not connected."));
    w->show();
    log.answers = {true};
    item(*w, "VacuumDatabase1")->trigger();
    EXPECT_EQ(log.questions.back().caption, QStringLiteral("Vacuum Database."));
    EXPECT_EQ(log.messages.back().text, QStringLiteral("The database was rebuilt."));
}

// A lock file whose program cannot be known is offered for clearing before a backup; on No the
// backup says what holds the database and the lock file stays.
TEST_F(MainWindowTest, ALockThatMayBeLeftOverIsOfferedForClearingBeforeTheWork) {
    auto w = makeWindow();
    const QString lockFile = folders.databaseFolder + QStringLiteral("Ohmix.lock");
    {
        QFile f(lockFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)); // empty: it names no program
    }
    log.answers = {true, false};
    item(*w, "BackupDatabase1")->trigger();
    ASSERT_EQ(log.questions.size(), 2u);
    EXPECT_EQ(log.questions[1].caption, QStringLiteral("Database Lock"));
    EXPECT_TRUE(log.questions[1].text.contains(lockFile)) << log.questions[1].text.toStdString();
    ASSERT_FALSE(log.messages.empty());
    EXPECT_EQ(log.messages.back().icon, MessageIcon::Error);
    EXPECT_TRUE(log.messages.back().text.contains(lockFile)) << log.messages.back().text.toStdString();
    EXPECT_TRUE(QFileInfo::exists(lockFile));
    EXPECT_TRUE(QDir(folders.backupsFolder).entryList(QDir::Files).isEmpty());

    log.answers = {true, true};
    item(*w, "BackupDatabase1")->trigger();
    EXPECT_FALSE(QFileInfo::exists(lockFile));
    EXPECT_EQ(log.messages.back().icon, MessageIcon::Information) << log.messages.back().text.toStdString();
    EXPECT_EQ(QDir(folders.backupsFolder).entryList(QDir::Files).size(), 1);
}

TEST_F(MainWindowTest, CloseItemClosesTheWindow) {
    auto w = makeWindow();
    w->show();
    ASSERT_TRUE(w->isVisible());
    item(*w, "Close1")->trigger();
    EXPECT_FALSE(w->isVisible());
}

TEST_F(MainWindowTest, StartsAndSaysWhereWhenTheApplicationFolderCannotHoldFiles) {
    QFile blocker(newAppFolder() + QStringLiteral("/not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("keep me");
    blocker.close();
    folders = AppFolders::ForApplicationFolder(blocker.fileName() + QStringLiteral("/ohmix"));

    auto w = makeWindow();
    ASSERT_FALSE(log.messages.empty());
    EXPECT_TRUE(log.messages[0].text.contains(folders.databaseFolder)) << log.messages[0].text.toStdString();
    EXPECT_EQ(fileBytes(blocker.fileName()), QByteArray("keep me"));
    EXPECT_TRUE(w->windowTitle().startsWith(QStringLiteral("Ohmix (Kilowise) Version: ")));
    EXPECT_NE(w->findChild<QAction*>(QStringLiteral("mnuUseSample")), nullptr);
    EXPECT_FALSE(DataSources::Exists(kOhmix));
}

TEST_F(MainWindowTest, StartsWithoutTheDriverWhenTheUserDeclines) {
    unregisterSqliteDriver();
    log.answers = {false};
    auto w = makeWindow();
    ASSERT_EQ(log.questions.size(), 1u);
    EXPECT_EQ(log.questions[0].text,
              QStringLiteral(
                  "An ODBC Driver that is required to connect with the database needs to be installed.\r\n"
                  "After this process is complete, you may begin using Kilowise (Ohmix)"));
    EXPECT_EQ(log.questions[0].caption, QStringLiteral("Install ODBC Driver."));
    EXPECT_EQ(log.questions[0].icon, MessageIcon::Question);
    EXPECT_TRUE(log.messages.empty());
    EXPECT_FALSE(w->startUp().driverInstalled);
    EXPECT_FALSE(QFileInfo::exists(folders.workingDatabaseFile)) << "nothing can be made without the driver";
    EXPECT_FALSE(DataSources::Exists(kOhmix));
    EXPECT_EQ(programSetting(QStringLiteral("installed")), QString());
    w->show();
    EXPECT_TRUE(w->isVisible());
}

TEST_F(MainWindowTest, AcceptingTheDriverOfferShowsTheCommandsAndSetsUpOnceTheDriverIsThere) {
    unregisterSqliteDriver();
    log.answers = {true};
    log.onMessage = [](const KorvelMessage&) { registerSqliteDriver(); }; // run while the box shows
    auto w = makeWindow();
    ASSERT_EQ(log.questions.size(), 1u);
    ASSERT_EQ(log.messages.size(), 1u);
    const QString text = log.messages[0].text;
    EXPECT_EQ(log.messages[0].caption, QStringLiteral("Install ODBC Driver."));
    EXPECT_TRUE(text.contains(QStringLiteral("sudo apt-get install libsqliteodbc"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("sudo odbcinst -i -d -r")));
    EXPECT_TRUE(text.contains(QStringLiteral("[SQLite3 ODBC Driver]")));
    EXPECT_TRUE(w->startUp().driverInstalled);
    EXPECT_TRUE(QFileInfo(folders.workingDatabaseFile).size() > 0);
    EXPECT_EQ(DataSources::Value(kOhmix, QStringLiteral("database")), folders.workingDatabaseFile);
    EXPECT_EQ(programSetting(QStringLiteral("installed")), QStringLiteral("1"));
}

TEST_F(MainWindowTest, AcceptingTheDriverOfferWithoutInstallingSaysSoAndContinues) {
    unregisterSqliteDriver();
    log.answers = {true};
    auto w = makeWindow();
    ASSERT_EQ(log.messages.size(), 2u);
    EXPECT_TRUE(log.messages[1].text.contains(QStringLiteral("still not installed")));
    EXPECT_EQ(log.messages[1].icon, MessageIcon::Warning);
    EXPECT_FALSE(w->startUp().driverInstalled);
    EXPECT_FALSE(DataSources::Exists(kOhmix));
}

TEST_F(MainWindowTest, AnAlterationListForANewerProgramAsksAndOpensTheDownloadPageOnYes) {
    {
        auto first = makeWindow(); // makes the database folder and files
    }
    const QString list = folders.databaseFolder + QStringLiteral("AlterTableList.csv");
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("Ver=99.0.0.0,,,,\n0,meter,colZ,INTEGER,\n");
        f.close();
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        log.questions.clear();
        log.answers = {yes};
        auto w = makeWindow();
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        ASSERT_EQ(log.questions.size(), 1u);
        EXPECT_EQ(log.questions[0].caption, QStringLiteral("Information"));
        EXPECT_EQ(log.questions[0].icon, MessageIcon::Information);
        EXPECT_TRUE(log.questions[0].text.startsWith(QStringLiteral("The database needs to be updated")));
        ASSERT_EQ(catcher.urls.size(), yes ? 1 : 0);
        if (yes) {
            EXPECT_TRUE(catcher.urls[0].toString().endsWith(QStringLiteral("/downloads/KilowiseSetup.zip")));
        }
        EXPECT_EQ(fileBytes(list), QByteArray("Ver=99.0.0.0,,,,\n0,meter,colZ,INTEGER,\n"))
            << "left as it was";
    }
    EXPECT_TRUE(log.messages.empty());
}

TEST_F(MainWindowTest, HelpItemsOpenTheirPageOrSayWhichPageIsMissing) {
    auto w = makeWindow();
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QDir().mkpath(folders.helpFolder);
    QFile page(folders.helpFolder + QStringLiteral("billDetailshtm.htm"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();

    item(*w, "ReadCycle1")->trigger();
    item(*w, "PVDataEntry1")->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(page.fileName()));
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_TRUE(log.messages[0].text.contains(folders.helpFolder + QStringLiteral("PVDataEntry.htm")));
}

TEST_F(MainWindowTest, AboutBoxShowsTheVersion) {
    auto w = makeWindow();
    QString shown;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<TfrmAbout*>(QApplication::activeModalWidget())) {
            shown = box->lbOhmix->text();
            box->bnOk->click();
        }
    });
    item(*w, "AboutOhmix1")->trigger();
    EXPECT_EQ(shown, QStringLiteral("Ohmix - Kilowise, Version:") + TfrmMain::VersionText());
    EXPECT_EQ(w->aboutBox()->windowTitle(), QStringLiteral("About Ohmix"));
    EXPECT_EQ(w->aboutBox()->bnOk->text(), QStringLiteral("&OK"));
}

// --- message boxes and progress window ------------------------------------------------------

TEST(MessageBoxesTest, MessagesAndQuestionsAppearAsMessageBoxesWithLineBreaks) {
    InstallMessageBoxHandlers();
    struct Seen {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    } seen;
    const auto answer = [&seen](QMessageBox::StandardButton button) {
        QTimer::singleShot(0, [&seen, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen = {box->windowTitle(), box->text(), box->icon()};
            box->button(button)->click();
        });
    };

    answer(QMessageBox::Ok);
    ShowResult(TResult::Error(QStringLiteral("First line.\r\nSecond line."), QStringLiteral("Caption")));
    EXPECT_EQ(seen.title, QStringLiteral("Caption"));
    EXPECT_EQ(seen.text, QStringLiteral("First line.\nSecond line."));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);

    answer(QMessageBox::Yes);
    EXPECT_TRUE(ShowResult(TResult::Question(QStringLiteral("Continue?"), QStringLiteral("Question"))));
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    answer(QMessageBox::No);
    EXPECT_FALSE(ShowResult(TResult::Question(QStringLiteral("Continue?"), QStringLiteral("Question"))));

    // Back to the test defaults for the other tests of this program.
    SetMessageHandler({});
    SetQuestionHandler({});
}

TEST(ProgressWindowTest, IsASmallStayOnTopToolWindowThatFreesItselfOnClose) {
    QWidget owner;
    owner.resize(800, 600);
    owner.show();
    QPointer<TfrmMsg> msg = new TfrmMsg(&owner);
    EXPECT_TRUE(msg->isVisible()) << "visible when created";
    EXPECT_EQ(msg->windowTitle(), QStringLiteral("Analysing"));
    EXPECT_TRUE(msg->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(msg->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_EQ(msg->size(), QSize(308, 25));
    EXPECT_EQ(msg->lb->text(), QStringLiteral("a"));
    EXPECT_EQ(msg->pb->geometry().top(), 41) << "below the client area until the window is made taller";
    EXPECT_EQ(msg->pb->size(), QSize(292, 23));
    EXPECT_TRUE(msg->isMarquee());
    EXPECT_EQ(msg->pb->maximum(), 0) << "a marquee bar runs without an end";
    EXPECT_EQ(msg->marqueeInterval(), 250);

    msg->setRange(0, 10);
    msg->setMarquee(false);
    msg->setStep(4);
    msg->setPosition(4);
    msg->StepIt();
    EXPECT_EQ(msg->pb->value(), 8);
    msg->StepIt();
    EXPECT_EQ(msg->pb->value(), 0) << "stepping past the end starts again";

    EXPECT_TRUE(
        QTest::qWaitFor([&] { return msg->lb->styleSheet().contains(QStringLiteral("blue")); }, 5000));
    msg->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return msg.isNull(); }, 5000));
}

#include "test_MainWindow.moc"

// The register of child windows on a real multiple-document area, and the save-to-file component
// on real files.
#include "framework/TKorvelAgent.h"
#include "framework/TKorvelFormsAgent.h"
#include "framework/TKorvelSaveToFile.h"
#include "tests/framework/FrameworkTestSupport.h"

#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A child window as the program builds them: a record agent among its children.
QWidget* NewChildWindow(const QString& title, bool withAgent = true) {
    auto* window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (withAgent) {
        auto* agent = new TKorvelAgent(window);
        agent->setTitle(title);
        agent->CaptionIsTitle = true;
    }
    auto* save = new QPushButton(QStringLiteral("Save"), window);
    save->setObjectName(QStringLiteral("bnSave"));
    return window;
}

TKorvelAgent* AgentOf(QWidget* window) {
    return window->findChild<TKorvelAgent*>();
}

struct MainWindow {
    QMainWindow main;
    QMdiArea* area = new QMdiArea;
    TKorvelFormsAgent forms{area, &main};
    MainWindow() {
        main.setCentralWidget(area);
        main.resize(800, 600);
    }

    // The main window's command for a child window with this title.
    QWidget* Open(const QString& title, bool withAgent = true) {
        const int k = forms.IndexOf(title);
        if (k != -1) {
            forms.ShowForm(k);
            return forms.Get_Form(k);
        }
        QWidget* window = NewChildWindow(title, withAgent);
        forms.setForm(window);
        QWidget* w = forms.LastIndexOfForm();
        if (TKorvelAgent* agent = AgentOf(w)) {
            agent->setTitle(title);
            agent->IsActive();
            forms.setFormAgent(agent);
            forms.SetFormTitle(title);
        }
        w->show();
        return w;
    }
};

TEST(TKorvelFormsAgent, OpensEachTitleOnceAndBringsItBack) {
    MainWindow m;
    ASSERT_TRUE(ShowActive(m.main));
    QWidget* pv = m.Open("Ohmix - PV Details");
    QWidget* meter = m.Open("Ohmix - Meter Details");
    EXPECT_EQ(m.forms.FormsCount(), 2);
    EXPECT_EQ(m.area->subWindowList().size(), 2);
    EXPECT_EQ(m.area->activeSubWindow(), m.forms.SubWindowOf(meter));
    EXPECT_TRUE(AgentOf(pv)->FormCreated);
    EXPECT_EQ(AgentOf(pv)->FormsAgent, &m.forms);
    EXPECT_EQ(m.forms.SubWindowOf(pv)->windowTitle(), QStringLiteral("Ohmix - PV Details"));

    EXPECT_EQ(m.Open("Ohmix - PV Details"), pv); // the same window, brought to the front
    EXPECT_EQ(m.forms.FormsCount(), 2);
    EXPECT_EQ(m.area->subWindowList().size(), 2);
    EXPECT_EQ(m.area->activeSubWindow(), m.forms.SubWindowOf(pv));
    EXPECT_EQ(m.forms.FormIndexOf(AgentOf(meter)), 1);
    EXPECT_EQ(m.forms.FormIndexOf(nullptr), -1);
    EXPECT_EQ(m.forms.GetTitle(1), QStringLiteral("Ohmix - Meter Details"));
}

TEST(TKorvelFormsAgent, ADestroyedWindowLeavesTheRegister) {
    MainWindow m;
    ASSERT_TRUE(ShowActive(m.main));
    QPointer<QWidget> pv = m.Open("Ohmix - PV Details");
    m.Open("Ohmix - Meter Details");
    m.Open("Ohmix - Solar Exposure", false); // no record agent
    ASSERT_EQ(m.forms.FormsCount(), 3);
    m.forms.SubWindowOf(pv)->close(); // the person closes the window
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(pv.isNull());
    EXPECT_EQ(m.forms.FormsCount(), 2);
    EXPECT_EQ(m.forms.IndexOf("Ohmix - PV Details"), -1);
    EXPECT_EQ(m.forms.IndexOf("Ohmix - Meter Details"), 0); // later entries move up

    // A window without agent has no title in the register; it leaves it all the same.
    EXPECT_EQ(m.forms.IndexOf("Ohmix - Solar Exposure"), -1);
    ASSERT_TRUE(m.forms.GetTitle(1).isEmpty());
    delete m.forms.Get_Form(1);
    EXPECT_EQ(m.forms.FormsCount(), 1);

    QWidget* again = m.Open("Ohmix - PV Details"); // and it can be opened again
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(m.forms.IndexOf("Ohmix - PV Details"), 1);
}

TEST(TKorvelFormsAgent, SameTitleFindsTheFirstAndTitlesFollowTheCurrentAgent) {
    MainWindow m;
    QWidget* a = NewChildWindow("Twin");
    QWidget* b = NewChildWindow("Twin");
    m.forms.setForm(a);
    m.forms.setForm(b);
    EXPECT_EQ(m.forms.IndexOf("Twin"), 0);
    EXPECT_EQ(m.forms.LastIndexOfForm(), b);

    m.forms.setFormAgent(nullptr);
    m.forms.SetFormTitle("Renamed"); // no current agent: nothing changes
    EXPECT_EQ(m.forms.GetTitle(0), QStringLiteral("Twin"));
    EXPECT_EQ(m.forms.GetTitle(1), QStringLiteral("Twin"));

    AgentOf(b)->IsActive(); // b was activated last
    AgentOf(b)->SetFormTitle("Second twin");
    EXPECT_EQ(m.forms.GetTitle(1), QStringLiteral("Second twin"));
    EXPECT_EQ(AgentOf(b)->Title(), QStringLiteral("Second twin"));
    EXPECT_EQ(b->windowTitle(), QStringLiteral("Second twin"));
    EXPECT_EQ(m.forms.IndexOf("Second twin"), 1);
    delete a;
    delete b;
    EXPECT_EQ(m.forms.FormsCount(), 0);
}

TEST(TKorvelFormsAgent, RecordIdsAndButtonsOfRegisteredWindows) {
    MainWindow m;
    QWidget* pv = m.Open("Ohmix - PV Details");
    m.forms.SetRecordId(0, 42);
    EXPECT_EQ(AgentOf(pv)->RecordId, 42);
    EXPECT_EQ(m.forms.GetRecordId(0), 42);
    EXPECT_EQ(m.forms.GetRecordId(5), -1);

    auto* save = pv->findChild<QPushButton*>("bnSave");
    QSignalSpy clicked(save, &QPushButton::clicked);
    m.forms.PressButton(0, "bnSave");
    EXPECT_EQ(clicked.count(), 1);
    m.forms.PressButton(-1, "bnSave");
    m.forms.PressButton(0, "bnNothing");
    EXPECT_EQ(clicked.count(), 1);

    m.Open("No agent", false);
    QWidget* plain = m.forms.Get_Form(1);
    auto* plainSave = plain->findChild<QPushButton*>("bnSave");
    QSignalSpy plainClicked(plainSave, &QPushButton::clicked);
    m.forms.PressButton(1, "bnSave"); // a window without agent is not pressed
    EXPECT_EQ(plainClicked.count(), 0);
    EXPECT_EQ(m.forms.GetRecordId(1), -1);
}

TEST(TKorvelFormsAgent, OutlivedByItsWindowsWithoutHarm) {
    auto* area = new QMdiArea;
    auto forms = std::make_unique<TKorvelFormsAgent>(area);
    QWidget* window = NewChildWindow("Late");
    forms->setForm(window);
    ASSERT_EQ(AgentOf(window)->FormsAgent, forms.get());
    forms.reset();
    EXPECT_TRUE(AgentOf(window)->FormsAgent.isNull()); // no dangling register for its destruction
    QPointer<QWidget> gone = window;
    delete area; // takes the sub-window and the window with it
    EXPECT_TRUE(gone.isNull());
}

class SaveToFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString folder() const { return dir.path() + QLatin1Char('/'); }
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

TEST_F(SaveToFileTest, WritesLinesWithCrLfUnderTheNamedFile) {
    TKorvelSaveToFile file;
    EXPECT_EQ(file.Ext(), QStringLiteral("txt"));
    file.setExt("csv");
    file.setFileName("out");
    file.setFilePath(folder());
    file.Append("a,b");
    file.Append("1,2");
    ASSERT_TRUE(file.Write());
    EXPECT_EQ(file.Ext(), QStringLiteral(".csv"));
    EXPECT_EQ(file.WrittenFile(), folder() + "out.csv");
    EXPECT_EQ(read(folder() + "out.csv"), QByteArray("a,b\r\n1,2\r\n"));
    file.Clear();
    file.Append("replaced");
    ASSERT_TRUE(file.Write());
    EXPECT_EQ(read(folder() + "out.csv"), QByteArray("replaced\r\n"));

    TKorvelSaveToFile empty;
    empty.setExt(QString());
    empty.setFileName("e");
    empty.setFilePath(folder());
    ASSERT_TRUE(empty.Write());
    EXPECT_EQ(empty.Ext(), QStringLiteral(".txt"));
    EXPECT_EQ(read(folder() + "e.txt"), QByteArray());
}

TEST_F(SaveToFileTest, UniqueNamesTakeTheFirstFreeNumber) {
    for (const char* name : {"out_0.txt", "out_1.txt"}) {
        QFile f(folder() + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier");
    }
    TKorvelSaveToFile file;
    file.setFileName("out");
    file.setFilePath(folder());
    file.setWantUnique(true);
    file.Append("x");
    ASSERT_TRUE(file.Write());
    EXPECT_EQ(file.WrittenFile(), folder() + "out_2.txt");
    EXPECT_EQ(read(folder() + "out_0.txt"), QByteArray("earlier"));
    EXPECT_EQ(read(folder() + "out_1.txt"), QByteArray("earlier"));
    ASSERT_TRUE(file.Write());
    EXPECT_EQ(file.WrittenFile(), folder() + "out_3.txt");
}

TEST_F(SaveToFileTest, AFailedWriteKeepsTheLinesAndSaysWhere) {
    TKorvelSaveToFile file;
    file.setFileName("out");
    file.setFilePath(folder() + "missing/folder/");
    file.Append("keep me");
    EXPECT_FALSE(file.Write());
    EXPECT_TRUE(file.ErrorString().contains("missing/folder/out.txt"));
    EXPECT_EQ(file.Lines(), QStringList{"keep me"});
}

TEST_F(SaveToFileTest, GetFileLoadsAnExistingFileOnly) {
    TKorvelSaveToFile file;
    file.Append("collected");
    file.getFile(folder(), "absent", ".txt");
    EXPECT_EQ(file.Lines(), QStringList{"collected"});
    {
        QFile f(folder() + "present.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("one\r\ntwo\r\n");
    }
    file.getFile(folder(), "present", ".txt");
    EXPECT_EQ(file.Lines(), (QStringList{"one", "two"}));
    EXPECT_EQ(TKorvelSaveToFile::thePath(), QDir::cleanPath(TestHome::appFolder()) + "/");
}

} // namespace

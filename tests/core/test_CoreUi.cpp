// The window-side pieces every window shares: presenting a result, opening the browser.
#include "core/Browser.h"
#include "core/MessageBoxes.h"
#include "tests/support/ShellTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

using namespace ShellTest;

// --- results --------------------------------------------------------------------------------

TEST(Results, KindTellsWhetherTheOperationWasDoneFailedOrAsks) {
    const struct {
        TResult result;
        bool ok, failed, asks;
    } cases[] = {
        {TResult::Done(), true, false, false},
        {TResult::Done(QStringLiteral("Saved."), QStringLiteral("Backup")), true, false, false},
        {TResult::Warning(QStringLiteral("Partly."), QStringLiteral("Folders")), false, true, false},
        {TResult::Error(QStringLiteral("Not done."), QStringLiteral("Restore")), false, true, false},
        {TResult::Question(QStringLiteral("Go on?"), QStringLiteral("Update")), false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result.text.toStdString());
        EXPECT_EQ(c.result.ok(), c.ok);
        EXPECT_EQ(c.result.failed(), c.failed);
        EXPECT_EQ(c.result.asks(), c.asks);
    }
}

TEST(Results, ShowResultShowsWithTheKindAsksQuestionsAndSkipsEmptyTexts) {
    MessageLog log;
    log.answers = {true, false};
    EXPECT_TRUE(ShowResult(TResult::Done()));
    EXPECT_TRUE(ShowResult(TResult::Done(QStringLiteral("Done.\r\nAll stored."), QStringLiteral("Import"))));
    EXPECT_TRUE(
        ShowResult(TResult::Warning(QStringLiteral("Two folders missing."), QStringLiteral("Folders"))));
    EXPECT_TRUE(ShowResult(TResult::Error(QStringLiteral("Not restored."), QStringLiteral("Restore"))));
    EXPECT_TRUE(ShowResult(TResult::Question(QStringLiteral("Download?"), QStringLiteral("Update"))));
    EXPECT_FALSE(ShowResult(TResult::Question(QStringLiteral("Download now?"), QStringLiteral("Update"))));

    ASSERT_EQ(log.messages.size(), 3u) << "a result without text shows nothing";
    EXPECT_EQ(log.messages[0].text, QStringLiteral("Done.\r\nAll stored."));
    EXPECT_EQ(log.messages[0].caption, QStringLiteral("Import"));
    EXPECT_EQ(log.messages[0].icon, MessageIcon::Information);
    EXPECT_EQ(log.messages[1].icon, MessageIcon::Warning);
    EXPECT_EQ(log.messages[2].icon, MessageIcon::Error);
    ASSERT_EQ(log.questions.size(), 2u);
    EXPECT_EQ(log.questions[0].icon, MessageIcon::Question);
    EXPECT_EQ(log.questions[1].text, QStringLiteral("Download now?"));
}

namespace {
struct BoxSeen {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption;
    QString text;
    QStringList buttons;
};

// Answers the next message box with the button of the given text, noting what it showed.
void answerNextBox(BoxSeen& seen, const QString& button) {
    QTimer::singleShot(0, [&seen, button] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return answerNextBox(seen, button);
        seen.icon = box->icon();
        seen.caption = box->windowTitle();
        seen.text = box->text();
        for (QAbstractButton* b : box->buttons()) {
            seen.buttons << QString(b->text()).remove(QLatin1Char('&'));
            if (QString(b->text()).remove(QLatin1Char('&')) == button)
                b->click();
        }
    });
}
} // namespace

TEST(Results, TheMessageBoxIconFollowsTheKindAndQuestionsGetYesAndNo) {
    const struct {
        TResult result;
        QMessageBox::Icon icon;
        QStringList buttons;
        const char* press;
        bool answer;
    } cases[] = {
        {TResult::Done(QStringLiteral("Stored.\r\nAll of it."), QStringLiteral("Import")),
         QMessageBox::Information,
         {"OK"},
         "OK",
         true},
        {TResult::Warning(QStringLiteral("Partly."), QStringLiteral("Folders")),
         QMessageBox::Warning,
         {"OK"},
         "OK",
         true},
        {TResult::Error(QStringLiteral("Not done."), QStringLiteral("Error")),
         QMessageBox::Critical,
         {"OK"},
         "OK",
         true},
        {TResult::Question(QStringLiteral("Go on?"), QStringLiteral("Information")),
         QMessageBox::Question,
         {"Yes", "No"},
         "Yes",
         true},
        {TResult::Question(QStringLiteral("Go on?"), QStringLiteral("Information")),
         QMessageBox::Question,
         {"Yes", "No"},
         "No",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result.caption.toStdString() + " " + c.press);
        BoxSeen seen;
        answerNextBox(seen, QLatin1String(c.press));
        EXPECT_EQ(ShowResultBox(c.result), c.answer);
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_EQ(seen.caption, c.result.caption);
        EXPECT_EQ(seen.text, QString(c.result.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        QStringList sorted = seen.buttons;
        sorted.sort();
        QStringList expected = c.buttons;
        expected.sort();
        EXPECT_EQ(sorted, expected);
    }
}

TEST(Results, AResultMayBeShownWithAnIconOtherThanItsKinds) {
    const struct {
        TResult result;
        MessageIcon icon;
        bool ok, failed, asks;
    } cases[] = {
        {TResult::Refused(QStringLiteral("Bad file."), QStringLiteral("Bad Format.")),
         MessageIcon::Information, false, true, false},
        {TResult::Question(QStringLiteral("Download?"), QStringLiteral("Information"))
             .withIcon(MessageIcon::Information),
         MessageIcon::Information, false, false, true},
        {TResult::Question(QStringLiteral("Cancel?"), QStringLiteral("Cancel"))
             .withIcon(MessageIcon::Warning),
         MessageIcon::Warning, false, false, true},
        {TResult::Error(QStringLiteral("Not done."), QStringLiteral("Restore")), MessageIcon::Error, false,
         true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result.text.toStdString());
        EXPECT_EQ(c.result.icon(), c.icon);
        EXPECT_EQ(c.result.ok(), c.ok);
        EXPECT_EQ(c.result.failed(), c.failed);
        EXPECT_EQ(c.result.asks(), c.asks);
    }
}

TEST(Results, InstalledHandlersShowBoxesWithTheResultsIcon) {
    const MessageHandler previousMessage = SetMessageHandler(nullptr);
    const QuestionHandler previousQuestion = SetQuestionHandler(nullptr);
    InstallMessageBoxHandlers();

    BoxSeen shown;
    answerNextBox(shown, QStringLiteral("OK"));
    ShowResult(TResult::Warning(QStringLiteral("Saved."), QStringLiteral("Backup")));
    EXPECT_EQ(shown.icon, QMessageBox::Warning);
    EXPECT_EQ(shown.buttons, QStringList{QStringLiteral("OK")});

    BoxSeen refused;
    answerNextBox(refused, QStringLiteral("OK"));
    ShowResult(TResult::Refused(QStringLiteral("Not an import file."), QStringLiteral("Bad Format.")));
    EXPECT_EQ(refused.icon, QMessageBox::Information);

    // A question may carry the information icon; it keeps it.
    BoxSeen asked;
    answerNextBox(asked, QStringLiteral("Yes"));
    EXPECT_TRUE(ShowResult(TResult::Question(QStringLiteral("Download?"), QStringLiteral("Information"))
                               .withIcon(MessageIcon::Information)));
    EXPECT_EQ(asked.icon, QMessageBox::Information);
    EXPECT_EQ(asked.buttons.size(), 2);

    BoxSeen result;
    answerNextBox(result, QStringLiteral("No"));
    EXPECT_FALSE(ShowResult(TResult::Question(QStringLiteral("Go on?"), QStringLiteral("Purge"))));
    EXPECT_EQ(result.icon, QMessageBox::Question);

    SetMessageHandler(previousMessage);
    SetQuestionHandler(previousQuestion);
}

// --- browser --------------------------------------------------------------------------------

namespace {
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};
} // namespace

TEST(Browser, OpensQuotedFilesAndWebPagesWithoutTheQuotes) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    OpenInBrowser(QStringLiteral("\"/opt/ohmix app/help/index.htm\""));
    OpenInBrowser(QStringLiteral("http://www.bom.gov.au/climate/data"));
    OpenInBrowser(QString());
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));

    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(QStringLiteral("/opt/ohmix app/help/index.htm")));
    EXPECT_EQ(catcher.urls[1], QUrl(QStringLiteral("http://www.bom.gov.au/climate/data")));
}

#include "test_CoreUi.moc"

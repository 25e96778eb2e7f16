#include "analysis/BillVerdict.h"
#include "shell/TfrmMain.h"
#include "tests/support/ShellTestSupport.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QUrl>
#include <gtest/gtest.h>

using namespace ShellTest;

namespace {
const QString kSourcePages = QStringLiteral(OHMIX_HELP_SOURCE);
const QString kBuiltPages = QStringLiteral(OHMIX_HELP_BUILT);

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

QStringList filesOf(const QString& folder, const QStringList& patterns) {
    return QDir(folder).entryList(patterns, QDir::Files, QDir::Name);
}

struct Page {
    QString name;
    QString text;
    bool validUtf8 = false;
};

Page readPage(const QString& folder, const QString& name) {
    Page page{name, QString(), false};
    QStringDecoder decode(QStringDecoder::Utf8);
    page.text = decode(fileBytes(QDir(folder).filePath(name)));
    page.validUtf8 = !decode.hasError();
    return page;
}

QList<Page> sourcePages() {
    QList<Page> pages;
    for (const QString& name : filesOf(kSourcePages, {QStringLiteral("*.htm")}))
        pages << readPage(kSourcePages, name);
    return pages;
}

// The text of the first element of that tag, tags inside it removed and blanks folded.
QString elementText(const QString& html, const QString& tag) {
    const QRegularExpression element(QStringLiteral("<%1\\b[^>]*>(.*?)</%1>").arg(tag),
                                     QRegularExpression::DotMatchesEverythingOption |
                                         QRegularExpression::CaseInsensitiveOption);
    QString inner = element.match(html).captured(1);
    inner.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return inner.simplified();
}

QStringList attributeValues(const QString& html, const QString& pattern) {
    QStringList values;
    auto it = QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption).globalMatch(html);
    while (it.hasNext())
        values << it.next().captured(1);
    return values;
}
QStringList linksOf(const QString& html) {
    return attributeValues(html, QStringLiteral("\\b(?:href|src)\\s*=\\s*\"([^\"]*)\""));
}
QSet<QString> idsOf(const QString& html) {
    const QStringList ids = attributeValues(html, QStringLiteral("\\bid\\s*=\\s*\"([^\"]*)\""));
    return QSet<QString>(ids.begin(), ids.end());
}
} // namespace

// Each item of Help, Show Help opens its page on a main window whose help folder holds the pages
// the build ships; the pages are also in the source folder.
TEST(HelpPages, EveryItemOfTheHelpMenuOpensAShippedPage) {
    const QMap<QString, QString> expected{
        {QStringLiteral("Index"), QStringLiteral("index.htm")},
        {QStringLiteral("Menus"), QStringLiteral("menus.htm")},
        {QStringLiteral("Bill Details Window"), QStringLiteral("billDetailshtm.htm")},
        {QStringLiteral("Meter Details"), QStringLiteral("meterDetailshtm.htm")},
        {QStringLiteral("Things to know"), QStringLiteral("thingstoknow.htm")},
        {QStringLiteral("Button Assignments"), QStringLiteral("buttons.htm")},
        {QStringLiteral("Options"), QStringLiteral("meterDetails.htm")},
        {QStringLiteral("PV Details"), QStringLiteral("PVDetails.htm")},
        {QStringLiteral("PV Data Entry"), QStringLiteral("PVDataEntry.htm")},
        {QStringLiteral("Solar Exposure"), QStringLiteral("solarExposure.htm")},
        {QStringLiteral("About"), QStringLiteral("about.htm")},
    };

    resetStores();
    const AppFolders folders = AppFolders::ForApplicationFolder(newAppFolder());
    ASSERT_TRUE(QDir().mkpath(folders.helpFolder));
    for (const QString& name : filesOf(kBuiltPages, {QStringLiteral("*")}))
        ASSERT_TRUE(QFile::copy(QDir(kBuiltPages).filePath(name), folders.helpFolder + name))
            << name.toStdString();

    MessageLog log;
    TfrmMain window(folders);
    QMenu* showHelp = window.findChild<QMenu*>(QStringLiteral("ShowHelp1"));
    ASSERT_NE(showHelp, nullptr);

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QMap<QString, QString> opened;
    for (QAction* item : showHelp->actions()) {
        if (item->isSeparator())
            continue;
        const QString caption = QString(item->text()).remove(QLatin1Char('&'));
        catcher.urls.clear();
        log.messages.clear();
        item->trigger();
        if (catcher.urls.size() == 1)
            opened[caption] = QFileInfo(catcher.urls.first().toLocalFile()).fileName();
        else
            ADD_FAILURE() << caption.toStdString() << " opened no page: "
                          << (log.messages.empty() ? std::string("no message")
                                                   : log.messages.front().text.toStdString());
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    for (auto it = expected.begin(); it != expected.end(); ++it) {
        EXPECT_EQ(opened.value(it.key()), it.value()) << "Help, Show Help, " << it.key().toStdString();
        EXPECT_TRUE(QFileInfo::exists(QDir(kSourcePages).filePath(it.value()))) << it.value().toStdString();
    }
    EXPECT_EQ(opened.size(), expected.size()) << "the menu has items this test does not know";
}

// A page changed since the last build would otherwise show its old text in the program.
// The help of the Bill Verification page says what the difference compares in the words the page
// itself shows.
TEST(HelpPages, BillVerificationSaysWhatTheDifferenceComparesInThePagesWords) {
    const Page page = readPage(kSourcePages, QStringLiteral("billDetailshtm.htm"));
    QString text = page.text;
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    EXPECT_TRUE(text.simplified().contains(DifferenceExplanation())) << DifferenceExplanation().toStdString();
}

TEST(HelpPages, TheBuildCopiesEveryPageAsWritten) {
    const QStringList sources = filesOf(kSourcePages, {QStringLiteral("*.htm"), QStringLiteral("*.css")});
    ASSERT_FALSE(sources.isEmpty());
    for (const QString& name : sources) {
        const QString built = QDir(kBuiltPages).filePath(name);
        ASSERT_TRUE(QFileInfo::exists(built)) << built.toStdString();
        EXPECT_TRUE(fileBytes(built) == fileBytes(QDir(kSourcePages).filePath(name)))
            << name.toStdString() << " is stale";
    }
}

// Every page opens on its own in a browser: UTF-8 as declared, a title and a heading, no scripts.
TEST(HelpPages, EveryPageHasATitleAndAHeading) {
    const QList<Page> pages = sourcePages();
    ASSERT_FALSE(pages.isEmpty());
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name.toStdString());
        EXPECT_TRUE(page.validUtf8);
        EXPECT_TRUE(page.text.startsWith(QStringLiteral("<!DOCTYPE html>"), Qt::CaseInsensitive));
        EXPECT_TRUE(page.text.contains(QRegularExpression(QStringLiteral("<meta\\s+charset=\"utf-8\""),
                                                          QRegularExpression::CaseInsensitiveOption)));
        EXPECT_FALSE(elementText(page.text, QStringLiteral("title")).isEmpty());
        EXPECT_FALSE(elementText(page.text, QStringLiteral("h1")).isEmpty());
        EXPECT_FALSE(page.text.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    }
}

// Links and resources stay inside the help folder, each one reaches its file and its anchor, and
// every page can be reached from the index.
TEST(HelpPages, EveryLinkResolvesAndEveryPageIsReachableFromTheIndex) {
    QMap<QString, Page> pages;
    for (const Page& page : sourcePages())
        pages.insert(page.name, page);
    ASSERT_TRUE(pages.contains(QStringLiteral("index.htm")));

    QMap<QString, QStringList> linkedPages;
    for (const Page& page : pages) {
        for (const QString& link : linksOf(page.text)) {
            SCOPED_TRACE(QStringLiteral("%1 -> %2").arg(page.name, link).toStdString());
            EXPECT_FALSE(link.contains(QRegularExpression(QStringLiteral("^[a-zA-Z][a-zA-Z0-9+.-]*:|^//"))))
                << "the help works offline: no link leaves the help folder";
            const qsizetype hash = link.indexOf(QLatin1Char('#'));
            const QString file = hash < 0 ? link : link.left(hash);
            const QString anchor = hash < 0 ? QString() : link.mid(hash + 1);
            const QString target = file.isEmpty() ? page.name : file;
            EXPECT_FALSE(target.contains(QLatin1Char('/'))) << "every file is in the help folder itself";
            ASSERT_TRUE(QFileInfo::exists(QDir(kSourcePages).filePath(target)));
            if (pages.contains(target))
                linkedPages[page.name] << target;
            if (!anchor.isEmpty()) {
                ASSERT_TRUE(pages.contains(target)) << "an anchor needs a page";
                EXPECT_TRUE(idsOf(pages[target].text).contains(anchor)) << "no element has this id";
            }
        }
    }

    QSet<QString> reached{QStringLiteral("index.htm")};
    QStringList todo{QStringLiteral("index.htm")};
    while (!todo.isEmpty())
        for (const QString& next : linkedPages.value(todo.takeFirst()))
            if (!reached.contains(next)) {
                reached.insert(next);
                todo << next;
            }
    for (const QString& name : pages.keys())
        EXPECT_TRUE(reached.contains(name)) << name.toStdString() << " cannot be reached from index.htm";
}

#include "test_HelpPages.moc"

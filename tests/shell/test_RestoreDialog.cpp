// Tools, Restore Database: the chooser offers every copy a restore takes, the copies taken before
// imports included, also those earlier versions left in "Bakups", and restores the one chosen.
#include "core/Backups.h"
#include "core/DatabaseCopy.h"
#include "core/Maintenance.h"
#include "framework/TKorvelODBConnect.h"
#include "shell/TfrmMain.h"
#include "shell/TfrmRestore.h"
#include "tests/support/ShellTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace ShellTest;

namespace {

class RestoreDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetStores();
        folders = AppFolders::ForApplicationFolder(newAppFolder());
    }
    void TearDown() override { resetStores(); }

    void addMeter(const char* nmi) {
        TOdbcSession s;
        ASSERT_TRUE(s.open(TestHome::sqliteConnectionString(folders.workingDatabaseFile)));
        ASSERT_TRUE(s.exec(QStringLiteral("INSERT INTO meter(nmi) VALUES(?)"), {QString::fromLatin1(nmi)}));
    }
    QString meters() {
        TOdbcSession s;
        EXPECT_TRUE(s.open(TestHome::sqliteConnectionString(folders.workingDatabaseFile)));
        return s
            .value(QStringLiteral("SELECT group_concat(nmi, ',') FROM (SELECT nmi FROM meter ORDER BY id)"))
            .toString();
    }
    // Runs Tools, Restore Database, answering Yes, and hands the chooser to `use` while it is open.
    void restoreWith(TfrmMain& w, const std::function<void(TfrmRestore&)>& use) {
        log.answers = {true};
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* chooser = qobject_cast<TfrmRestore*>(QApplication::activeModalWidget());
            ASSERT_NE(chooser, nullptr);
            seen = true;
            use(*chooser);
            if (chooser->isVisible())
                chooser->bnCancel->click();
        });
        w.findChild<QAction*>(QStringLiteral("RestoreDatabase1"))->trigger();
        EXPECT_TRUE(seen) << "the chooser did not open";
    }
    static QStringList paths(const TfrmRestore& chooser) {
        QStringList out;
        for (int i = 0; i < chooser.lvCopies->topLevelItemCount(); ++i)
            out << chooser.lvCopies->topLevelItem(i)->data(0, Qt::UserRole).toString();
        return out;
    }

    AppFolders folders;
    MessageLog log;
};

TEST_F(RestoreDialogTest, OffersTheCopiesOfBothFoldersAndRestoresTheOneChosen) {
    TfrmMain w(folders); // the start-up makes the working database
    ASSERT_TRUE(QFileInfo::exists(folders.workingDatabaseFile));
    addMeter("NMIOLDCOPY");
    const QString earlier =
        DatabaseCopy::NextDatedName(Backups::EarlierImportCopiesFolder(folders), QDate(2023, 1, 2));
    ASSERT_TRUE(DatabaseCopy::CopyDatabase(folders.workingDatabaseFile, earlier).ok());
    addMeter("NMIBACKUP");
    const Maintenance::CopyResult backup =
        Maintenance::BackupDatabase(folders.workingDatabaseFile, folders.backupsFolder);
    ASSERT_TRUE(backup.result.ok());
    addMeter("NMILATEST");

    restoreWith(w, [&](TfrmRestore& chooser) {
        EXPECT_EQ(chooser.windowTitle(), QStringLiteral("Restore from Backup"));
        const QStringList offered = paths(chooser);
        EXPECT_EQ(offered.size(), 2) << offered.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(offered.contains(backup.file));
        const qsizetype at = offered.indexOf(QFileInfo(earlier).absoluteFilePath());
        ASSERT_GE(at, 0) << "the copy an earlier version took before an import is offered";
        EXPECT_EQ(chooser.lvCopies->topLevelItem(int(at))->text(1), QStringLiteral("Copy before an import"));
        chooser.lvCopies->setCurrentItem(chooser.lvCopies->topLevelItem(int(at)));
        chooser.bnRestore->click();
    });
    EXPECT_EQ(meters(), QStringLiteral("NMIOLDCOPY"));
    ASSERT_FALSE(log.messages.empty());
    EXPECT_EQ(log.messages.back().caption, QStringLiteral("Restore from Backup"));
    EXPECT_EQ(log.messages.back().icon, MessageIcon::Information) << log.messages.back().text.toStdString();

    // The database the restore replaced was kept, and is offered next time, newest first.
    restoreWith(w, [&](TfrmRestore& chooser) {
        const QStringList offered = paths(chooser);
        ASSERT_EQ(offered.size(), 3);
        EXPECT_EQ(chooser.lvCopies->topLevelItem(0)->text(1), QStringLiteral("Kept before a restore"));
        chooser.bnRestore->click(); // the first is chosen
    });
    EXPECT_EQ(meters(), QStringLiteral("NMIOLDCOPY,NMIBACKUP,NMILATEST"));
}

TEST_F(RestoreDialogTest, WithoutCopiesNothingCanBeRestoredFromTheList) {
    TfrmMain w(folders);
    addMeter("NMIKEPT");
    const qsizetype messagesBefore = qsizetype(log.messages.size());
    restoreWith(w, [&](TfrmRestore& chooser) {
        EXPECT_EQ(chooser.lvCopies->topLevelItemCount(), 0);
        EXPECT_FALSE(chooser.bnRestore->isEnabled());
        EXPECT_TRUE(chooser.lbCopies->text().contains(QLatin1String("There are no backups")))
            << chooser.lbCopies->text().toStdString();
        EXPECT_TRUE(chooser.bnBrowse->isEnabled());
    });
    EXPECT_EQ(qsizetype(log.messages.size()), messagesBefore) << "cancelled: nothing was restored or said";
    EXPECT_EQ(meters(), QStringLiteral("NMIKEPT"));
}

} // namespace

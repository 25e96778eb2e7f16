// The meter and read cycle lists the meter details, import and purge windows offer, on a real
// database made by the program's schema.
#include "core/MeterLists.h"
#include "core/Schema.h"
#include "framework/TKorvelODBConnect.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

namespace {

class MeterListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString file = TestHome::newDatabaseFile(QStringLiteral("lists"));
        TOdbcSession s;
        ASSERT_TRUE(s.open(SqliteConnectText(file))) << s.lastError().toStdString();
        ASSERT_TRUE(CreateMeterReadingsSchema(s));
        db.setDSNLessConnection(true);
        db.setDatabaseType(dbTypes::sqlite);
        db.setDatabaseName(file);
        db.setConnected(true);
        QObject::connect(&db, &TKorvelODBConnect::reported, &receiver,
                         [this](const TResult& r) { reports.push_back(r); });
    }
    void insert(const QString& sql, const QVariantList& params) {
        EXPECT_TRUE(db.ExecParams(sql, params)) << db.LastError().toStdString();
    }
    qint64 addMeter(const QVariant& nmi, const QVariant& address) {
        insert(QStringLiteral("INSERT INTO meter(nmi, address) VALUES(?, ?)"), {nmi, address});
        return db.ValueParams(QStringLiteral("SELECT MAX(id) FROM meter")).toLongLong();
    }
    qint64 addCycle(qint64 meter, const QString& from, const QString& to) {
        insert(QStringLiteral("INSERT INTO readCycle(nmiId, dateFrom, dateTo) VALUES(?, ?, ?)"),
               {meter, from, to});
        return db.ValueParams(QStringLiteral("SELECT MAX(id) FROM readCycle")).toLongLong();
    }
    static QStringList texts(const TKorvelListEntries& entries) {
        QStringList out;
        for (const TKorvelListEntry& e : entries)
            out << e.text;
        return out;
    }
    static std::vector<int> ids(const TKorvelListEntries& entries) {
        std::vector<int> out;
        for (const TKorvelListEntry& e : entries)
            out.push_back(e.id);
        return out;
    }

    TKorvelODBConnect db;
    QObject receiver;
    TResults reports;
};

} // namespace

TEST_F(MeterListsTest, MetersAreListedByNmiOrByAddressWithTheirIds) {
    // NMI order and address order differ on purpose.
    const int c = int(addMeter(QStringLiteral("6407000003"), QStringLiteral("1 Acacia Ave")));
    const int a = int(addMeter(QStringLiteral("6407000001"), QStringLiteral("9 Zig Zag Rd")));
    const int b = int(addMeter(QStringLiteral("6407000002"), QStringLiteral("5 Mill St")));

    const TKorvelListEntries byNmi = MeterLists::Meters(db, MeterLists::MeterOrder::ByNmi);
    EXPECT_EQ(texts(byNmi), (QStringList{"6407000001", "6407000002", "6407000003"}));
    EXPECT_EQ(ids(byNmi), (std::vector<int>{a, b, c}));
    const TKorvelListEntries byAddress = MeterLists::Meters(db, MeterLists::MeterOrder::ByAddress);
    EXPECT_EQ(texts(byAddress), (QStringList{"6407000003", "6407000002", "6407000001"}));
    EXPECT_EQ(ids(byAddress), (std::vector<int>{c, b, a}));
    EXPECT_TRUE(reports.empty());
}

TEST_F(MeterListsTest, AMetersAddressIsItsTextOrEmpty) {
    const qint64 quoted = addMeter(QStringLiteral("QB01"), QStringLiteral("3/17 O'Connell St"));
    const qint64 none = addMeter(QStringLiteral("QB02"), QVariant());
    const struct {
        qint64 id;
        QString address;
    } cases[] = {{quoted, QStringLiteral("3/17 O'Connell St")}, {none, QString()}, {999, QString()}};
    for (const auto& c : cases)
        EXPECT_EQ(MeterLists::MeterAddress(db, c.id), c.address) << c.id;
}

TEST_F(MeterListsTest, ReadCyclesAreTheMetersOwnByTheirToDate) {
    const qint64 meter = addMeter(QStringLiteral("QB01"), QStringLiteral("1 First St"));
    const qint64 other = addMeter(QStringLiteral("QB02"), QStringLiteral("2 Second St"));
    const int march = int(addCycle(meter, QStringLiteral("2021/03/01"), QStringLiteral("2021/03/31")));
    addCycle(other, QStringLiteral("2021/02/01"), QStringLiteral("2021/02/28"));
    const int january = int(addCycle(meter, QStringLiteral("2021/01/01"), QStringLiteral("2021/01/31")));

    const TKorvelListEntries cycles = MeterLists::ReadCycles(db, meter);
    EXPECT_EQ(texts(cycles), (QStringList{"2021/01/01 to 2021/01/31", "2021/03/01 to 2021/03/31"}));
    EXPECT_EQ(ids(cycles), (std::vector<int>{january, march}));
    EXPECT_TRUE(MeterLists::ReadCycles(db, 999).empty());
}

TEST_F(MeterListsTest, WithoutAConnectionTheListsAreEmptyAndOnlyAFailedConnectionIsReported) {
    addMeter(QStringLiteral("QB01"), QStringLiteral("1 First St"));
    db.setConnected(false); // not connected: empty, and nothing to tell
    EXPECT_TRUE(MeterLists::Meters(db, MeterLists::MeterOrder::ByNmi).empty());
    EXPECT_TRUE(MeterLists::MeterAddress(db, 1).isEmpty());
    EXPECT_TRUE(reports.empty());

    db.setDSNLessConnection(false); // a data source that is not registered: the connection fails
    db.setDatasourceName(QStringLiteral("notRegistered"));
    db.setConnected(true);
    EXPECT_TRUE(MeterLists::Meters(db, MeterLists::MeterOrder::ByNmi).empty());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].caption, QStringLiteral("Information"));
    EXPECT_EQ(reports[0].icon(), MessageIcon::Error);
}

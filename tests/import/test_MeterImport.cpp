#include "core/Schema.h"
#include "framework/TKorvelODBConnect.h"
#include "import/MeterImport.h"
#include "import/Nem12Converter.h"
#include "tests/import/ImportFileFixture.h"
#include "tests/import/Nem12TestSupport.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

class MeterImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        db.setDSNLessConnection(true);
        db.setConnectionString(
            TestHome::sqliteConnectionString(TestHome::newDatabasePath(QStringLiteral("import"))));
        db.setConnected(true);
        TOdbcSession s(db);
        ASSERT_TRUE(CreateMeterReadingsSchema(s)) << s.lastError().toStdString();
        options.sqlRecordFile = TestHome::root() + QStringLiteral("/sql_out/read-%1.sql").arg(++counter);
    }
    int count(const QString& sql) { return db.GetIntValue(sql); }
    QString text(const QString& sql) { return db.GetFieldValue(sql); }
    // Every value of every row, row after row.
    QStringList rows(const QString& sql) {
        QStringList out;
        TOdbcSession s(db);
        s.query(sql, {}, [&out](const QVariantList& row) {
            for (const QVariant& v : row)
                out << v.toString();
            return true;
        });
        return out;
    }
    QStringList record() {
        QFile f(options.sqlRecordFile);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    static inline int counter = 0;
    TKorvelODBConnect db;
    MeterImport::Options options;
};

TEST_F(MeterImportTest, CreatesMeterAndCycleAndStoresAllButTheLastDay) {
    TImport rates;
    rates.rateChange1 = true;
    rates.cycleDateFrom = QStringLiteral("2021/11/15");
    rates.cycleDateTo = QStringLiteral("2021/11/17");
    rates.rateChange1From = QStringLiteral("2021/11/16");
    rates.rateChange1To = QStringLiteral("2021/11/17");
    const QString file = writeImportFile(QStringLiteral("three.nem.csv"), QStringLiteral("NMI0000001"),
                                         QDate(2021, 11, 15), 3, rates);
    const MeterImport::Result r = MeterImport::ImportMeterFile(db, file, options);
    ASSERT_EQ(r.outcome, MeterImport::Outcome::Imported) << r.message.text.toStdString();
    EXPECT_EQ(r.stored, 96);
    EXPECT_EQ(r.header.recordsToImport(), 96);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readings")), 96);
    EXPECT_EQ(text(QStringLiteral("SELECT nmi FROM meter")), QStringLiteral("NMI0000001"));
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT COUNT(*) FROM readings WHERE meterId = (SELECT id FROM meter) AND periodId = "
                  "(SELECT id FROM readCycle)")),
              96);
    EXPECT_EQ(
        db.getFieldValuesList(QStringLiteral("SELECT dateFrom, dateTo, readMonth, recsImported, singleRate, "
                                             "rateChange1From, rateChange1To FROM readCycle"),
                              7),
        (QStringList{"2021/11/15", "2021/11/17", "11", "96", "1", "2021/11/16", "2021/11/17"}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readings WHERE pollDate = '2021/11/17'")), 0);
    // Interval 48 is "00:00" of its own day; values as in the file.
    EXPECT_EQ(db.getFieldValuesList(
                  QStringLiteral("SELECT pollDate, pollTime, kwh, periodType, controlledLoad, solarPart "
                                 "FROM readings ORDER BY id LIMIT 1 OFFSET 47"),
                  6),
              (QStringList{"2021/11/15", "00:00", "0.048", "OFFPEAK", "0.5", "0.25"}));

    const QStringList statements = record();
    ASSERT_EQ(statements.size(), 96);
    EXPECT_EQ(
        statements.first(),
        QStringLiteral("INSERT INTO Readings (meterId,   periodId, pollDate, pollTime, kwh, periodType, "
                       "peakPart, controlledLoad, solarPart) VALUES(1,1,'2021/11/15','0:30',0.001,"
                       "'OFFPEAK',0,0.5,0.25);"));

    // The same file again stops before storing anything.
    const MeterImport::Result again = MeterImport::ImportMeterFile(db, file, options);
    EXPECT_EQ(again.outcome, MeterImport::Outcome::AlreadyImported);
    EXPECT_EQ(again.message.text,
              QStringLiteral("Readings have already been imported for the selected read cycle"));
    EXPECT_EQ(again.message.caption, QStringLiteral("Stop"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readings")), 96);
}

// The SQL record is the literal form of the statements that ran: run as it stands on an empty
// database it stores the same readings, and it keeps every figure exactly as the file has it.
TEST_F(MeterImportTest, TheSqlRecordStoresWhatTheImportStored) {
    const QString file =
        writeImportFile(QStringLiteral("record.nem.csv"), QStringLiteral("NMI'0001"), QDate(2021, 2, 1), 3,
                        {}, [](int line, QString text) {
                            if (line == 5) // figures as a NEM12 file may write them
                                return text.replace(QStringLiteral(",0.001,OFFPEAK,0,0.5,0.25"),
                                                    QStringLiteral(",0.1230,OFFPEAK,0,.5,12"));
                            return text;
                        });
    const MeterImport::Result r = MeterImport::ImportMeterFile(db, file, options);
    ASSERT_EQ(r.outcome, MeterImport::Outcome::Imported) << r.message.text.toStdString();
    const QStringList statements = record();
    ASSERT_EQ(statements.size(), 96);
    EXPECT_EQ(statements.first(),
              QStringLiteral("INSERT INTO Readings (meterId,   periodId, pollDate, pollTime, kwh, "
                             "periodType, peakPart, controlledLoad, solarPart) VALUES(1,1,"
                             "'2021/02/01','0:30',0.1230,'OFFPEAK',0,.5,12);"));

    const QString all =
        QStringLiteral("SELECT meterId, periodId, pollDate, pollTime, kwh, typeof(kwh), periodType, "
                       "peakPart, controlledLoad, solarPart FROM readings ORDER BY id");
    const QStringList imported = rows(all);
    ASSERT_TRUE(db.ExecDirect(QStringLiteral("DELETE FROM readings"), true));
    for (const QString& statement : statements)
        ASSERT_TRUE(db.ExecDirect(statement, true))
            << statement.toStdString() << db.LastError().toStdString();
    EXPECT_EQ(rows(all), imported);
    EXPECT_EQ(imported.mid(0, 10),
              (QStringList{"1", "1", "2021/02/01", "0:30", "0.123", "real", "OFFPEAK", "0", "0.5", "12"}));
}

TEST_F(MeterImportTest, LastDayOneDayFileAndChosenMeter) {
    struct Case {
        int days;
        bool importLastDay;
        int stored;
    };
    const Case cases[] = {{3, true, 144}, {1, false, 0}, {1, true, 48}};
    int n = 0;
    for (const Case& c : cases) {
        const QString nmi = QStringLiteral("NMI00000%1").arg(++n, 2, 10, QLatin1Char('0'));
        options.importLastDay = c.importLastDay;
        const QString file =
            writeImportFile(QStringLiteral("case%1.nem.csv").arg(n), nmi, QDate(2022, 2, 1), c.days);
        const MeterImport::Result r = MeterImport::ImportMeterFile(db, file, options);
        ASSERT_EQ(r.outcome, MeterImport::Outcome::Imported) << r.message.text.toStdString();
        EXPECT_EQ(r.stored, c.stored) << c.days << " " << c.importLastDay;
        EXPECT_EQ(
            count(QStringLiteral("SELECT recsImported FROM readCycle WHERE id = %1").arg(r.readCycleId)),
            c.stored);
    }
    // A meter chosen in the list gives the readings its id, whatever the file's NMI.
    ASSERT_TRUE(db.ExecDirect(QStringLiteral("INSERT INTO meter(id, nmi) VALUES(40, 'CHOSEN')"), true));
    options.selectedMeterId = 40;
    options.selectedNmi = QStringLiteral("CHOSEN");
    const QString file =
        writeImportFile(QStringLiteral("chosen.nem.csv"), QStringLiteral("OTHER"), QDate(2022, 3, 1), 2);
    const MeterImport::Result r = MeterImport::ImportMeterFile(db, file, options);
    ASSERT_EQ(r.outcome, MeterImport::Outcome::Imported);
    EXPECT_EQ(r.meterId, 40);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readings WHERE meterId = 40")), 96);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM meter WHERE nmi = 'OTHER'")), 0);
}

TEST_F(MeterImportTest, ExistingCycleWithNothingImportedReceivesTheReadings) {
    ASSERT_TRUE(db.ExecDirect(QStringLiteral("INSERT INTO meter(id, nmi) VALUES(3, 'NMI3')"), true));
    ASSERT_TRUE(
        db.ExecDirect(QStringLiteral("INSERT INTO readCycle(id, nmiId, dateFrom, dateTo, recsImported) "
                                     "VALUES(8, 3, '2022/05/01', '2022/05/03', 0)"),
                      true));
    const QString file =
        writeImportFile(QStringLiteral("existing.nem.csv"), QStringLiteral("NMI3"), QDate(2022, 5, 1), 3);
    const MeterImport::Result r = MeterImport::ImportMeterFile(db, file, options);
    ASSERT_EQ(r.outcome, MeterImport::Outcome::Imported) << r.message.text.toStdString();
    EXPECT_EQ(r.readCycleId, 8);
    EXPECT_EQ(r.periodId, 8);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readCycle")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readings WHERE periodId = 8 AND meterId = 3")), 96);
    EXPECT_EQ(count(QStringLiteral("SELECT recsImported FROM readCycle WHERE id = 8")), 96);
}

TEST_F(MeterImportTest, RateChangeTwoAloneIsStoredAsTheFirst) {
    TImport rates;
    rates.rateChange2 = true;
    rates.cycleDateFrom = QStringLiteral("2021/03/01");
    rates.cycleDateTo = QStringLiteral("2021/03/03");
    rates.rateChange2From = QStringLiteral("2021/03/02");
    rates.rateChange2To = QStringLiteral("2021/03/03");
    const QString file =
        writeImportFile(QStringLiteral("rc2.nem.csv"), QStringLiteral("NMI9"), QDate(2021, 3, 1), 3, rates);
    ASSERT_EQ(MeterImport::ImportMeterFile(db, file, options).outcome, MeterImport::Outcome::Imported);
    EXPECT_EQ(db.getFieldValuesList(
                  QStringLiteral("SELECT rateChange1From, rateChange1To, rateChange2From FROM readCycle"), 3),
              (QStringList{"2021/03/02", "2021/03/03", ""}));
}

TEST_F(MeterImportTest, CancelAndFailuresLeaveNoReadingsAndTheFileImportableAgain) {
    const QString file =
        writeImportFile(QStringLiteral("cancel.nem.csv"), QStringLiteral("NMI7"), QDate(2021, 6, 1), 5);
    options.progressIntervalMs = 0;
    int calls = 0;
    MeterImport::Result r =
        MeterImport::ImportMeterFile(db, file, options, [&calls](const MeterImport::Progress& p) {
            EXPECT_EQ(p.total, 192);
            return ++calls < 50; // the user cancels half way
        });
    EXPECT_EQ(r.outcome, MeterImport::Outcome::Cancelled);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readings")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT recsImported FROM readCycle")),
              0); // the cycle stays, re-importable
    EXPECT_TRUE(record().isEmpty());

    // A value that is not a number, and a reading the database refuses: the line is named, nothing stays.
    const QString badNumber = writeImportFile(
        QStringLiteral("badnumber.nem.csv"), QStringLiteral("NMI7"), QDate(2021, 6, 1), 5, {},
        [](int line, QString text) {
            return line == 60 ? text.replace(QStringLiteral(",0.5,"), QStringLiteral(",x,")) : text;
        });
    r = MeterImport::ImportMeterFile(db, badNumber, options);
    EXPECT_EQ(r.outcome, MeterImport::Outcome::Failed);
    EXPECT_TRUE(r.message.text.contains(
        QLatin1String("Line 60 of \"badnumber.nem.csv\": the controlled load value \"x\" "
                      "is not a number.")))
        << r.message.text.toStdString();
    EXPECT_EQ(r.message.kind, MessageKind::Error);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readings")), 0);

    ASSERT_TRUE(db.ExecDirect(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON readings WHEN NEW.pollDate = '2021/06/03' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
        false));
    r = MeterImport::ImportMeterFile(db, file, options);
    EXPECT_EQ(r.outcome, MeterImport::Outcome::Failed);
    EXPECT_TRUE(r.message.text.contains(QLatin1String("line 101")))
        << r.message.text.toStdString(); // 4 header lines + 2 days + 1
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readings")), 0);

    ASSERT_TRUE(db.ExecDirect(QStringLiteral("DROP TRIGGER refuse"), false));
    r = MeterImport::ImportMeterFile(db, file, options);
    ASSERT_EQ(r.outcome, MeterImport::Outcome::Imported) << r.message.text.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readings")), 192);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readCycle")), 1);
}

TEST_F(MeterImportTest, OnlyTheLastReportIsMarkedFinishedAndComesAfterTheReadingsAreSaved) {
    const QString file =
        writeImportFile(QStringLiteral("finished.nem.csv"), QStringLiteral("NMI8"), QDate(2021, 9, 1), 5);
    options.progressIntervalMs = 0;
    std::vector<MeterImport::Progress> reports;
    const MeterImport::Result r =
        MeterImport::ImportMeterFile(db, file, options, [&](const MeterImport::Progress& p) {
            reports.push_back(p);
            if (p.finished) { // saved already: what a window shows now is final
                EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readings")), 192);
            }
            return !p.finished; // a cancel that comes too late undoes nothing
        });
    ASSERT_EQ(r.outcome, MeterImport::Outcome::Imported) << r.message.text.toStdString();
    ASSERT_GT(reports.size(), 2u);
    for (size_t i = 0; i + 1 < reports.size(); ++i)
        EXPECT_FALSE(reports[i].finished) << i;
    EXPECT_TRUE(reports.back().finished);
    EXPECT_EQ(reports.back().stored, 192);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readings")), 192);
}

// The file weekend_weekday.csv converted by ohmix-cli under each regional setting (LANG) and
// imported here under en_AU: every file stores the days that were converted. Read with this
// computer's day form alone, the C, German and Swedish files were refused and the American one
// stored 1 June and 1 August.
TEST_F(MeterImportTest, FilesConvertedUnderOtherRegionalSettingsStoreTheirOwnDays) {
    ASSERT_EQ(QLocale::system().name(), QStringLiteral("en_AU"))
        << "the test program runs under LANG=en_AU.UTF-8";
    options.importLastDay = true;
    const struct {
        const char* writer;
        const char* firstDay; // as written
    } cases[] = {{"C", "6 Jan 2024"},     {"en_AU", "6/1/2024"},   {"en_US", "1/6/2024"},
                 {"en_GB", "06/01/2024"}, {"de_DE", "06.01.2024"}, {"sv_SE", "2024-01-06"},
                 {"ja_JP", "2024/01/06"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.writer);
        for (const char* table : {"readings", "readCycle", "meter"})
            ASSERT_TRUE(db.ExecDirect(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)), true));
        const QString file = TestHome::testData(
            QStringLiteral("import/day_forms/weekend_weekday.%1.nem.csv").arg(QLatin1String(c.writer)));
        ASSERT_EQ(Nem12Test::crlfLines(file).value(4).split(QLatin1Char(',')).value(1),
                  QLatin1String(c.firstDay));
        const MeterImport::Result r = MeterImport::ImportMeterFile(db, file, options);
        EXPECT_EQ(r.outcome, MeterImport::Outcome::Imported) << r.message.text.toStdString();
        EXPECT_EQ(r.stored, 96);
        // Interval n holds n kWh on both days.
        EXPECT_EQ(
            rows(QStringLiteral("SELECT pollDate, COUNT(*), printf('%.3f', SUM(kwh)) FROM readings GROUP BY "
                                "pollDate ORDER BY pollDate")),
            (QStringList{"2024/01/06", "48", "1176.000", "2024/01/08", "48", "1176.000"}));
    }
}

// A meter exchanged within the NEM12 file (tests/data/import/nem12/meter_exchange.csv): the
// days with controlled load or solar but no general consumption are converted and stored, so
// every kWh of every register reaches the database.
TEST_F(MeterImportTest, DaysWithoutGeneralConsumptionBringTheirEnergy) {
    const QString nem = TestHome::testData(QStringLiteral("import/nem12/meter_exchange.csv"));
    TRawDataImport state;
    state.filePath = nem;
    TImport tariff;
    tariff.peakStart = 14;
    tariff.peakEnd = 40;
    tariff.cycleDateFrom = QStringLiteral("2024/03/03");
    tariff.cycleDateTo = QStringLiteral("2024/03/08");
    ASSERT_TRUE(ConvertNem12Path(state, Nem12Test::newOutputFolder(), tariff.cycleDateTo, tariff, {}, false)
                    .succeeded());
    options.importLastDay = true;
    const MeterImport::Result r = MeterImport::ImportMeterFile(db, state.summary.outputPath, options);
    ASSERT_EQ(r.outcome, MeterImport::Outcome::Imported) << r.message.text.toStdString();
    EXPECT_EQ(r.stored, 6 * 48);

    const Nem12Test::FileValues want = Nem12Test::valuesOfNmi(nem, QStringLiteral("6001000020"));
    ASSERT_EQ(want.days.size(), 6);
    QStringList expected;
    for (auto it = want.days.begin(); it != want.days.end(); ++it) {
        double sums[3] = {0, 0, 0};
        for (int g = 0; g < 3; ++g)
            for (double v : it.value()[size_t(g)])
                sums[g] += v;
        expected << it.key().toString(QStringLiteral("yyyy/MM/dd")) << QStringLiteral("48")
                 << QString::number(sums[0], 'f', 3) << QString::number(sums[1], 'f', 3)
                 << QString::number(sums[2], 'f', 3);
    }
    EXPECT_EQ(rows(QStringLiteral(
                  "SELECT pollDate, COUNT(*), printf('%.3f', SUM(kwh)), printf('%.3f', "
                  "SUM(controlledLoad)), printf('%.3f', SUM(solarPart)) FROM readings GROUP BY pollDate "
                  "ORDER BY pollDate")),
              expected);
}

TEST_F(MeterImportTest, NotAnImportFileIsRefused) {
    const QString file = TestHome::root() + QStringLiteral("/plain.csv");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("100,NEM12,200405011135,MDA1,Ret1\r\n");
    f.close();
    const MeterImport::Result r = MeterImport::ImportMeterFile(db, file, options);
    EXPECT_EQ(r.outcome, MeterImport::Outcome::BadFormat);
    EXPECT_EQ(r.message.caption, QStringLiteral("Bad Format."));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM meter")), 0);
}

TEST_F(MeterImportTest, BacksUpTheDatabaseFirst) {
    const QString dbFile = TestHome::newDatabasePath(QStringLiteral("backed"));
    db.setConnectionString(TestHome::sqliteConnectionString(dbFile));
    {
        TOdbcSession s(db);
        ASSERT_TRUE(CreateMeterReadingsSchema(s));
    }
    options.databaseFile = dbFile;
    options.backupFolder = TestHome::root() + QStringLiteral("/backups");
    const QString file =
        writeImportFile(QStringLiteral("backed.nem.csv"), QStringLiteral("NMI5"), QDate(2021, 1, 1), 2);
    const MeterImport::Result r = MeterImport::ImportMeterFile(db, file, options);
    ASSERT_EQ(r.outcome, MeterImport::Outcome::Imported) << r.message.text.toStdString();
    EXPECT_TRUE(r.backupFile.contains(QStringLiteral("/backups/") +
                                      QDate::currentDate().toString(QStringLiteral("yyyy_MM_dd_"))));
    TKorvelODBConnect copy;
    copy.setDSNLessConnection(true);
    copy.setConnectionString(TestHome::sqliteConnectionString(r.backupFile));
    copy.setConnected(true);
    EXPECT_EQ(copy.GetIntValue(QStringLiteral("SELECT COUNT(*) FROM readings")), 0); // taken before the run
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readings")), 48);
}

} // namespace

namespace {

class MeterImportFaults : public MeterImportTest {
protected:
    int meters() { return count(QStringLiteral("SELECT COUNT(*) FROM meter")); }
    int cycles() { return count(QStringLiteral("SELECT COUNT(*) FROM readCycle")); }
    int readings() { return count(QStringLiteral("SELECT COUNT(*) FROM readings")); }
};

// A retry after a refused run found the cycle by its first day only, and with two cycles of one
// meter starting that day it filed the readings under the other one and wrote the count of that
// other one into this. The readings, their cycle and its count are one cycle, by id.
TEST_F(MeterImportFaults, ReadingsAndTheirCountGoToTheCycleOfTheFileSpan) {
    const QString first =
        writeImportFile(QStringLiteral("short.nem.csv"), QStringLiteral("NMI2"), QDate(2021, 1, 1), 3);
    const MeterImport::Result one = MeterImport::ImportMeterFile(db, first, options);
    ASSERT_EQ(one.outcome, MeterImport::Outcome::Imported) << one.message.text.toStdString();
    // A second cycle of the same meter from the same day, with nothing imported yet.
    ASSERT_TRUE(db.ExecDirect(
        QStringLiteral("INSERT INTO readCycle(id, nmiId, readMonth, dateFrom, dateTo, recsImported) "
                       "VALUES(20, %1, 1, '2021/01/01', '2021/01/05', 0)")
            .arg(one.meterId),
        true));
    const QString second =
        writeImportFile(QStringLiteral("long.nem.csv"), QStringLiteral("NMI2"), QDate(2021, 1, 1), 5);
    const MeterImport::Result two = MeterImport::ImportMeterFile(db, second, options);
    ASSERT_EQ(two.outcome, MeterImport::Outcome::Imported) << two.message.text.toStdString();
    EXPECT_EQ(two.readCycleId, 20);
    EXPECT_EQ(two.periodId, 20);
    EXPECT_EQ(rows(QStringLiteral(
                  "SELECT c.id, c.recsImported, (SELECT COUNT(*) FROM readings r WHERE r.periodId = c.id) "
                  "FROM readCycle c ORDER BY c.id")),
              (QStringList{QString::number(one.readCycleId), "96", "96", "20", "192", "192"}));
}

// SQLite rolls the whole transaction back itself when the disk is full; rows tried again after
// that were committed on their own while the run said nothing was imported. The disk here is
// the database's page limit on the import's own connection, reached at different points of the
// run: whatever the point, nothing of the run is left, and the file imports once there is room.
TEST_F(MeterImportFaults, AFullDiskLeavesNothingOfTheRun) {
    const QString file =
        writeImportFile(QStringLiteral("full.nem.csv"), QStringLiteral("NMIFULL"), QDate(2021, 4, 1), 30);
    for (int spare : {0, 3, 12}) {
        SCOPED_TRACE(spare);
        TOdbcSession s(db);
        ASSERT_TRUE(s.isOpen());
        const qint64 pages = s.value(QStringLiteral("PRAGMA page_count")).toLongLong();
        ASSERT_TRUE(s.query(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + spare), {}, {}))
            << s.lastError().toStdString();
        const MeterImport::Result r = MeterImport::ImportMeterFile(db, s, file, options);
        EXPECT_EQ(r.outcome, MeterImport::Outcome::Failed);
        EXPECT_EQ(r.message.kind, MessageKind::Error);
        EXPECT_TRUE(r.message.text.contains(QLatin1String("full"))) << r.message.text.toStdString();
        EXPECT_FALSE(r.message.text.contains(QLatin1String("Undoing the run failed")))
            << r.message.text.toStdString();
        EXPECT_EQ(r.stored, 0);
        s.close();
        EXPECT_EQ(readings(), 0);
        EXPECT_EQ(meters(), 0);
        EXPECT_EQ(cycles(), 0);
        EXPECT_FALSE(QFile::exists(options.sqlRecordFile));
    }
    const MeterImport::Result r = MeterImport::ImportMeterFile(db, file, options);
    ASSERT_EQ(r.outcome, MeterImport::Outcome::Imported) << r.message.text.toStdString();
    EXPECT_EQ(readings(), 29 * 48);
    EXPECT_EQ(count(QStringLiteral("SELECT recsImported FROM readCycle")), 29 * 48);
}

// Each of these files was stored in part, stored wrongly, or left a meter and an empty cycle
// behind. Each is refused at its line, and the database is as it was.
TEST_F(MeterImportFaults, RefusedFilesLeaveNoMeterCycleOrReading) {
    ASSERT_TRUE(db.ExecDirect(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON readings WHEN NEW.pollDate = '2021/07/04' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
        false));
    using Edit = std::function<QString(int, QString)>;
    const auto onLine = [](int wanted, const std::function<QString(QString)>& change) -> Edit {
        return [=](int line, QString text) { return line == wanted ? change(text) : text; };
    };
    const auto field = [](int index, const QString& value) {
        return [=](QString text) {
            QStringList f = text.split(QLatin1Char(','));
            f[index] = value;
            return f.join(QLatin1Char(','));
        };
    };
    const struct {
        const char* what;
        int days;
        Edit edit;
        MeterImport::Outcome outcome;
        const char* says;
    } cases[] = {
        {"a day listed twice", 4,
         onLine(60,
                [](QString) {
                    return QStringLiteral("NMIBAD,%1,0:30,1,OFFPEAK,0,0,0")
                        .arg(ImportFile::DayText(QDate(2021, 7, 1)));
                }),
         MeterImport::Outcome::Failed, "Line 60 of \"bad.nem.csv\": the day"},
        {"data after the header's last day", 4,
         onLine(
             2,
             [](QString t) { return t.replace(QStringLiteral("2021/07/04"), QStringLiteral("2021/07/02")); }),
         MeterImport::Outcome::Failed, "Line 101 of \"bad.nem.csv\": the day"},
        {"a first day after the last", 4,
         onLine(2,
                [](QString t) {
                    return t.replace(QStringLiteral("2021/07/01,2021/07/04"),
                                     QStringLiteral("2021/07/04,2021/07/01"));
                }),
         MeterImport::Outcome::BadFormat,
         "Line 2 of \"bad.nem.csv\": the first day 2021/07/04 is after the last day 2021/07/01"},
        {"a rate that is no digit", 4, onLine(4, [](QString) { return QStringLiteral("Single Rate=abc"); }),
         MeterImport::Outcome::BadFormat, "Line 4 of \"bad.nem.csv\": the rate line \"Single Rate=abc\""},
        {"nan", 4, onLine(70, field(3, QStringLiteral("nan"))), MeterImport::Outcome::Failed,
         "Line 70 of \"bad.nem.csv\": the kWh value \"nan\" is not a number"},
        {"inf", 4, onLine(70, field(7, QStringLiteral("inf"))), MeterImport::Outcome::Failed,
         "Line 70 of \"bad.nem.csv\": the solar value \"inf\" is not a number"},
        {"1e308", 4, onLine(70, field(6, QStringLiteral("1e308"))), MeterImport::Outcome::Failed,
         "Line 70 of \"bad.nem.csv\": the controlled load value \"1e308\" is not a number"},
        {"a figure beyond any meter", 4, onLine(70, field(3, QStringLiteral("99999999"))),
         MeterImport::Outcome::Failed, "Line 70 of \"bad.nem.csv\": the kWh value \"99999999\" is beyond"},
        {"a NUL in the band", 4, onLine(80, field(4, QStringLiteral("OFF%1PEAK").arg(QChar(0)))),
         MeterImport::Outcome::Failed,
         "Line 80 of \"bad.nem.csv\": field 5 (\"OFF\\0PEAK\") holds a NUL character"},
        {"a reading the database refuses", 4, {}, MeterImport::Outcome::Failed, "bad.nem.csv, line 149"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = writeImportFile(QStringLiteral("bad.nem.csv"), QStringLiteral("NMIBAD"),
                                             QDate(2021, 7, 1), c.days, {}, c.edit);
        options.importLastDay = true;
        const MeterImport::Result r = MeterImport::ImportMeterFile(db, file, options);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_TRUE(r.message.text.contains(QString::fromUtf8(c.says))) << r.message.text.toStdString();
        EXPECT_EQ(readings(), 0);
        EXPECT_EQ(meters(), 0);
        EXPECT_EQ(cycles(), 0);
    }
}

// Bytes that are not UTF-8 became U+FFFD without a word.
TEST_F(MeterImportFaults, BytesThatAreNotTextAreRefused) {
    const QString file =
        writeImportFile(QStringLiteral("bytes.nem.csv"), QStringLiteral("NMIBYTES"), QDate(2021, 7, 1), 2);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    const qsizetype at = bytes.indexOf("OFFPEAK", bytes.indexOf("NMIBYTES,", bytes.indexOf("Single Rate")));
    bytes.replace(at, 3, "\xD8\xFF\xFE"); // line 5's band
    ASSERT_TRUE(f.seek(0));
    f.write(bytes);
    f.close();
    const MeterImport::Result r = MeterImport::ImportMeterFile(db, file, options);
    EXPECT_EQ(r.outcome, MeterImport::Outcome::Failed);
    EXPECT_TRUE(r.message.text.contains(
        QLatin1String("Line 5 of \"bytes.nem.csv\": field 5 (\"\\xd8\\xff\\xfePEAK\") is not UTF-8 text")))
        << r.message.text.toStdString();
    EXPECT_EQ(meters(), 0);
}

// A blank line among the data ended the import there, which then said it was complete and
// refused the corrected file. Blank lines are passed over: every reading is stored.
TEST_F(MeterImportFaults, BlankLinesAmongTheDataLoseNoReading) {
    const struct {
        const char* what;
        QString blank;
    } cases[] = {{"an empty line", QString()},
                 {"a line of spaces", QStringLiteral("    ")},
                 {"an empty spreadsheet row", QStringLiteral(",,,,,,,")}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString nmi = QStringLiteral("NMIBLANK%1").arg(++n);
        const QString file =
            writeImportFile(QStringLiteral("blank%1.nem.csv").arg(n), nmi, QDate(2021, 8, 1), 4, {},
                            [&](int line, QString text) {
                                return line == 100 ? c.blank + QStringLiteral("\r\n") + text : text;
                            });
        const MeterImport::Result r = MeterImport::ImportMeterFile(db, file, options);
        ASSERT_EQ(r.outcome, MeterImport::Outcome::Imported) << r.message.text.toStdString();
        EXPECT_EQ(r.stored, 144);
        EXPECT_EQ(
            count(QStringLiteral("SELECT COUNT(*) FROM readings WHERE periodId = %1").arg(r.readCycleId)),
            144);
        EXPECT_EQ(
            count(QStringLiteral("SELECT recsImported FROM readCycle WHERE id = %1").arg(r.readCycleId)),
            144);
    }
}

// The SQL record was truncated at the start of a run and written as it went: a refused run left
// an empty or partial record where the last import's stood. It takes its place only after the
// commit.
TEST_F(MeterImportFaults, TheSqlRecordIsReplacedOnlyByACommittedRun) {
    options.sqlRecordFile = TestHome::root() + QStringLiteral("/record-only/read.sql");
    QDir().mkpath(QFileInfo(options.sqlRecordFile).absolutePath());
    {
        QFile f(options.sqlRecordFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the record of the import before\n");
    }
    const QString bad = writeImportFile(
        QStringLiteral("record-bad.nem.csv"), QStringLiteral("NMIREC"), QDate(2021, 9, 1), 20, {},
        [](int line, QString text) {
            return line == 870 ? text.replace(QStringLiteral("OFFPEAK"), QStringLiteral("NIGHT")) : text;
        });
    EXPECT_EQ(MeterImport::ImportMeterFile(db, bad, options).outcome, MeterImport::Outcome::Failed);
    EXPECT_EQ(record(), QStringList{QStringLiteral("the record of the import before")});
    EXPECT_EQ(QDir(QFileInfo(options.sqlRecordFile).absolutePath()).entryList(QDir::Files).size(), 1)
        << "no file of the run is left beside it";

    const QString good = writeImportFile(QStringLiteral("record-good.nem.csv"), QStringLiteral("NMIREC"),
                                         QDate(2021, 9, 1), 20);
    ASSERT_EQ(MeterImport::ImportMeterFile(db, good, options).outcome, MeterImport::Outcome::Imported);
    EXPECT_EQ(record().size(), 19 * 48);
}

// An import does not start when the copy taken before it would leave the disk (nearly) full.
TEST_F(MeterImportFaults, NoCopyAndNoImportWhenTheDiskWouldBeLeftTooFull) {
    const QString dbFile = TestHome::newDatabasePath(QStringLiteral("margin"));
    db.setConnectionString(TestHome::sqliteConnectionString(dbFile));
    {
        TOdbcSession s(db);
        ASSERT_TRUE(CreateMeterReadingsSchema(s));
    }
    options.databaseFile = dbFile;
    options.backupFolder = TestHome::root() + QStringLiteral("/margin-backups");
    options.freeDiskMargin = qint64(1) << 60; // more than any disk has
    const QString file =
        writeImportFile(QStringLiteral("margin.nem.csv"), QStringLiteral("NMIMARGIN"), QDate(2021, 1, 1), 2);
    const MeterImport::Result r = MeterImport::ImportMeterFile(db, file, options);
    EXPECT_EQ(r.outcome, MeterImport::Outcome::Failed);
    EXPECT_TRUE(
        r.message.text.startsWith(QLatin1String("The database could not be backed up before the import, so "
                                                "nothing was imported.")));
    EXPECT_TRUE(r.message.text.contains(QLatin1String("There is too little free disk space")))
        << r.message.text.toStdString();
    EXPECT_TRUE(QDir(options.backupFolder).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(meters(), 0);

    options.freeDiskMargin = 0;
    EXPECT_EQ(MeterImport::ImportMeterFile(db, file, options).outcome, MeterImport::Outcome::Imported);
    EXPECT_EQ(QDir(options.backupFolder).entryList(QDir::Files).size(), 1);
}

} // namespace

#include "core/AppFolders.h"
#include "core/Schema.h"
#include "framework/TKorvelAgent.h"
#include "framework/TKorvelEdit.h"
#include "framework/TKorvelODBConnect.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

// Collects the message boxes and questions shown during one test; questions get `answer`. The
// schema code returns what to tell and shows nothing itself, so a test expects none.
class MessageRecorder {
public:
    explicit MessageRecorder(bool answer = false) {
        m_previousMessage = SetMessageHandler([this](const KorvelMessage& m) { messages.push_back(m); });
        m_previousQuestion = SetQuestionHandler([this, answer](const KorvelMessage& m) {
            questions.push_back(m);
            return answer;
        });
    }
    ~MessageRecorder() {
        SetMessageHandler(m_previousMessage);
        SetQuestionHandler(m_previousQuestion);
    }
    std::vector<KorvelMessage> messages;
    std::vector<KorvelMessage> questions;

private:
    MessageHandler m_previousMessage;
    QuestionHandler m_previousQuestion;
};

// What the database set-up tells the user: the results with a text, in order.
TResults Told(const std::vector<DatabaseFileResult>& results) {
    TResults told;
    for (const DatabaseFileResult& r : results)
        if (r.result.tells())
            told.push_back(r.result);
    return told;
}

QString NewFolder() {
    static int counter = 0;
    const QString path = TestHome::root() + QStringLiteral("/schema-%1").arg(++counter);
    QDir().mkpath(path);
    return path;
}

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

std::unique_ptr<TOdbcSession> Open(const QString& file) {
    auto s = std::make_unique<TOdbcSession>();
    EXPECT_TRUE(s->open(SqliteConnectText(file))) << s->lastError().toStdString();
    return s;
}

QSet<QString> Names(TOdbcSession& s, const QString& type) {
    QSet<QString> names;
    for (const QVariantList& row :
         s.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = ?"), {type}))
        names.insert(row.first().toString());
    return names;
}

void ConnectTo(TKorvelODBConnect& db, const QString& file) {
    db.setDSNLessConnection(true);
    db.setDatabaseType(dbTypes::sqlite);
    db.setDatabaseName(file);
    db.setConnected(true);
}

// Column name (lower case) -> descriptor data from the driver's column catalogue.
struct ColumnInfo {
    int ordinal = 0;
    int dataType = 0;
};
std::map<QString, ColumnInfo> Catalogue(TKorvelODBConnect& db, const QString& table) {
    std::vector<std::unique_ptr<TKorvelField>> fields;
    EXPECT_TRUE(db.GetColDefProperties(fields, table, QString()));
    std::map<QString, ColumnInfo> out;
    for (const auto& f : fields)
        out[f->FieldName.toLower()] = {f->OrdinalPosition, f->DataType};
    return out;
}

// A working database made by the program, with a connection component on it.
struct WorkingDatabase {
    WorkingDatabase() {
        folder = NewFolder();
        path = QDir(folder).filePath(kMeterReadingsFile);
        EXPECT_TRUE(CreateEmptyDatabaseFile(path).ok());
        auto s = std::make_unique<TOdbcSession>();
        EXPECT_TRUE(s->open(SqliteConnectText(path)));
        EXPECT_TRUE(CreateMeterReadingsSchema(*s));
        ConnectTo(db, path);
    }
    QString folder;
    QString path;
    TKorvelODBConnect db;
};

const QSet<QString> kWorkingTables = {"meter",    "readCycle", "readings", "weather",          "fields",
                                      "retailer", "network",   "Months",   "LastOfferedRates", "valueNotes"};
const QSet<QString> kSolarTables = {"pv",     "dayReadings", "pvDefaults", "rates",
                                    "bomUrl", "pvData",      "weather"};

// ---------------------------------------------------------------------------------------------
// The three files

TEST(DatabaseFiles, AreCreatedWithTheirTablesAndNothingElseIsLeftBehind) {
    MessageRecorder messages;
    const QString folder = NewFolder() + QStringLiteral("/database"); // not there yet
    const auto results = EnsureDatabaseFiles(folder);
    ASSERT_EQ(results.size(), 3u);
    for (const auto& r : results)
        EXPECT_EQ(r.outcome, DatabaseFileResult::Created)
            << r.path.toStdString() << r.result.text.toStdString();
    EXPECT_TRUE(messages.messages.empty());

    const std::vector<std::pair<QString, QSet<QString>>> expected = {{kMeterReadingsFile, kWorkingTables},
                                                                     {kSampleDatabaseFile, kWorkingTables},
                                                                     {kSolarExposureFile, kSolarTables}};
    for (const auto& [name, tables] : expected) {
        SCOPED_TRACE(name.toStdString());
        auto s = Open(QDir(folder).filePath(name));
        EXPECT_EQ(Names(*s, QStringLiteral("table")), tables);
        EXPECT_GE(SchemaVersion(*s), 1);
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 3);
}

TEST(DatabaseFiles, MonthsHoldTheTwelveMonthNames) {
    WorkingDatabase w;
    auto s = Open(w.path);
    const auto rows = s->rows(QStringLiteral("SELECT id, month FROM Months ORDER BY id"));
    ASSERT_EQ(rows.size(), 12u);
    const QLocale english(QLocale::English, QLocale::Australia);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(rows[i][0].toInt(), i + 1);
        EXPECT_EQ(rows[i][1].toString(), english.standaloneMonthName(i + 1, QLocale::LongFormat));
    }
}

TEST(DatabaseFiles, ReadingsQueriesOfTheAnalysisUseAnIndex) {
    WorkingDatabase w;
    auto s = Open(w.path);
    const QStringList queries = {"SELECT sum(kwh) FROM readings WHERE periodId = 1 AND pollDate >= "
                                 "'2011/06/01' AND pollDate <= '2011/06/30'",
                                 "SELECT pollDate FROM readings WHERE periodId = 1 ORDER BY pollDate",
                                 "SELECT id FROM readings WHERE meterId = 1 AND pollDate = '2011/06/14'",
                                 "DELETE FROM readings WHERE meterId = 1"};
    for (const QString& q : queries) {
        SCOPED_TRACE(q.toStdString());
        QString plan;
        for (const QVariantList& row : s->rows(QStringLiteral("EXPLAIN QUERY PLAN ") + q))
            plan += row.last().toString() + u'\n';
        EXPECT_TRUE(plan.contains(QLatin1String("USING INDEX")) ||
                    plan.contains(QLatin1String("USING COVERING INDEX")))
            << plan.toStdString();
    }
}

TEST(DatabaseFiles, SampleDatabaseHoldsAMeterWithABillThatMatchesItsReadings) {
    const QString folder = NewFolder();
    EnsureDatabaseFiles(folder);
    auto s = Open(QDir(folder).filePath(kSampleDatabaseFile));
    EXPECT_EQ(s->value(QStringLiteral("SELECT count(*) FROM meter")).toInt(), 1);
    // The bill's total kWh take in the controlled load as well as the general consumption; its total
    // is the charges with GST less the solar credit, and the balance carried in.
    const auto cycles = s->rows(QStringLiteral("SELECT c.recsImported, (SELECT count(*) FROM readings r "
                                               "WHERE r.periodId = c.id), c.daysInPeriod * 48, "
                                               "c.totalKWH, (SELECT round(sum(kwh) + sum(controlledLoad), 2) "
                                               "FROM readings r WHERE r.periodId = c.id), "
                                               "c.billTotal, c.totalExGst + c.gst - round(c.solarKwh * "
                                               "c.solarRate, 2) + c.openingBalance FROM readCycle c"));
    ASSERT_FALSE(cycles.empty());
    for (const auto& cycle : cycles) {
        EXPECT_GT(cycle[0].toInt(), 0);
        EXPECT_EQ(cycle[0].toInt(), cycle[1].toInt());
        EXPECT_EQ(cycle[1].toInt(), cycle[2].toInt());
        EXPECT_NEAR(cycle[3].toDouble(), cycle[4].toDouble(), 0.011);
        EXPECT_NEAR(cycle[5].toDouble(), cycle[6].toDouble(), 0.001);
    }
    // The working database starts empty.
    auto working = Open(QDir(folder).filePath(kMeterReadingsFile));
    EXPECT_EQ(working->value(QStringLiteral("SELECT count(*) FROM meter")).toInt(), 0);
}

TEST(DatabaseFiles, SecondRunChangesNothingAndKeepsTheData) {
    const QString folder = NewFolder();
    EnsureDatabaseFiles(folder);
    {
        auto s = Open(QDir(folder).filePath(kMeterReadingsFile));
        ASSERT_TRUE(
            s->exec(QStringLiteral("INSERT INTO meter(nmi) VALUES(?)"), {QStringLiteral("4102000001")}));
    }
    std::map<QString, std::pair<QByteArray, QDateTime>> before;
    for (const QString& name : {kMeterReadingsFile, kSampleDatabaseFile, kSolarExposureFile}) {
        const QString p = QDir(folder).filePath(name);
        before[name] = {ReadBytes(p), QFileInfo(p).lastModified()};
    }
    MessageRecorder messages;
    for (const auto& r : EnsureDatabaseFiles(folder))
        EXPECT_EQ(r.outcome, DatabaseFileResult::UpToDate) << r.path.toStdString();
    EXPECT_TRUE(messages.messages.empty());
    for (const auto& [name, state] : before) {
        const QString p = QDir(folder).filePath(name);
        EXPECT_EQ(ReadBytes(p), state.first) << name.toStdString();
        EXPECT_EQ(QFileInfo(p).lastModified(), state.second) << name.toStdString();
    }
    auto s = Open(QDir(folder).filePath(kMeterReadingsFile));
    EXPECT_EQ(s->value(QStringLiteral("SELECT nmi FROM meter")).toString(), QStringLiteral("4102000001"));
}

TEST(DatabaseFiles, AnOlderDatabaseGetsTheMissingTablesAndKeepsItsRows) {
    const QString folder = NewFolder();
    const QString path = QDir(folder).filePath(kMeterReadingsFile);
    {
        // An installed database of an earlier release: no schema version, fewer tables.
        TOdbcSession s;
        ASSERT_TRUE(CreateEmptyDatabaseFile(path).ok());
        ASSERT_TRUE(s.open(SqliteConnectText(path)));
        ASSERT_TRUE(s.exec(
            QStringLiteral("CREATE TABLE meter (id INTEGER PRIMARY KEY, nmi VARCHAR, address VARCHAR)")));
        ASSERT_TRUE(
            s.exec(QStringLiteral("INSERT INTO meter(nmi, address) VALUES('4102000002', 'Old Road')")));
        ASSERT_TRUE(s.exec(QStringLiteral("CREATE TABLE Months (id INTEGER PRIMARY KEY, month VARCHAR)")));
        ASSERT_TRUE(s.exec(QStringLiteral("INSERT INTO Months VALUES(1, 'Jan')")));
    }
    MessageRecorder messages;
    const auto results = EnsureDatabaseFiles(folder);
    EXPECT_EQ(results[0].outcome, DatabaseFileResult::Upgraded) << results[0].result.text.toStdString();
    auto s = Open(path);
    EXPECT_EQ(Names(*s, QStringLiteral("table")), kWorkingTables);
    EXPECT_EQ(SchemaVersion(*s), LatestSchemaVersion(SchemaKind::MeterReadings));
    EXPECT_EQ(s->value(QStringLiteral("SELECT address FROM meter WHERE nmi = '4102000002'")).toString(),
              QStringLiteral("Old Road"));
    // Existing rows win over the rows the schema brings.
    EXPECT_EQ(s->value(QStringLiteral("SELECT month FROM Months WHERE id = 1")).toString(),
              QStringLiteral("Jan"));
    EXPECT_EQ(s->value(QStringLiteral("SELECT count(*) FROM Months")).toInt(), 12);
}

TEST(DatabaseFiles, AFileThatIsNotADatabaseIsRefusedAndLeftAlone) {
    struct Case {
        const char* name;
        QByteArray content; // written into the working database's place
    };
    QByteArray corrupt("SQLite format 3\0", 16);
    corrupt += QByteArray(200, '\x5a');
    const std::vector<Case> cases = {
        {"text file", "nmi,address\n4102000003,Somewhere\n"},
        {"sqlite header, corrupt body", corrupt},
        {"one byte", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = NewFolder();
        const QString path = QDir(folder).filePath(kMeterReadingsFile);
        WriteBytes(path, c.content);
        MessageRecorder messages;
        const auto results = EnsureDatabaseFiles(folder);
        EXPECT_EQ(results[0].outcome, DatabaseFileResult::Refused);
        EXPECT_TRUE(messages.messages.empty());
        const TResults told = Told(results);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_TRUE(told[0].text.contains(QDir::toNativeSeparators(path))) << told[0].text.toStdString();
        EXPECT_EQ(told[0].caption, QStringLiteral("Database not usable"));
        EXPECT_EQ(told[0].kind, MessageKind::Warning);
        EXPECT_EQ(ReadBytes(path), c.content);
        // The other two are made all the same.
        EXPECT_EQ(results[1].outcome, DatabaseFileResult::Created);
        EXPECT_EQ(results[2].outcome, DatabaseFileResult::Created);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 3);
    }
}

TEST(DatabaseFiles, AFolderInTheWayOfAFileIsRefused) {
    const QString folder = NewFolder();
    QDir(folder).mkpath(kSolarExposureFile);
    const auto results = EnsureDatabaseFiles(folder);
    EXPECT_EQ(results[0].outcome, DatabaseFileResult::Created);
    EXPECT_EQ(results[2].outcome, DatabaseFileResult::Refused);
    const TResults told = Told(results);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].text.contains(kSolarExposureFile));
    EXPECT_TRUE(QFileInfo(QDir(folder).filePath(kSolarExposureFile)).isDir());
}

TEST(DatabaseFiles, ADatabaseFolderThatCannotBeMadeIsReported) {
    const QString blocker = NewFolder() + QStringLiteral("/plainfile");
    WriteBytes(blocker, "x");
    const auto results = EnsureDatabaseFiles(blocker + QStringLiteral("/database"));
    for (const auto& r : results)
        EXPECT_EQ(r.outcome, DatabaseFileResult::Refused);
    const TResults told = Told(results);
    ASSERT_EQ(told.size(), 1u) << "the folder is named once, not once per file";
    EXPECT_TRUE(told[0].text.contains(QDir::toNativeSeparators(blocker + QStringLiteral("/database"))));
    EXPECT_EQ(ReadBytes(blocker), QByteArray("x"));
}

// The folder set-up's database step: nothing while the database folder is missing (the folder
// step has named it), the three files once it is there.
TEST(DatabaseFiles, FolderSetUpMakesThemOnlyInAnExistingDatabaseFolder) {
    const AppFolders folders = AppFolders::ForApplicationFolder(NewFolder() + QStringLiteral("/home"));
    EXPECT_TRUE(CreateDatabases(folders).empty());
    EXPECT_FALSE(QFileInfo::exists(folders.databaseFolder));

    ASSERT_TRUE(folders.EnsureFolders().isEmpty());
    const auto results = CreateDatabases(folders);
    ASSERT_EQ(results.size(), 3u);
    for (const auto& r : results)
        EXPECT_EQ(r.outcome, DatabaseFileResult::Created) << r.path.toStdString();
    for (const QString& file :
         {folders.workingDatabaseFile, folders.sampleDatabaseFile, folders.solarExposureDatabaseFile})
        EXPECT_GT(QFileInfo(file).size(), 0) << file.toStdString();
    EXPECT_TRUE(Told(results).empty());
}

TEST(DatabaseFiles, LeftoversOfAnInterruptedCreation) {
    // A crash while a database was being made leaves its unfinished file behind.
    {
        SCOPED_TRACE("unfinished file: removed, the database made");
        const QString folder = NewFolder();
        const QString leftover = QDir(folder).filePath(kMeterReadingsFile + QStringLiteral(".creating"));
        WriteBytes(leftover, "half");
        MessageRecorder messages;
        EXPECT_EQ(EnsureDatabaseFiles(folder)[0].outcome, DatabaseFileResult::Created);
        EXPECT_FALSE(QFileInfo::exists(leftover));
        auto s = Open(QDir(folder).filePath(kMeterReadingsFile));
        EXPECT_EQ(Names(*s, QStringLiteral("table")), kWorkingTables);
    }
    {
        SCOPED_TRACE("something that cannot be removed: refused, nothing made under the real name");
        const QString folder = NewFolder();
        const QString leftover = QDir(folder).filePath(kSolarExposureFile + QStringLiteral(".creating"));
        QDir(leftover).mkpath(QStringLiteral("inside"));
        const auto results = EnsureDatabaseFiles(folder);
        EXPECT_EQ(results[2].outcome, DatabaseFileResult::Refused);
        EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(kSolarExposureFile)));
        const TResults told = Told(results);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_TRUE(told[0].text.contains(QDir::toNativeSeparators(leftover)));
    }
}

TEST(DatabaseFiles, AFolderWhosePathTheConnectionCannotCarryIsRefused) {
    const QString parent = NewFolder();
    const QString folder = parent + QStringLiteral("/odd;name");
    const auto results = EnsureDatabaseFiles(folder);
    for (const auto& r : results)
        EXPECT_EQ(r.outcome, DatabaseFileResult::Refused);
    EXPECT_EQ(Told(results).size(), 3u);
    EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(parent + QStringLiteral("/odd"))); // what the cut-short path names
}

// ---------------------------------------------------------------------------------------------
// The meter table as the main window reads it: "SELECT * FROM meter WHERE id = " by position.

TEST(MeterTable, FlagsAndFiguresSitAtTheirPositions) {
    WorkingDatabase w;
    const QStringList flags = {"tariffIncGst",
                               "meterIncGst",
                               "incPeak",
                               "incOffPeak",
                               "incShoulder",
                               "incControlledLoad",
                               "peakControlledLoadRate",
                               "excludeLastDay",
                               "solarGeneration",
                               "premiumFeedIn",
                               "dualRate"};
    // Where the configuration record takes each flag from (fixed positions 12 to 15, 17, 18, 21;
    // 10, 11, 16 and 19 hold the four remaining flags).
    const std::map<QString, int> fixed = {
        {"incPeak", 12},        {"incOffPeak", 13},      {"incShoulder", 14}, {"incControlledLoad", 15},
        {"excludeLastDay", 17}, {"solarGeneration", 18}, {"dualRate", 21}};
    QSet<int> free = {10, 11, 16, 19};
    for (const QString& flag : flags) {
        SCOPED_TRACE(flag.toStdString());
        QStringList sets;
        for (const QString& f : flags)
            sets << f + (f == flag ? QStringLiteral(" = 1") : QStringLiteral(" = 0"));
        ASSERT_TRUE(w.db.ExecDirect(QStringLiteral("INSERT INTO meter(id, nmi) VALUES(1, 'x')"), true));
        ASSERT_TRUE(
            w.db.ExecDirect(QStringLiteral("UPDATE meter SET ") + sets.join(u',') +
                                QStringLiteral(", decimalPlaces = 3, gstRate = 12.5, billDecimalPlaces = 5"),
                            true));
        const QStringList row =
            w.db.getFieldValuesList(QStringLiteral("SELECT * FROM meter WHERE id = 1"), 23);
        ASSERT_EQ(row.size(), 23);
        EXPECT_EQ(row[0], QStringLiteral("1"));
        EXPECT_EQ(row[8].toDouble(), 3);
        EXPECT_EQ(row[9].toDouble(), 12.5);
        EXPECT_EQ(row[20].toDouble(), 5);
        QList<int> ones;
        for (int i = 10; i <= 21; ++i)
            if (i != 20 && row[i].toDouble() == 1)
                ones << i;
        ASSERT_EQ(ones.size(), 1) << row.join(u'|').toStdString();
        if (fixed.count(flag))
            EXPECT_EQ(ones[0], fixed.at(flag));
        else
            EXPECT_TRUE(free.remove(ones[0])) << ones[0];
        ASSERT_TRUE(w.db.ExecDirect(QStringLiteral("DELETE FROM meter"), true));
    }
    EXPECT_TRUE(free.isEmpty());
}

TEST(MeterTable, AMeterMadeByTheImportReadsAsNumbersWithTheWindowsDefaults) {
    WorkingDatabase w;
    ASSERT_TRUE(w.db.ExecDirect(
        QStringLiteral(
            "INSERT INTO Meter(nmi, peakStart, peakEnd) VALUES('4102000004', '7:00 am', '11:00 pm')"),
        true));
    const QStringList row = w.db.getFieldValuesList(QStringLiteral("SELECT * FROM meter"), 23);
    ASSERT_EQ(row.size(), 23);
    for (int i = 8; i <= 21; ++i) {
        bool ok = false;
        row[i].toDouble(&ok);
        EXPECT_TRUE(ok) << "column " << i << ": '" << row[i].toStdString() << "'";
    }
    // The meter details window's defaults for a new meter: GST 10 %, 4 places, peak and off-peak
    // bands, rates and meter charge exclusive of GST, controlled load at its own rate.
    const std::map<int, double> defaults = {{8, 4},  {9, 10}, {10, 1}, {11, 1}, {12, 1}, {13, 1}, {14, 0},
                                            {15, 0}, {16, 1}, {17, 0}, {18, 0}, {19, 0}, {20, 4}, {21, 0}};
    for (const auto& [column, value] : defaults)
        EXPECT_EQ(row[column].toDouble(), value) << "column " << column;
}

// ---------------------------------------------------------------------------------------------
// Column kinds the record agent relies on when it writes and shows values.

TEST(ColumnKinds, EnteredColumnsReportTheKindsTheRecordAgentQuotes) {
    WorkingDatabase w;
    const QSet<int> textKinds = {1, 12, 24, -4, -9, -10};
    const QSet<int> dateKinds = {9, 11, 93};
    const int flagKind = -6;
    struct Case {
        const char* table;
        QStringList texts, dates, flags, numbers;
    };
    const std::vector<Case> cases = {
        {"meter",
         {"nmi", "address", "peakStart", "peakEnd", "tarrif"},
         {},
         {"tariffIncGst", "meterIncGst", "dualRate", "incPeak", "incShoulder", "incOffPeak",
          "incControlledLoad", "peakControlledLoadRate", "excludeLastDay", "solarGeneration",
          "premiumFeedIn"},
         {"gstRate", "decimalPlaces", "billDecimalPlaces"}},
        {"readCycle",
         {"docRef"},
         {"dateFrom", "dateTo", "rateChange1From", "rateChange1To", "rateChange2From", "rateChange2To"},
         {"singleRate"},
         {"daysInPeriod", "totalKWH", "billTotal", "peakCharge", "offpeakconKwh", "solarKwh"}},
        {"valueNotes", {"note"}, {"selDate"}, {}, {"periodId", "valueIndex"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const auto columns = Catalogue(w.db, QString::fromLatin1(c.table));
        auto kindOf = [&](const QString& name) {
            const auto it = columns.find(name.toLower());
            EXPECT_NE(it, columns.end()) << name.toStdString();
            return it == columns.end() ? 0 : it->second.dataType;
        };
        for (const QString& n : c.texts)
            EXPECT_TRUE(textKinds.contains(kindOf(n))) << n.toStdString() << " " << kindOf(n);
        for (const QString& n : c.dates)
            EXPECT_TRUE(dateKinds.contains(kindOf(n))) << n.toStdString() << " " << kindOf(n);
        for (const QString& n : c.flags)
            EXPECT_EQ(kindOf(n), flagKind) << n.toStdString();
        for (const QString& n : c.numbers) {
            const int k = kindOf(n);
            EXPECT_FALSE(textKinds.contains(k) || dateKinds.contains(k) || k == flagKind || k == -1)
                << n.toStdString() << " " << k;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The fields row: per band and rate period, the readCycle columns the bill window greys out when
// the meter lacks the band. The record agent's filter works on column positions, so each list must
// name exactly the positions of that band's bill columns in the readCycle table.

// fields column -> bill columns of that band and period (entry order of the bill page)
const std::map<int, QStringList> kBandColumns = {
    {2, {"peakCharge", "peakRateOffered", "peakKwh"}},
    {3, {"offPeakCharge", "offPeakRateOffered", "offpeakKwh"}},
    {4, {"shoulderRate", "shoulderRateOffered", "shoulderKwh"}},
    {5, {"controlledLoadRate", "controlledLoadRateOffered", "controlledLoadkKwh"}},
    {6, {"peakRate1", "peakRateOffered1", "peakRateKwh1"}},
    {7, {"peakRate2", "peakRateOffered2", "peakRateKwh2"}},
    {8, {"shoulderRate1", "shoulderRateOffered1", "shoulderKwh1"}},
    {9, {"shoulderRate2", "shoulderRateOffered2", "shoulderKwh2"}},
    {10, {"offPeakRate1", "offPeakRateOffered1", "offpeakRateKwh1"}},
    {11, {"offPeakRate2", "offPeakRateOffered2", "offpeakRateKwh2"}},
    {12, {"controlledLoadRate1", "controlledLoadRateOffered1", "controlledLoadkKwh1"}},
    {13, {"controlledLoadRate2", "controlledLoadRateOffered2", "controlledLoadkKwh2"}},
    {14, {"meterCharge1", "meterRateOffered1"}},
    {15, {"meterCharge2", "meterRateOffered2"}},
};
// Every field of the bill page, in entry order.
const QStringList kEnteredColumns = {"docRef",
                                     "nmiid",
                                     "singleRate",
                                     "readMonth",
                                     "dateFrom",
                                     "dateTo",
                                     "daysInPeriod",
                                     "totalKWH",
                                     "openingBalance",
                                     "rateChange1From",
                                     "rateChange1To",
                                     "rateChange2From",
                                     "rateChange2To",
                                     "totalExGst",
                                     "gst",
                                     "billTotal",
                                     "peakCharge",
                                     "peakRateOffered",
                                     "peakKwh",
                                     "peakRate1",
                                     "peakRateOffered1",
                                     "peakRateKwh1",
                                     "peakRate2",
                                     "peakRateOffered2",
                                     "peakRateKwh2",
                                     "shoulderRate",
                                     "shoulderRateOffered",
                                     "shoulderKwh",
                                     "shoulderRate1",
                                     "shoulderRateOffered1",
                                     "shoulderKwh1",
                                     "shoulderRate2",
                                     "shoulderRateOffered2",
                                     "shoulderKwh2",
                                     "offPeakCharge",
                                     "offPeakRateOffered",
                                     "offpeakKwh",
                                     "offPeakRate1",
                                     "offPeakRateOffered1",
                                     "offpeakRateKwh1",
                                     "offPeakRate2",
                                     "offPeakRateOffered2",
                                     "offpeakRateKwh2",
                                     "controlledLoadRate",
                                     "controlledLoadRateOffered",
                                     "controlledLoadkKwh",
                                     "controlledLoadRate1",
                                     "controlledLoadRateOffered1",
                                     "controlledLoadkKwh1",
                                     "controlledLoadRate2",
                                     "controlledLoadRateOffered2",
                                     "controlledLoadkKwh2",
                                     "meterCharge",
                                     "meterRateOffered",
                                     "meterCharge1",
                                     "meterRateOffered1",
                                     "meterCharge2",
                                     "meterRateOffered2",
                                     "opConcession",
                                     "offPeakConRateOffered",
                                     "offpeakconKwh",
                                     "opConCost",
                                     "rebate",
                                     "potDisc",
                                     "otherDisc",
                                     "solarRate",
                                     "solarOffered",
                                     "solarKwh"};

TEST(FieldsRow, DefaultListsHoldThePositionsOfEachBandsBillColumns) {
    WorkingDatabase w;
    const QStringList& entered = kEnteredColumns;
    const auto& bands = kBandColumns;
    ASSERT_EQ(entered.size(), 68);

    const auto readCycle = Catalogue(w.db, QStringLiteral("readCycle"));
    std::map<int, QString> byOrdinal;
    for (const auto& [name, info] : readCycle)
        byOrdinal[info.ordinal] = name;

    // The row as the main window creates and reads it.
    ASSERT_TRUE(w.db.ExecDirect(QStringLiteral("INSERT INTO fields(id) VALUES(1)"), true));
    const QStringList row = w.db.getFieldValuesList(QStringLiteral("SELECT * FROM fields"), 16);
    ASSERT_EQ(row.size(), 16);

    auto namesOf = [&](const QString& list) {
        QSet<QString> names;
        for (const QString& part : list.split(u',', Qt::SkipEmptyParts)) {
            bool ok = false;
            const int ordinal = part.trimmed().toInt(&ok);
            EXPECT_TRUE(ok && byOrdinal.count(ordinal)) << "not a readCycle position: " << part.toStdString();
            if (ok && byOrdinal.count(ordinal))
                names.insert(byOrdinal.at(ordinal));
        }
        return names;
    };
    QSet<QString> covered;
    for (int column = 1; column <= 15; ++column) {
        SCOPED_TRACE(column);
        const QSet<QString> names = namesOf(row[column]);
        EXPECT_FALSE(names.isEmpty());
        EXPECT_FALSE(covered.intersects(names)) << "a field in two lists";
        covered += names;
        if (bands.count(column)) {
            QSet<QString> expected;
            for (const QString& n : bands.at(column))
                expected.insert(n.toLower());
            EXPECT_EQ(names, expected);
        }
    }
    // Column 1 (always used) and the band lists together cover every entered field.
    QSet<QString> all;
    for (const QString& n : entered)
        all.insert(n.toLower());
    EXPECT_EQ(covered, all);
}

// The bill page's way: the lists of the bands a meter lacks (and of the rate periods a bill does
// not have) go to the record agent's filter, which must then grey out exactly those fields.
TEST(FieldsRow, ExcludingTheListsGreysOutTheBandsAMeterLacks) {
    struct Case {
        const char* name;
        bool peak, shoulder, offPeak, controlledLoad, rate1, rate2;
    };
    const std::vector<Case> cases = {
        {"peak and off peak, no rate change", true, false, true, false, false, false},
        {"every band, first rate change only", true, true, true, true, true, false},
        {"no peak, both rate changes", false, true, true, true, true, true},
    };
    WorkingDatabase w;
    ASSERT_TRUE(w.db.ExecDirect(QStringLiteral("INSERT INTO fields(id) VALUES(1)"), true));
    const QStringList f = w.db.getFieldValuesList(QStringLiteral("SELECT * FROM fields"), 16);
    ASSERT_EQ(f.size(), 16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget panel;
        std::map<QString, TKorvelEdit*> edits;
        for (int i = 0; i < kEnteredColumns.size(); ++i) {
            auto* e = new TKorvelEdit(&panel);
            e->setFieldName(kEnteredColumns[i]);
            e->setOrder(i + 1);
            edits[kEnteredColumns[i]] = e;
        }
        TKorvelAgent agent;
        ASSERT_TRUE(agent.GetColDef(w.db, QStringLiteral("readCycle"), &panel, QString()));

        // The lists to exclude, and the fields that must go grey with them.
        QStringList lists;
        QSet<QString> grey;
        auto exclude = [&](int column) {
            lists << f[column];
            for (const QString& n : kBandColumns.at(column))
                grey.insert(n);
        };
        const bool included[] = {c.peak, c.offPeak, c.shoulder, c.controlledLoad}; // fields columns 2 to 5
        for (int band = 0; band < 4; ++band)
            if (!included[band])
                exclude(2 + band);
        // Rate periods: columns 6/7 peak, 8/9 shoulder, 10/11 off peak, 12/13 controlled load, 14/15 meter.
        const bool byColumn[] = {c.peak, c.shoulder, c.offPeak, c.controlledLoad};
        for (int period = 0; period < 2; ++period) {
            const bool present = period == 0 ? c.rate1 : c.rate2;
            for (int k = 0; k < 5; ++k)
                if (!present || (k < 4 && !byColumn[k]))
                    exclude(6 + 2 * k + period);
        }
        agent.ExcludeFields(lists.join(u','), &panel);

        for (const auto& [name, edit] : edits)
            EXPECT_EQ(edit->isEnabled(), !grey.contains(name)) << name.toStdString();
        QSet<QString> inEntryOrder;
        for (const TKorvelField* field : agent.FocusFields)
            inEntryOrder.insert(field->FieldName.toLower());
        EXPECT_EQ(int(inEntryOrder.size()), kEnteredColumns.size() - int(grey.size()));
        for (const QString& n : grey)
            EXPECT_FALSE(inEntryOrder.contains(n.toLower())) << n.toStdString();
    }
}

// ---------------------------------------------------------------------------------------------
// The table alteration list

TEST(AddColumn, AddsAMissingColumnOnceAndLeavesAnExistingOneAlone) {
    WorkingDatabase w;
    EXPECT_EQ(AddColumnIfMissing(w.db, "meter", "meterSerial", "'none'", "VARCHAR"), ColumnChange::Added);
    EXPECT_EQ(AddColumnIfMissing(w.db, "meter", "meterSerial", "'other'", "INTEGER"),
              ColumnChange::AlreadyThere);
    const auto columns = Catalogue(w.db, QStringLiteral("meter"));
    ASSERT_TRUE(columns.count("meterserial"));
    EXPECT_EQ(columns.at("meterserial").ordinal, int(columns.size())); // appended, the order before it kept
    ASSERT_TRUE(w.db.ExecDirect(QStringLiteral("INSERT INTO meter(nmi) VALUES('4102000005')"), true));
    EXPECT_EQ(w.db.GetFieldValue(QStringLiteral("SELECT meterSerial FROM meter")), QStringLiteral("none"));
    // Without a default, and on a table that does not exist.
    EXPECT_EQ(AddColumnIfMissing(w.db, "readCycle", "billNote", "", "VARCHAR"), ColumnChange::Added);
    EXPECT_EQ(AddColumnIfMissing(w.db, "noSuchTable", "x", "", "INTEGER"), ColumnChange::Rejected);
}

struct AlterCase {
    const char* name;
    QString list;         // the file before
    QString version;      // the program's version text
    QString expectedFile; // the file after; empty: unchanged
    QStringList added;    // meter columns that exist afterwards
    QStringList notAdded; // meter columns that must not exist afterwards
    int questions = 0;
    int problems = 0;
};

TEST(AlterTableList, EdgeCases) {
    const std::vector<AlterCase> cases = {
        {"no version line, one missing column",
         "Exists,Table,Column,Type,Default\n0,meter,colA,VARCHAR,\n",
         "0.1.0.1",
         "Exists,Table,Column,Type,Default\nExecuted=true,,,,\n1,meter,colA,VARCHAR,\n",
         {"colA"},
         {},
         0,
         0},
        {"column that exists runs no alteration",
         "Ver=0.1.0.1,,,,\nExecuted=false,,,,\n0,meter,nmi,INTEGER,5\n",
         "0.1.0.1",
         "Ver=0.1.0.1,,,,\nExecuted=true,,,,\n1,meter,nmi,INTEGER,5\n",
         {},
         {},
         0,
         0},
        {"EndTables ends the table section",
         "Ver=0.1.0.1,,,,\nTables,,,,\nCREATE TABLE IF NOT EXISTS extra (id INTEGER PRIMARY KEY);,,,,\n"
         "EndTables,,,,\n0,meter,colB,FLOAT,0\n",
         "0.1.0.1",
         "Ver=0.1.0.1,,,,\nExecuted=true,,,,\nTables,,,,\nCREATE TABLE IF NOT EXISTS extra (id INTEGER "
         "PRIMARY "
         "KEY);,,,,\nEndTables,,,,\n1,meter,colB,FLOAT,0\n",
         {"colB"},
         {},
         0,
         0},
        {"one line is processed, not rewritten",
         "0,meter,colC,INTEGER,7\n",
         "0.1.0.1",
         "",
         {"colC"},
         {},
         0,
         0},
        {"newer version required: asks, stops, file unchanged",
         "Ver=0.2.0.0,,,,\n0,meter,colD,INTEGER,\n",
         "0.1.0.1",
         "",
         {},
         {"colD"},
         1,
         0},
        {"equal version continues",
         "Ver=0.1.0.1,,,,\n0,meter,colE,INTEGER,\n",
         "0.1.0.1",
         "Ver=0.1.0.1,,,,\nExecuted=true,,,,\n1,meter,colE,INTEGER,\n",
         {"colE"},
         {},
         0,
         0},
        {"versions compare by number, not by text",
         "Ver=0.9.0.0,,,,\n0,meter,colF,INTEGER,\n",
         "0.10.0.1",
         "Ver=0.9.0.0,,,,\nExecuted=true,,,,\n1,meter,colF,INTEGER,\n",
         {"colF"},
         {},
         0,
         0},
        {"malformed lines are reported and kept, later lines still run",
         "Ver=0.1.0.1,,,,\n0,meter\n0,meter,bad name,INTEGER,\n0,meter,colG,INTEGER,3\n",
         "0.1.0.1",
         "Ver=0.1.0.1,,,,\nExecuted=true,,,,\n0,meter\n0,meter,bad name,INTEGER,\n1,meter,colG,INTEGER,3\n",
         {"colG"},
         {},
         0,
         2},
        {"statement without ';' is reported, not run",
         "Ver=0.1.0.1,,,,\nTables,,,,\nCREATE TABLE extra2 (id INTEGER),,,,\nEndTables,,,,\n",
         "0.1.0.1",
         "Ver=0.1.0.1,,,,\nExecuted=true,,,,\nTables,,,,\nCREATE TABLE extra2 (id "
         "INTEGER),,,,\nEndTables,,,,\n",
         {},
         {},
         0,
         1},
        {"lines after an empty line are kept but not run",
         "Ver=0.1.0.1,,,,\n0,meter,colH,INTEGER,\n\n0,meter,colI,INTEGER,\n",
         "0.1.0.1",
         "Ver=0.1.0.1,,,,\nExecuted=true,,,,\n1,meter,colH,INTEGER,\n\n0,meter,colI,INTEGER,\n",
         {"colH"},
         {"colI"},
         0,
         0},
        {"default with commas and CRLF line ends",
         "Ver=0.1.0.1,,,,\r\nExecuted=false,,,,\r\n0,meter,colJ,VARCHAR,'1,2,3'\r\n",
         "0.1.0.1",
         "Ver=0.1.0.1,,,,\r\nExecuted=true,,,,\r\n1,meter,colJ,VARCHAR,'1,2,3'\r\n",
         {"colJ"},
         {},
         0,
         0},
    };
    for (const AlterCase& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingDatabase w;
        const QString listPath = QDir(w.folder).filePath(kAlterTableListFile);
        WriteBytes(listPath, c.list.toUtf8());
        MessageRecorder messages;
        const AlterationResult r = ApplyTableAlterations(w.folder, w.db, c.version);
        EXPECT_TRUE(r.listFound);
        const QString after = QString::fromUtf8(ReadBytes(listPath));
        EXPECT_EQ(after, c.expectedFile.isEmpty() ? c.list : c.expectedFile);
        EXPECT_EQ(r.rewritten, !c.expectedFile.isEmpty());
        EXPECT_EQ(int(r.newerProgramQuestion.asks()), c.questions);
        EXPECT_EQ(r.stoppedForVersion, c.questions > 0);
        EXPECT_EQ(int(r.problems.size()), c.problems);
        for (const TResult& m : r.problems) {
            EXPECT_TRUE(m.text.contains(QDir::toNativeSeparators(listPath)) &&
                        m.text.contains(QLatin1String("Line ")))
                << m.text.toStdString();
            EXPECT_EQ(m.caption, QStringLiteral("Table alteration list"));
            EXPECT_EQ(m.kind, MessageKind::Warning);
        }
        EXPECT_TRUE(messages.messages.empty() && messages.questions.empty());
        const auto columns = Catalogue(w.db, QStringLiteral("meter"));
        for (const QString& col : c.added)
            EXPECT_TRUE(columns.count(col.toLower())) << col.toStdString();
        for (const QString& col : c.notAdded)
            EXPECT_FALSE(columns.count(col.toLower())) << col.toStdString();
        // A second pass over the rewritten list changes neither the list nor the database.
        const QByteArray listBefore = ReadBytes(listPath);
        const size_t columnCount = columns.size();
        ApplyTableAlterations(w.folder, w.db, c.version);
        EXPECT_EQ(ReadBytes(listPath), listBefore);
        EXPECT_EQ(Catalogue(w.db, QStringLiteral("meter")).size(), columnCount);
    }
}

TEST(AlterTableList, TableSectionStatementsRunAndANewerListAsksToDownload) {
    WorkingDatabase w;
    const QString listPath = QDir(w.folder).filePath(kAlterTableListFile);
    WriteBytes(listPath,
               "Ver=0.1.0.1,,,,\nExecuted=false,,,,\nTables,,,,\nNew Tables,,,,\n"
               "CREATE TABLE IF NOT EXISTS \"tariffNotes\" (id INTEGER PRIMARY KEY, note VARCHAR);,,,,\n"
               "EndTables,,,,\nExists,Table,Column,Type,Default\n0,tariffNotes,author,VARCHAR,'me'\n");
    MessageRecorder messages;
    const AlterationResult r = ApplyTableAlterations(w.folder, w.db, QStringLiteral("0.1.0.1"));
    EXPECT_EQ(r.statementsRun, 1);
    EXPECT_EQ(r.columnsAdded, 1);
    EXPECT_TRUE(Catalogue(w.db, QStringLiteral("tariffNotes")).count("author"));
    EXPECT_EQ(QString::fromUtf8(ReadBytes(listPath)),
              QStringLiteral(
                  "Ver=0.1.0.1,,,,\nExecuted=true,,,,\nTables,,,,\nNew Tables,,,,\n"
                  "CREATE TABLE IF NOT EXISTS \"tariffNotes\" (id INTEGER PRIMARY KEY, note VARCHAR);,,,,\n"
                  "EndTables,,,,\nExists,Table,Column,Type,Default\n1,tariffNotes,author,VARCHAR,'me'\n"));

    // A list that needs a newer program: the question to download one (the main window asks it and
    // opens the page on Yes), the list stays as it is.
    WriteBytes(listPath, "Ver=9.0.0.0,,,,\n0,meter,colZ,INTEGER,\n");
    const AlterationResult newer = ApplyTableAlterations(w.folder, w.db, QStringLiteral("0.1.0.1"));
    EXPECT_TRUE(newer.stoppedForVersion);
    EXPECT_TRUE(newer.newerProgramQuestion.asks());
    EXPECT_EQ(newer.newerProgramQuestion.caption, QStringLiteral("Information"));
    EXPECT_EQ(newer.newerProgramQuestion.icon(), MessageIcon::Information);
    EXPECT_EQ(
        newer.newerProgramQuestion.text,
        QStringLiteral("The database needs to be updated, this requires an newer version of Ohmix to be "
                       "compatible with the updated database\r\n\r\nWould you like to download a newer "
                       "version now Y/N"));
    EXPECT_TRUE(newer.downloadPage.endsWith(QStringLiteral("/downloads/KilowiseSetup.zip")));
    EXPECT_TRUE(messages.questions.empty());
    EXPECT_EQ(ReadBytes(listPath), QByteArray("Ver=9.0.0.0,,,,\n0,meter,colZ,INTEGER,\n"));
    EXPECT_FALSE(Catalogue(w.db, QStringLiteral("meter")).count("colz"));
}

TEST(AlterTableList, WithoutAListNothingHappens) {
    WorkingDatabase w;
    MessageRecorder messages;
    const AlterationResult r = ApplyTableAlterations(w.folder, w.db, QStringLiteral("0.1.0.1"));
    EXPECT_FALSE(r.listFound);
    EXPECT_FALSE(QFileInfo::exists(QDir(w.folder).filePath(kAlterTableListFile)));
    EXPECT_TRUE(messages.messages.empty());
}

TEST(AlterTableList, WorksThroughARegisteredDataSource) {
    WorkingDatabase w;
    TestHome::registerDataSource(QStringLiteral("ohmixAlter"), w.path);
    TKorvelODBConnect db;
    db.setDatasourceName(QStringLiteral("ohmixAlter"));
    db.setDatabaseType(dbTypes::sqlite);
    db.setConnected(true);
    WriteBytes(QDir(w.folder).filePath(kAlterTableListFile),
               "Ver=0.1.0.1,,,,\n0,readCycle,billNote,VARCHAR,\n");
    const AlterationResult r = ApplyTableAlterations(w.folder, db, QStringLiteral("0.1.0.1"));
    EXPECT_EQ(r.columnsAdded, 1);
    EXPECT_TRUE(Catalogue(w.db, QStringLiteral("readCycle")).count("billnote"));
}

TEST(AlterTableList, VersionTexts) {
    struct Case {
        const char *a, *b;
        int sign;
    };
    const std::vector<Case> cases = {
        {"0.1.0.1", "0.1.0.1", 0},
        {"0.1.0.1", "0.2.0.0", -1},
        {"0.10.0.0", "0.9.0.0", 1},
        {"1.0", "1.0.0.0", 0},
        {"0.1.0.1 - BETA BUILD #1", "0.1.0.2", -1},
        {"", "0.1.0.0", -1},
        {"abc", "abd", -1},
        {"0.1.0.2 - BETA BUILD #2", "0.1.0.2", 0}, // the mark after the numbers is not compared
        {" 1.2", "1.2.0", 0},
        {"1.10", "1.9.9.9", 1},
        {"2", "10", -1},
    };
    for (const Case& c : cases) {
        const int r = CompareVersionTexts(QString::fromLatin1(c.a), QString::fromLatin1(c.b));
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

} // namespace

#include "tests/analysis/AnalysisFixture.h"
#include "tests/support/ResultAssertions.h"

#include "analysis/AnalysisDatabase.h"
#include "core/Schema.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

QString IntervalEnd(int n) {
    if (n == 48)
        return QStringLiteral("00:00");
    return QStringLiteral("%1:%2").arg(n / 2).arg(n % 2 ? QStringLiteral("30") : QStringLiteral("00"));
}

AnalysisFixture::AnalysisFixture() : m_path(TestHome::newDatabasePath(QStringLiteral("analysis"))) {
    if (!m_session.open(TestHome::sqliteConnectionString(m_path)))
        ADD_FAILURE() << "cannot open " << m_path.toStdString() << ": "
                      << m_session.lastError().toStdString();
    else if (!CreateMeterReadingsSchema(m_session))
        ADD_FAILURE() << "cannot create the schema: " << m_session.lastError().toStdString();
}

namespace {
int insertRow(TOdbcSession& session, const QString& table, const QVariantMap& columns) {
    QStringList names, marks;
    QVariantList values;
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        names << it.key();
        marks << QStringLiteral("?");
        values << it.value();
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    if (!session.exec(sql, values)) {
        ADD_FAILURE() << sql.toStdString() << ": " << session.lastError().toStdString();
        return -1;
    }
    return session.value(QStringLiteral("SELECT last_insert_rowid()")).toInt();
}
} // namespace

int AnalysisFixture::addMeter(const QVariantMap& columns) {
    QVariantMap c{{QStringLiteral("nmi"), QStringLiteral("6001999999")},
                  {QStringLiteral("decimalPlaces"), 2},
                  {QStringLiteral("billDecimalPlaces"), 2},
                  {QStringLiteral("gstRate"), 10.0},
                  {QStringLiteral("incPeak"), 1},
                  {QStringLiteral("incOffPeak"), 1},
                  {QStringLiteral("incShoulder"), 1},
                  {QStringLiteral("incControlledLoad"), 1}};
    for (auto it = columns.begin(); it != columns.end(); ++it)
        c.insert(it.key(), it.value());
    return insertRow(m_session, QStringLiteral("meter"), c);
}

int AnalysisFixture::addCycle(int meterId, const QVariantMap& bill) {
    QVariantMap c = bill;
    c.insert(QStringLiteral("nmiId"), meterId);
    return insertRow(m_session, QStringLiteral("readCycle"), c);
}

void AnalysisFixture::addReadings(int meterId, int cycleId, const QDate& from, const QDate& to,
                                  const ReadingOfInterval& reading) {
    ASSERT_TRUE(m_session.begin()) << m_session.lastError().toStdString();
    TOdbcStatement insert =
        m_session.prepare(QStringLiteral("INSERT INTO readings (meterId, periodId, pollDate, pollTime, kwh, "
                                         "periodType, peakPart, controlledLoad, "
                                         "solarPart) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    ASSERT_TRUE(insert.isValid()) << m_session.lastError().toStdString();
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        const QString day = d.toString(QStringLiteral("yyyy/MM/dd"));
        for (int n = 1; n <= 48; ++n) {
            const FixtureReading r = reading(d, n);
            ASSERT_TRUE(insert.exec({meterId, cycleId, day, IntervalEnd(n), r.kwh, r.band, r.peakPart,
                                     r.controlledLoad, r.solar}))
                << insert.lastError().toStdString();
        }
    }
    ASSERT_TRUE(m_session.commit()) << m_session.lastError().toStdString();
}

TConfig AnalysisFixture::config(int meterId) {
    TConfig config;
    EXPECT_TRUE(Done(ReadMeterConfig(m_session, meterId, config)));
    return config;
}

TBillFields AnalysisFixture::bill(int cycleId) {
    TBillFields fields;
    EXPECT_TRUE(Done(TBillFields::Load(m_session, cycleId, fields)));
    return fields;
}

std::unique_ptr<TReadCycleAnalysis> AnalysisFixture::analyse(int cycleId, bool inclusiveOfGst) {
    const TBillFields b = bill(cycleId);
    const TConfig c = config(b.meterId);
    auto analysis = std::make_unique<TReadCycleAnalysis>(TAnalysisOptions::FromConfig(c, inclusiveOfGst));
    const TAnalysisRun run = analysis->ShowReadCycle(m_session, b, c, QStringLiteral("6001999999"));
    EXPECT_EQ(run.outcome, AnalysisResult::analysed) << run.result.text.toStdString();
    return analysis;
}

double SumOf(const QDate& from, const QDate& to, const ReadingOfInterval& reading,
             const std::function<double(const FixtureReading&)>& value) {
    double sum = 0;
    for (QDate d = from; d <= to; d = d.addDays(1))
        for (int n = 1; n <= 48; ++n)
            sum += value(reading(d, n));
    return sum;
}

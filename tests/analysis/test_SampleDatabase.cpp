// The sample database the program ships: every analysed cycle adds up to its own readings, and
// the verification's difference is the billed total against the bill recomputed from them, less
// the solar credit and the balance carried in.
#include "analysis/AnalysisDatabase.h"
#include "analysis/CycleAverages.h"
#include "analysis/ReadCycleAnalysis.h"
#include "analysis/TConfig.h"
#include "core/Schema.h"
#include "framework/TKorvelODBConnect.h"
#include "tests/support/ResultAssertions.h"
#include "tests/support/TestHome.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {
double sqlSum(TOdbcSession& session, const QString& expression, int cycle, const QString& band = QString()) {
    QString sql = QStringLiteral("SELECT SUM(%1) FROM readings WHERE periodId = ?").arg(expression);
    QVariantList params{cycle};
    if (!band.isEmpty()) {
        sql += QStringLiteral(" AND periodType = ?");
        params << band;
    }
    return session.value(sql, params).toDouble();
}

// Equal to the shown decimals, allowing for the single-precision figures the pages are computed in.
void expectShownAs(const QString& shown, double value, const QString& pattern, const std::string& what) {
    const int decimals = int(pattern.size() - pattern.indexOf(QLatin1Char('.')) - 1);
    EXPECT_NEAR(ShownTextValue(shown), value, 0.6 * std::pow(10.0, -decimals) + 1e-6 * std::fabs(value))
        << what << " shows " << shown.toStdString();
}
} // namespace

TEST(SampleDatabase, EveryCycleAddsUpToItsReadings) {
    const QString folder = TestHome::root() + QStringLiteral("/sample-database");
    ASSERT_TRUE(QDir().mkpath(folder));
    EnsureDatabaseFiles(folder);
    const QString path = folder + QLatin1Char('/') + kSampleDatabaseFile;
    TOdbcSession session;
    ASSERT_TRUE(Done(OpenOhmixSession(session, path)));

    std::vector<TMeterListEntry> meters;
    ASSERT_TRUE(Done(ListMetersAndCycles(session, meters)));
    int analysed = 0;
    for (const TMeterListEntry& meter : meters) {
        TConfig config;
        ASSERT_TRUE(Done(ReadMeterConfig(session, meter.id, config)));
        for (const TCycleListEntry& cycle : meter.cycles) {
            SCOPED_TRACE("cycle " + std::to_string(cycle.id));
            if (cycle.readings == 0 || cycle.billTotal.isEmpty())
                continue;
            TBillFields bill;
            ASSERT_TRUE(Done(TBillFields::Load(session, cycle.id, bill)));
            TReadCycleAnalysis a(TAnalysisOptions::FromConfig(config, false));
            const TAnalysisRun run = a.ShowReadCycle(session, bill, config, meter.nmi);
            ASSERT_EQ(run.outcome, AnalysisResult::analysed) << run.result.text.toStdString();
            ++analysed;
            const TReadingStats& s = a.stats();
            const QString& format = a.options().analysisFormat;

            const double peak = sqlSum(session, QStringLiteral("kwh"), cycle.id, QStringLiteral("PEAK"));
            const double shoulder =
                sqlSum(session, QStringLiteral("kwh"), cycle.id, QStringLiteral("SHOULDER"));
            const double offPeak =
                sqlSum(session, QStringLiteral("kwh"), cycle.id, QStringLiteral("OFFPEAK"));
            const double controlled = sqlSum(session, QStringLiteral("controlledLoad"), cycle.id);
            const double solar = sqlSum(session, QStringLiteral("solarPart"), cycle.id);
            EXPECT_GT(peak + offPeak, 0.0);
            EXPECT_NEAR(s.bandKwh[bandPeak], peak, 1e-5 * peak + 1e-6);
            EXPECT_NEAR(s.bandKwh[bandShoulder], shoulder, 1e-5 * shoulder + 1e-6);
            EXPECT_NEAR(s.bandKwh[bandOffPeak], offPeak, 1e-5 * offPeak + 1e-6);
            EXPECT_NEAR(s.bandKwh[bandControlledLoad], controlled, 1e-5 * controlled + 1e-6);
            EXPECT_NEAR(s.solarKwh, solar, 1e-5 * solar + 1e-6);
            expectShownAs(a.analysisPage().value(QStringLiteral("CyclePeakKwh")), peak, format,
                          "CyclePeakKwh");
            expectShownAs(a.analysisPage().value(QStringLiteral("CycleOffPeakKwh")), offPeak, format,
                          "CycleOffPeakKwh");
            expectShownAs(a.analysisPage().value(QStringLiteral("cycleTotalKwh")),
                          peak + shoulder + offPeak + controlled, format, "cycleTotalKwh");

            // The bill recomputed from the readings: base rates (the sample has no rate change),
            // days of 48 readings at the meter rate, GST of 10 %.
            ASSERT_FALSE(bill.rate1From.isValid());
            const double kwhCharges = peak * bill.peakRate[0] + shoulder * bill.shoulderRate[0] +
                                      offPeak * bill.offPeakRate[0] + controlled * bill.controlledLoadRate[0];
            const qint64 days =
                session
                    .value(QStringLiteral("SELECT COUNT(id) / 48 FROM readings WHERE periodId = ?"),
                           {cycle.id})
                    .toLongLong();
            const double meterCharges = double(days) * bill.meterRate[0];
            const QString& billFormat = a.options().billFormat;
            const double recomputed =
                (ShownValue(kwhCharges, billFormat) + ShownValue(meterCharges, billFormat) - bill.rebate -
                 bill.otherDiscount) *
                1.1;
            const double billed = bill.billTotal.value_or(0.0);
            const double opening = bill.openingBalance;
            ASSERT_EQ(bill.concessionKwh, 0.0); // no concession in the sample
            expectShownAs(a.verificationPage().value(QStringLiteral("TotalConsumptionCost")), recomputed,
                          billFormat, "TotalConsumptionCost");

            // One difference: billed less what the meter data give (recomputed less the solar
            // credit) less the balance carried in, whose sign is the outcome.
            const double fromMeter =
                ShownValue(recomputed, billFormat) - ShownValue(solar * bill.solarRate, billFormat);
            expectShownAs(a.verificationPage().value(QStringLiteral("plusGST")), fromMeter, billFormat,
                          "plusGST");
            const QString diff = a.verificationPage().value(QStringLiteral("diff"));
            const double difference = billed - fromMeter - opening;
            EXPECT_NEAR(a.billTotals().billTotal, std::fabs(difference), 0.006);
            EXPECT_FALSE(diff.contains(QStringLiteral("+-"))) << diff.toStdString();
            if (ShownValue(difference, billFormat) < 0) {
                EXPECT_EQ(a.billTotals().outcome, BillOutcome::underCharged);
                expectShownAs(diff, difference, billFormat, "diff");
            } else if (ShownValue(difference, billFormat) > 0) {
                EXPECT_EQ(a.billTotals().outcome, BillOutcome::overCharged);
                ASSERT_TRUE(diff.startsWith(QStringLiteral("+"))) << diff.toStdString();
                expectShownAs(diff.mid(1), difference, billFormat, "diff");
            } else {
                EXPECT_EQ(a.billTotals().outcome, BillOutcome::noDifference);
                EXPECT_EQ(diff, QStringLiteral("0.00"));
            }
        }
    }
    EXPECT_GT(analysed, 0) << "the sample database has no cycle to analyse";
}

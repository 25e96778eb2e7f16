#pragma once

#include "analysis/BillFields.h"
#include "analysis/ReadCycleAnalysis.h"
#include "analysis/TConfig.h"
#include "framework/TKorvelODBConnect.h"

#include <QDate>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

// One half-hour reading as a fixture stores it.
struct FixtureReading {
    QString band = QStringLiteral("OFFPEAK");
    double kwh = 0;
    double controlledLoad = 0;
    double solar = 0;
    double peakPart = 0;
};
// The reading of interval n (1 to 48) of a day.
using ReadingOfInterval = std::function<FixtureReading(const QDate& day, int n)>;

// "0:30" ... "23:30", "00:00": the end time of interval n, as the import stores it.
QString IntervalEnd(int n);

// A fresh working database (the program's schema) in the test's private home, with helpers to
// add a meter, a bill and its readings. Every analysis runs on the real driver.
class AnalysisFixture {
public:
    AnalysisFixture();
    TOdbcSession& session() { return m_session; }
    QString path() const { return m_path; }

    // A meter with two decimal places for both pages and a GST rate of 10 (unless given).
    int addMeter(const QVariantMap& columns = {});
    // A read cycle of the meter; bill columns by name (dates as YYYY/MM/DD texts).
    int addCycle(int meterId, const QVariantMap& bill);
    // 48 readings for every day from..to, in date and interval order.
    void addReadings(int meterId, int cycleId, const QDate& from, const QDate& to,
                     const ReadingOfInterval& reading);

    TConfig config(int meterId);
    TBillFields bill(int cycleId);
    // "Get Record" of a cycle with the meter's formats; the result is checked to be `analysed`.
    std::unique_ptr<TReadCycleAnalysis> analyse(int cycleId, bool inclusiveOfGst = false);

private:
    QString m_path;
    TOdbcSession m_session;
};

// Sum over the days from..to and the 48 intervals of what `value` takes from each reading.
double SumOf(const QDate& from, const QDate& to, const ReadingOfInterval& reading,
             const std::function<double(const FixtureReading&)>& value);

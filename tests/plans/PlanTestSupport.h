#pragma once

#include "plans/MeterHalfHours.h"
#include "plans/PlanModel.h"
#include "plans/PlanReader.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <gtest/gtest.h>

// Small plans written for one rule each, and half-hours set by hand.
namespace PlanTest {

// A plan document around an electricity contract's JSON members ("\"tariffPeriod\": [...]"); the
// pricing model is TIME_OF_USE_CONT_LOAD unless the members name one.
inline QByteArray PlanDocument(const QString& contractMembers, const QString& planMembers = QString()) {
    QString contract = contractMembers;
    if (!contract.contains(QLatin1String("\"pricingModel\"")))
        contract = QStringLiteral("\"pricingModel\": \"TIME_OF_USE_CONT_LOAD\", ") + contract;
    return QStringLiteral(
               "{\"data\": {\"planId\": \"TEST-1\", \"brandName\": \"Test Energy\", \"displayName\": \"Test "
               "plan\", %1 \"electricityContract\": {%2}}}")
        .arg(planMembers.isEmpty() ? QString() : planMembers + QStringLiteral(","), contract)
        .toUtf8();
}

// A plan read from such a document; the test fails when it is refused.
inline TPlan Plan(const QString& contractMembers, const QString& planMembers = QString()) {
    const TPlanRead read =
        ReadPlanJson(PlanDocument(contractMembers, planMembers), QStringLiteral("test.json"));
    EXPECT_FALSE(read.result.failed()) << read.result.text.toStdString();
    return read.plan;
}

// One all-year tariff period with this daily supply and these rate members
// ("\"rateBlockUType\": \"singleRate\", \"singleRate\": {...}").
inline QString AllYear(const QString& supply, const QString& rateMembers) {
    return QStringLiteral(
               "\"tariffPeriod\": [{\"displayName\": \"All year\", \"startDate\": \"01-01\", \"endDate\": "
               "\"12-31\", \"dailySupplyCharge\": \"%1\", %2}]")
        .arg(supply, rateMembers);
}

inline QString SingleRate(const QString& unitPrice) {
    return QStringLiteral(
               "\"rateBlockUType\": \"singleRate\", \"singleRate\": {\"displayName\": \"Anytime\", "
               "\"rates\": [{\"unitPrice\": \"%1\"}]}")
        .arg(unitPrice);
}

// A time-of-use rate: type, price and its windows ("{\"days\": [...], \"startTime\": ..., ...}").
inline QString TouRate(const QString& type, const QString& price, const QString& windows) {
    return QStringLiteral("{\"displayName\": \"%1\", \"type\": \"%1\", \"rates\": [{\"unitPrice\": \"%2\"}], "
                          "\"timeOfUse\": [%3]}")
        .arg(type, price, windows);
}

inline QString Window(const QString& days, const QString& start, const QString& end) {
    QStringList quoted;
    for (const QString& d : days.split(QLatin1Char(','), Qt::SkipEmptyParts))
        quoted << QLatin1Char('"') + d.trimmed() + QLatin1Char('"');
    return QStringLiteral("{\"days\": [%1], \"startTime\": \"%2\", \"endTime\": \"%3\"}")
        .arg(quoted.join(QStringLiteral(", ")), start, end);
}

inline const QString weekdays = QStringLiteral("MON,TUE,WED,THU,FRI");
inline const QString everyDay = QStringLiteral("MON,TUE,WED,THU,FRI,SAT,SUN");

// Half-hours of the days first..last, every one read with nothing used.
inline THalfHours Span(const QDate& first, const QDate& last) {
    THalfHours h;
    h.reset(first, last);
    std::fill(h.read.begin(), h.read.end(), std::uint8_t(1));
    h.readings = qint64(h.dayCount) * 48;
    return h;
}

// Adds kWh to the half-hour starting at "HH:MM" (AEST) of day.
inline void Use(THalfHours& h, const QDate& day, const QString& start, double used, double controlled = 0,
                double exported = 0) {
    const QTime t = QTime::fromString(start, QStringLiteral("HH:mm"));
    const size_t i = h.index(int(h.firstDay.daysTo(day)), (t.hour() * 60 + t.minute()) / 30);
    h.used[i] += used;
    h.controlled[i] += controlled;
    h.exported[i] += exported;
}

// Every half-hour of every day uses kwh.
inline void UseEvenly(THalfHours& h, double kwh) {
    std::fill(h.used.begin(), h.used.end(), kwh);
}

} // namespace PlanTest

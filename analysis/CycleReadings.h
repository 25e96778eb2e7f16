#pragma once

#include "analysis/AnalysisRecords.h"
#include "framework/KorvelMessages.h"

#include <QDate>
#include <QString>

#include <map>
#include <optional>

class TOdbcSession;

// The readings of one read cycle summed per day and band, read with one grouped query. Every
// sum of the analysis (band per month and rate period, solar) is a range of these days, so a whole analysis
// needs a single pass over the readings. Day keys are the stored pollDate texts (YYYY/MM/DD); ranges compare
// them as texts, as the database does.
class TCycleReadings {
public:
    // Loads the sums and the dates of the first and last reading (in id order). An error ("Data
    // Analysis") when the readings cannot be read; the cycle then has no days.
    TResult load(TOdbcSession& session, int cycleId);

    int cycleId() const { return m_cycleId; }
    bool isEmpty() const { return m_days.empty(); }
    QString firstDateText() const { return m_firstDateText; } // pollDate of the first reading, ten characters
    QString lastDateText() const { return m_lastDateText; }

    // Sum of kwh of the band's readings ('PEAK', 'SHOULDER', 'OFFPEAK') or, for controlled load,
    // of every reading's controlledLoad, over from..to (inclusive). Empty when no reading counts.
    std::optional<double> bandSum(int band, const QString& from, const QString& to) const;
    // Sum of solarPart over the range (or the whole cycle); empty when there is no reading.
    std::optional<double> solarSum(const QString& from, const QString& to) const;
    std::optional<double> solarSum() const;

private:
    struct DaySums {
        std::array<double, bandCount> kwh{};
        std::array<qint64, bandCount> counted{}; // readings that entered each sum
        double solar = 0;
        qint64 solarCounted = 0;
        qint64 readings = 0;
    };
    template <typename F> void forRange(const QString& from, const QString& to, F f) const;

    int m_cycleId = 0;
    std::map<QString, DaySums> m_days;
    QString m_firstDateText;
    QString m_lastDateText;
};

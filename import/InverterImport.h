#pragma once

#include "framework/KorvelMessages.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TKorvelODBConnect;

// The inverter import: the readings an inverter monitoring program logs every few minutes into
// its own database (an Access file, table machine1) copied into an SQLite database (table
// Intervals) as half-hour averages of the output power and of the two input powers.
namespace InverterImport {

// The data sources the import uses unless told otherwise.
inline const QString kSourceDataSource = QStringLiteral("SunnyRooDatabase");
inline const QString kTargetDataSource = QStringLiteral("SunnyRooSQLite");
inline const QString kCaption = QStringLiteral("Inverter Data Import");
// Interval times are stored in this form; the existence test compares them as texts.
inline const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// One reading with output, as read from the source.
struct Reading {
    QDateTime time;
    float outputPower = 0;
    float inputPower1 = 0;
    float inputPower2 = 0;
    int halfHour = 0; // set by NumberReadings
    QDate slotDay;    // the day of the half hour the reading belongs to
};

// One half hour's averages, carried by its last reading's time.
struct Interval {
    QDateTime time;
    int halfHour = 0;
    float outputPower = 0;
    float inputPower1 = 0;
    float inputPower2 = 0;
};

// 2 x hour, plus 1 from minute 30 on: 10:15 is 20, 10:45 is 21.
int HalfHourNumber(const QTime& time);
// Numbers readings in time order. A reading in hour 0 keeps the half hour (and its day) of the
// reading before it; the first reading of all, having none before it, is numbered by its minute.
void NumberReadings(std::vector<Reading>& readings);
// The averages of each run of consecutive readings of the same half hour of the same day.
std::vector<Interval> HalfHourAverages(const std::vector<Reading>& readings);

// The smallest average output power stored.
constexpr float kMinimumOutput = 0.009999f;

struct Progress {
    enum Phase { Reading, Storing } phase = Reading;
    int done = 0;
    int total = 0; // 0 while reading: the number of source rows is not known beforehand
};

struct Result {
    TResult outcome;    // Error: nothing stored; Warning: stored, but some rows were refused
    int sourceRows = 0; // rows read from machine1
    int readings = 0;   // of them with output
    int intervals = 0;  // half hours with output
    int stored = 0;
    int alreadyStored = 0; // half hours the target held before the run
    int belowMinimum = 0;  // half hours whose average output is too small to store
    int refused = 0;       // inserts the target database rejected
    QStringList refusals;  // the first few, with the database's reason
    QString summary() const;
};

// Reads every reading of the source's machine1 table, makes the half-hour averages and stores
// those not stored yet in the target's Intervals table (made when missing), in one transaction.
// progress may return false to cancel: nothing is stored then.
Result Import(TKorvelODBConnect& source, TKorvelODBConnect& target,
              const std::function<bool(const Progress&)>& progress = {});

// The ODBC driver of Access files on this machine (MDB Tools), as its driver list names it.
QString AccessDriverName();
// The connection text for a source file: the SQLite driver for an SQLite database, the Access
// driver for anything else. No text, and an error that says why, for a path a connection text
// cannot hold or a file that is not there.
struct SourceConnection {
    QString text;
    TResult result;
};
SourceConnection SourceConnectText(const QString& file);

} // namespace InverterImport

#include "import/InverterImport.h"

#include "core/Schema.h"
#include "core/Texts.h"
#include "framework/OdbcConfig.h"
#include "framework/OdbcText.h"
#include "framework/TKorvelODBConnect.h"
#include "framework/TOdbcTransaction.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace InverterImport {

namespace {

constexpr int kRefusalsListed = 5;
// Progress is reported at most this often.
constexpr qint64 kProgressMs = 100;

const QString kSelect =
    QStringLiteral("SELECT DateAndTime, Output_power, Input_power1, Input_power2 FROM machine1");

bool isTextType(SQLSMALLINT type) {
    switch (type) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
        return true;
    default:
        return false;
    }
}

// Readings carry wall-clock times; they are kept in UTC so that no daylight-saving change moves
// or drops one.
QDateTime wallClock(const QDate& date, const QTime& time) {
    return date.isValid() && time.isValid() ? QDateTime(date, time, Qt::UTC) : QDateTime();
}

// A date and time written year first: "2021-03-01 10:28:00", with "/" or "T", seconds optional.
QDateTime readTimeText(const QString& text) {
    const QStringList parts =
        text.trimmed().split(QRegularExpression(QStringLiteral("[ T]")), Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return QDateTime();
    QDate date = QDate::fromString(parts[0], QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        date = QDate::fromString(parts[0], QStringLiteral("yyyy/MM/dd"));
    QTime time;
    for (const char* format : {"HH:mm:ss", "HH:mm:ss.zzz", "HH:mm"}) {
        time = QTime::fromString(parts[1], QString::fromLatin1(format));
        if (time.isValid())
            break;
    }
    return wallClock(date, time);
}

// One query on a connection of its own. The values are read in the forms every driver gives as
// asked: numbers as text (the MDB Tools driver writes a float's or a double's own bytes whatever
// C type is asked for, but converts every value to text), date-times as a timestamp structure.
class SourceQuery {
public:
    ~SourceQuery() {
        if (m_stmt != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
        if (m_dbc != SQL_NULL_HDBC) {
            SQLDisconnect(m_dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        }
        if (m_env != SQL_NULL_HENV)
            SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }

    bool open(const QString& connectText, QString* error) {
        if (!OdbcOk(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env))) {
            *error = QStringLiteral("The ODBC driver manager could not be started.");
            return false;
        }
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        if (!OdbcOk(SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc))) {
            *error = OdbcDiagnostics(SQL_HANDLE_ENV, m_env).trimmed();
            return false;
        }
        if (!OdbcOk(OdbcDriverConnect(m_dbc, connectText, SQL_DRIVER_NOPROMPT))) {
            *error = OdbcDiagnostics(SQL_HANDLE_DBC, m_dbc).trimmed();
            SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
            m_dbc = SQL_NULL_HDBC;
            return false;
        }
        return true;
    }

    bool exec(const QString& sql, QString* error) {
        if (!OdbcOk(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &m_stmt))) {
            *error = OdbcDiagnostics(SQL_HANDLE_DBC, m_dbc).trimmed();
            m_stmt = SQL_NULL_HSTMT;
            return false;
        }
        if (!OdbcOk(OdbcExecDirect(m_stmt, sql))) {
            *error = OdbcDiagnostics(SQL_HANDLE_STMT, m_stmt).trimmed();
            return false;
        }
        SQLSMALLINT columns = 0;
        SQLNumResultCols(m_stmt, &columns);
        m_types.assign(size_t(columns), SQL_VARCHAR);
        for (SQLSMALLINT c = 1; c <= columns; ++c) {
            SQLWCHAR name[256];
            SQLSMALLINT nameLength = 0, decimals = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeColW(m_stmt, SQLUSMALLINT(c), name, 256, &nameLength, &m_types[size_t(c - 1)], &size,
                            &decimals, &nullable);
        }
        return true;
    }

    int columns() const { return int(m_types.size()); }

    // 1: a row, 0: no more rows, -1: failed (*error says why).
    int fetch(QString* error) {
        const SQLRETURN rc = SQLFetch(m_stmt);
        if (rc == SQL_NO_DATA)
            return 0;
        if (OdbcOk(rc))
            return 1;
        *error = OdbcDiagnostics(SQL_HANDLE_STMT, m_stmt).trimmed();
        return -1;
    }

    QString text(int column, bool* isNull) { return ReadWholeText(m_stmt, SQLUSMALLINT(column), isNull); }

    // An invalid date-time for NULL or a value that is not one; *shown is what to name it by.
    QDateTime time(int column, QString* shown) {
        if (isTextType(m_types[size_t(column - 1)])) {
            bool isNull = false;
            *shown = text(column, &isNull);
            return readTimeText(*shown);
        }
        SQL_TIMESTAMP_STRUCT ts{};
        SQLLEN indicator = 0;
        const SQLRETURN rc =
            SQLGetData(m_stmt, SQLUSMALLINT(column), SQL_C_TYPE_TIMESTAMP, &ts, sizeof(ts), &indicator);
        if (!OdbcOk(rc) || indicator == SQL_NULL_DATA) {
            // What the column holds, as text, to name it by (a driver may give a date and time
            // column's text that is no date as NULL or as an error).
            bool isNull = false;
            *shown = text(column, &isNull);
            if (isNull)
                *shown = QStringLiteral("(empty)");
            return QDateTime();
        }
        *shown = QStringLiteral("%1-%2-%3 %4:%5:%6")
                     .arg(ts.year)
                     .arg(ts.month)
                     .arg(ts.day)
                     .arg(ts.hour)
                     .arg(ts.minute)
                     .arg(ts.second);
        return wallClock(QDate(ts.year, ts.month, ts.day), QTime(ts.hour, ts.minute, ts.second));
    }

private:
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
    std::vector<SQLSMALLINT> m_types;
};

// A power value: a number in "." or the system's decimal form; NULL or empty is 0. Why it cannot be
// one, empty when it can: the number must fit the 32-bit float it is kept in (checked after the
// narrowing: 1e300 or 3.5e38 would become an infinity) and, where noNegative, not be below 0.
QString powerProblem(const QString& text, bool isNull, bool noNegative, float& value) {
    const QString t = text.trimmed();
    value = 0;
    if (isNull || t.isEmpty())
        return QString();
    bool ok = false;
    double v = QLocale::c().toDouble(t, &ok);
    if (!ok)
        v = QLocale().toDouble(t, &ok);
    if (!ok || std::isnan(v))
        return QStringLiteral("is not a number");
    value = float(v);
    if (!std::isfinite(value))
        return QStringLiteral("is too large to be a power (more than 3.4e38)");
    if (noNegative && value < 0)
        return QStringLiteral("is negative, and a power is never below 0");
    return QString();
}

QString powerRefusal(int row, const QString& column, const QString& text, const QString& problem) {
    return QStringLiteral("Row %1 of machine1: the %2 \"%3\" %4.")
        .arg(row)
        .arg(column, Texts::ShownField(text, 40), problem);
}

double roundedTo2(float value) {
    return std::round(double(value) * 100.0) / 100.0;
}

QString timeText(const QDateTime& t) {
    return t.toString(kTimeFormat);
}

} // namespace

int HalfHourNumber(const QTime& time) {
    return 2 * time.hour() + (time.minute() >= 30 ? 1 : 0);
}

void NumberReadings(std::vector<Reading>& readings) {
    const Reading* previous = nullptr;
    for (Reading& r : readings) {
        if (r.time.time().hour() == 0 && previous) {
            r.halfHour = previous->halfHour;
            r.slotDay = previous->slotDay;
        } else {
            r.halfHour = HalfHourNumber(r.time.time());
            r.slotDay = r.time.date();
        }
        previous = &r;
    }
}

std::vector<Interval> HalfHourAverages(const std::vector<Reading>& readings) {
    std::vector<Interval> intervals;
    size_t start = 0;
    while (start < readings.size()) {
        size_t end = start + 1;
        while (end < readings.size() && readings[end].halfHour == readings[start].halfHour &&
               readings[end].slotDay == readings[start].slotDay)
            ++end;
        float output = 0, input1 = 0, input2 = 0;
        for (size_t i = start; i < end; ++i) {
            output += readings[i].outputPower;
            input1 += readings[i].inputPower1;
            input2 += readings[i].inputPower2;
        }
        const float n = float(end - start);
        intervals.push_back(
            Interval{readings[end - 1].time, readings[start].halfHour, output / n, input1 / n, input2 / n});
        start = end;
    }
    return intervals;
}

QString Result::summary() const {
    QString text =
        QStringLiteral("%1 reading(s) read, %2 with output; %3 half hour(s) with output: %4 stored")
            .arg(sourceRows)
            .arg(readings)
            .arg(intervals)
            .arg(stored);
    if (alreadyStored > 0)
        text += QStringLiteral(", %1 already stored").arg(alreadyStored);
    if (belowMinimum > 0)
        text += QStringLiteral(", %1 with an average output below 0.01 not stored").arg(belowMinimum);
    if (refused > 0)
        text += QStringLiteral(", %1 refused by the database").arg(refused);
    text += QLatin1Char('.');
    for (const QString& r : refusals)
        text += QStringLiteral("\r\n") + r;
    if (refused > refusals.size())
        text += QStringLiteral("\r\n(and %1 more)").arg(refused - refusals.size());
    return text;
}

namespace {

// The import's progress: the first step of each phase is always reported, the others a few times a
// second. False when the caller asks to cancel.
class Reporter {
public:
    explicit Reporter(const std::function<bool(const Progress&)>& progress) : m_progress(progress) {
        m_sinceReport.start();
    }
    bool operator()(Progress::Phase phase, int done, int total, bool always = false) {
        if (!m_progress || (!always && done > 1 && m_sinceReport.elapsed() < kProgressMs))
            return true;
        m_sinceReport.restart();
        return m_progress(Progress{phase, done, total});
    }

private:
    const std::function<bool(const Progress&)>& m_progress;
    QElapsedTimer m_sinceReport;
};

const QString kCancelled = QStringLiteral("The import was cancelled.");

// One row of machine1 read into a reading; an empty reading time (and no error) for a row without
// output, which is passed over. Why the row cannot be read, empty when it can.
QString readRow(SourceQuery& query, int row, Reading& reading) {
    QString shownTime;
    const QDateTime time = query.time(1, &shownTime);
    bool isNull = false;
    const QString outputText = query.text(2, &isNull);
    float output = 0;
    // An output at or below 0 is no output: such a reading is passed over.
    if (const QString problem = powerProblem(outputText, isNull, false, output); !problem.isEmpty())
        return powerRefusal(row, QStringLiteral("Output_power"), outputText, problem);
    reading = Reading{};
    if (!(output > 0))
        return QString();
    if (!time.isValid())
        return QStringLiteral("Row %1 of machine1: the DateAndTime \"%2\" is not a date and time.")
            .arg(row)
            .arg(Texts::ShownField(shownTime, 40));
    reading.time = time;
    reading.outputPower = output;
    for (int column : {3, 4}) {
        const QString text = query.text(column, &isNull);
        float& value = column == 3 ? reading.inputPower1 : reading.inputPower2;
        const QString name = column == 3 ? QStringLiteral("Input_power1") : QStringLiteral("Input_power2");
        if (const QString problem = powerProblem(text, isNull, true, value); !problem.isEmpty())
            return powerRefusal(row, name, text, problem);
    }
    return QString();
}

// Step 1: every reading with output, from the source. Why they cannot be read, empty when they can.
QString readReadings(TKorvelODBConnect& source, Result& result, Reporter& report,
                     std::vector<Reading>& readings) {
    if (!source.Connected())
        return QStringLiteral("The inverter database is not connected.");
    const QString sourceText = source.ConnectText();
    QString error;
    SourceQuery query;
    if (!query.open(sourceText, &error))
        return QStringLiteral("The inverter database could not be opened (%1): %2").arg(sourceText, error);
    if (!query.exec(kSelect, &error) || query.columns() != 4)
        return QStringLiteral("The readings could not be read from the inverter database's table machine1 "
                              "(columns DateAndTime, Output_power, Input_power1, Input_power2): %1")
            .arg(error);
    for (;;) {
        const int fetched = query.fetch(&error);
        if (fetched < 0)
            return QStringLiteral("Row %1 of machine1 could not be read: %2")
                .arg(result.sourceRows + 1)
                .arg(error);
        if (fetched == 0)
            return QString();
        const int row = ++result.sourceRows;
        Reading reading;
        if (const QString why = readRow(query, row, reading); !why.isEmpty())
            return why;
        if (!reading.time.isValid())
            continue; // no output
        readings.push_back(reading);
        if (!report(Progress::Reading, row, 0))
            return kCancelled;
    }
}

// Step 2: the half-hour averages with output, in time order.
std::vector<Interval> averagesWithOutput(std::vector<Reading> readings) {
    std::stable_sort(readings.begin(), readings.end(),
                     [](const Reading& a, const Reading& b) { return a.time < b.time; });
    NumberReadings(readings);
    std::vector<Interval> intervals = HalfHourAverages(readings);
    intervals.erase(std::remove_if(intervals.begin(), intervals.end(),
                                   [](const Interval& i) { return !(i.outputPower > 0); }),
                    intervals.end());
    return intervals;
}

// Step 3: the intervals database is this import's own: it is made when its file does not exist yet
// (connecting never makes a file). Why it cannot be opened, empty when it can.
QString openTarget(TKorvelODBConnect& target, TOdbcSession& session) {
    const QString targetFile = target.DatabaseFile();
    if (!targetFile.isEmpty() && !QFileInfo::exists(targetFile))
        if (const TResult made = CreateEmptyDatabaseFile(targetFile); made.failed())
            return QStringLiteral("The database the intervals go into could not be made: %1").arg(made.text);
    if (!session.open(target))
        return QStringLiteral("The database the intervals go into could not be opened: %1")
            .arg(session.lastError());
    return QString();
}

QString makeIntervalsTable(TOdbcSession& session) {
    if (!session.exec(
            QStringLiteral("CREATE TABLE IF NOT EXISTS Intervals (id INTEGER PRIMARY KEY, DateAndTime "
                           "DATETIME, Output_power FLOAT, interval INT, input_power1 FLOAT, "
                           "input_power2 FLOAT)")) ||
        !session.exec(
            QStringLiteral("CREATE INDEX IF NOT EXISTS Intervals_DateAndTime ON Intervals (DateAndTime)")))
        return QStringLiteral("The Intervals table could not be made: %1").arg(session.lastError());
    return QString();
}

// Step 4: the intervals not stored yet, inside the caller's transaction. A row the database refuses
// is counted and named, and the others are still stored.
QString storeIntervals(TOdbcSession& session, const std::vector<Interval>& intervals, Result& result,
                       Reporter& report) {
    TOdbcStatement exists = session.prepare(QStringLiteral("SELECT 1 FROM Intervals WHERE DateAndTime = ?"));
    TOdbcStatement insert = session.prepare(QStringLiteral(
        "INSERT INTO Intervals(DateAndTime, Output_power, interval, input_power1, input_power2) "
        "VALUES(?, ?, ?, ?, ?)"));
    if (!exists.isValid() || !insert.isValid())
        return QStringLiteral("The Intervals table could not be used: %1").arg(session.lastError());
    int done = 0;
    for (const Interval& interval : intervals) {
        if (!report(Progress::Storing, ++done, result.intervals))
            return kCancelled;
        const QString time = timeText(interval.time);
        bool stored = false;
        if (!exists.query({time}, [&stored](const QVariantList&) {
                stored = true;
                return false;
            }))
            return QStringLiteral("The Intervals table could not be searched: %1").arg(exists.lastError());
        if (stored) {
            ++result.alreadyStored;
        } else if (!(interval.outputPower > kMinimumOutput)) {
            ++result.belowMinimum;
        } else if (insert.exec({time, roundedTo2(interval.outputPower), interval.halfHour,
                                roundedTo2(interval.inputPower1), roundedTo2(interval.inputPower2)})) {
            ++result.stored;
        } else {
            ++result.refused;
            if (result.refusals.size() < kRefusalsListed)
                result.refusals << QStringLiteral("%1 (half hour %2): %3")
                                       .arg(time)
                                       .arg(interval.halfHour)
                                       .arg(insert.lastError());
        }
    }
    return QString();
}

} // namespace

Result Import(TKorvelODBConnect& source, TKorvelODBConnect& target,
              const std::function<bool(const Progress&)>& progress) {
    Result result;
    const auto fail = [&result](const QString& text) {
        result.outcome = TResult::Error(text + QStringLiteral("\r\n\r\nNothing was imported."), kCaption);
        return result;
    };
    Reporter report(progress);
    std::vector<Reading> readings;
    if (const QString why = readReadings(source, result, report, readings); !why.isEmpty())
        return fail(why);
    result.readings = int(readings.size());
    const std::vector<Interval> intervals = averagesWithOutput(std::move(readings));
    result.intervals = int(intervals.size());

    TOdbcSession session;
    if (const QString why = openTarget(target, session); !why.isEmpty())
        return fail(why);
    TOdbcTransaction transaction(session);
    if (!transaction.isActive())
        return fail(QStringLiteral("The Intervals table could not be made: %1").arg(session.lastError()));
    if (const QString why = makeIntervalsTable(session); !why.isEmpty())
        return fail(why);
    if (const QString why = storeIntervals(session, intervals, result, report); !why.isEmpty())
        return fail(why); // the transaction rolls back
    if (!transaction.commit())
        return fail(QStringLiteral("The intervals could not be saved: %1").arg(session.lastError()));
    report(Progress::Storing, int(intervals.size()), result.intervals, true);
    result.outcome = result.refused > 0 ? TResult::Warning(result.summary(), kCaption)
                                        : TResult::Done(result.summary(), kCaption);
    return result;
}

QString AccessDriverName() {
    const QStringList drivers = OdbcConfig::InstalledDrivers();
    for (const QString& driver : drivers)
        if (OdbcConfig::DriverValue(driver, QStringLiteral("Driver")).contains(QLatin1String("mdbodbc")))
            return driver;
    for (const QString& driver : drivers)
        if (driver.contains(QLatin1String("MDB"), Qt::CaseInsensitive))
            return driver;
    return QStringLiteral("MDBTools");
}

SourceConnection SourceConnectText(const QString& file) {
    const auto cannot = [](const QString& why) {
        return SourceConnection{QString(), TResult::Error(why, kCaption)};
    };
    const QFileInfo info(file);
    if (!info.isFile())
        return cannot(QStringLiteral("The inverter database \"%1\" is not there.").arg(file));
    if (const QString problem = SqlitePathProblem(info.absoluteFilePath()); !problem.isEmpty())
        return cannot(QStringLiteral("The inverter database \"%1\" cannot be used: %2").arg(file, problem));
    if (info.size() > 0 && CheckSqliteFile(info.absoluteFilePath()).ok())
        return SourceConnection{SqliteConnectText(info.absoluteFilePath()), TResult::Done()};
    return SourceConnection{
        QStringLiteral("DRIVER={%1};DBQ=%2;").arg(AccessDriverName(), info.absoluteFilePath()),
        TResult::Done()};
}

} // namespace InverterImport

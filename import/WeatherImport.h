#pragma once

#include "framework/KorvelMessages.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "framework/TKorvelStatement.h"

#include <functional>

class TKorvelODBConnect;

// Import of the weather bureau's daily observation CSV files into the weather table, one row per
// day. Files come in UTF-8 or Latin-1, with CR LF, LF or CR line ends, and their header is not
// always the same length: a day line is found by its content (a date in its second field), never
// by its position. The whole file is read and checked before anything is stored; a file with a
// line that does not fit the bureau's columns is refused as a whole, naming the line: a line
// shaped like a day whose date cannot be read (empty, a day that does not exist, fields shifted),
// or a value no column of the bureau's can hold (-60 to 60 degrees, 0 to 2,000 mm of rain or
// evaporation, 0 to 24 hours of sunshine, 0 to 500 km/h of wind, 0 to 100 % humidity, 0 to 9 oktas
// of cloud, 800 to 1,100 hPa). Days of another month than the one the file's title names are
// imported and told.
namespace WeatherImport {

// Fields of a day line: an empty first field, the date and the 20 values.
constexpr int kFieldsPerDay = 22;

// The caption of what the weather import tells.
inline const QString kCaption = QStringLiteral("Import Weather Data");

// One day line turned into the INSERT of its weather row.
struct Day {
    int line = 0;            // of the file, from 1
    QString date;            // KorvelSql::DateToSqlString
    TKorvelStatement insert; // kInsertWeather with the 21 values Date, MinC, ..., MSLPressure3pm bound:
                             // numbers as double, NULL where the bureau left the field blank, texts
                             // as QString; its literal() is the line of the SQL record
};

// A line that repeats the day of an earlier line of the same file; the earlier line is the one imported.
struct RepeatedDay {
    int line = 0;
    int firstLine = 0;
    QString date;
    bool sameValues = false;
};

// A file read and checked; nothing stored yet.
struct WeatherFile {
    QString fileName;
    // Done when the file can be imported; else an error that says why the file is refused (with the
    // file and the line) and that no day of it was imported.
    TResult result;
    int titleLine = 0; // the column title line (",Date,..."), from 1; 0 when it has none
    QList<Day> days;   // one per day, in the file's order
    QList<RepeatedDay> repeats;
    int dayLines = 0; // days and repeats: the lines the run goes through
    QDate titleMonth; // the first day of the month the file's title names; invalid when it names none
    QList<int> otherMonthLines; // lines of days in another month than the title's
    bool ok() const { return result.ok(); }
};

struct Options {
    QString databaseFile; // copied into backupFolder before anything is stored; empty: no copy
    QString backupFolder;
};

struct Result {
    // The summary when the days were stored; an error when the file was refused or the database
    // could not be copied or used: it says what, with the file and the line, and that no day of
    // the file was imported.
    TResult result = TResult::Error(QString(), kCaption);
    int dayLines = 0;
    int stored = 0;
    int duplicates = 0;      // days already in the table, skipped
    QString backupFile;      // the copy taken before the run
    QStringList statements;  // the literal form of the INSERT statements run, for the SQL record
    QStringList notes;       // one text per line that repeated a day of the file
    QString otherMonths;     // the days of another month than the file's title, told; empty when none
    QString summary() const; // the text of a run's result ("\r\n" between its lines)
};

// Reads and checks a whole file.
WeatherFile ReadWeatherFile(const QString& path);
// The same for a file's content; fileName names it in messages.
WeatherFile ReadWeatherBytes(const QByteArray& bytes, const QString& fileName);
// A line split at its commas, with fields in double quotes holding commas and doubled quotes; fault
// says what is malformed (a quote left open, text after a closing quote), empty when nothing is.
struct CsvLine {
    QStringList fields;
    QString fault;
};
CsvLine SplitCsvLine(const QString& line);
// One day line's fields (kFieldsPerDay of them) turned into a weather row. An error whose text says
// why when the date cannot be read, or a number field holds anything but a plain number within
// what its column holds, a blank, or "Calm" for a wind speed.
TResult BuildWeatherValues(const QStringList& fields, Day& day);

// Stores the days of a checked file in one transaction, after the copy of the database that
// options ask for. progress(done, total) is called a few times a second at most.
Result ImportWeatherDays(TKorvelODBConnect& db, const WeatherFile& file, const Options& options = {},
                         const std::function<void(int done, int total)>& progress = {});
// Reads, checks and imports a file.
Result ImportWeatherFile(TKorvelODBConnect& db, const QString& path, const Options& options = {},
                         const std::function<void(int done, int total)>& progress = {});

extern const char* const kInsertWeather;

} // namespace WeatherImport

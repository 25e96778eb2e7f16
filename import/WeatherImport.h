#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class TKorvelODBConnect;

// Import of the weather bureau's daily observation CSV files into the weather table, one row per
// day. Files come in UTF-8 or Latin-1, with CR LF or LF line ends, and their header is not always
// the same length: the day lines are the lines after the column title line (",Date,...").
namespace WeatherImport {

// One day line turned into the 21 values of a weather row.
struct DayValues {
    bool valid = false;      // false when the date cannot be read
    QString date;            // "yyyy/MM/dd"
    QVariantList values;     // Date, MinC, ..., MSLPressure3pm: numbers as double, texts as QString
    QString valuesText;      // "VALUES(...)" with every text quoted and escaped, for the SQL record
};

struct Result {
    bool ok = false;           // false: the file could not be read or the database refused the run
    int dayLines = 0;          // lines after the column title line
    int stored = 0;
    int duplicates = 0;        // days already in the table, skipped
    int unreadableDates = 0;   // lines whose date could not be read, skipped
    QString error;             // what went wrong, with the file and line
    QStringList statements;    // the INSERT statements run (escaped), for the SQL record
    QString summary() const;   // the final message shown to the user
};

// Reads a file as lines, decoding UTF-8 and falling back to Latin-1.
QStringList ReadLines(const QString& path, QString* error);
// Index of the first day line: the line after the column title line, or 8 (after the bureau's
// eight header lines) when no title line is found.
int FirstDayLine(const QStringList& lines);
DayValues BuildWeatherValues(const QString& line);

// Imports the file in one transaction; progress(done, total) is called a few times a second at most.
Result ImportWeatherFile(TKorvelODBConnect& db, const QString& path,
                         const std::function<void(int done, int total)>& progress = {});
// The same for the lines of a file already read with ReadLines; fileName names it in messages.
Result ImportWeatherLines(TKorvelODBConnect& db, const QStringList& lines, const QString& fileName,
                          const std::function<void(int done, int total)>& progress = {});

extern const char* const kInsertWeather;

}  // namespace WeatherImport

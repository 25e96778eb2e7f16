#pragma once

#include "ImportFileDays.h"
#include "KorvelMessages.h"

#include <QDate>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <memory>

// The header of a meter data import file.
struct ImportFileHeader {
    // Line 1: "Ohmix, <created>,<recordCount>,<nmi>".
    QString createdText;
    int recordCount = 0;           // interval days x 48
    QString nmi;
    // Line 2: "<nmi>,<first day>,<last day>,,,,,,".
    QString spanNmi;
    QDate firstDay;
    QDate lastDay;
    // Line 3: "Status=0,..." split at "," with the empty fields kept (position 0 is "Status=0").
    QStringList statusFields;
    // Line 4: the text after "Single Rate=".
    QString singleRate;

    // The records the import stores: one day fewer than the file holds.
    int recordsToImport() const { return recordCount - 48; }
};

// One data line (one half-hour interval).
struct ImportFileRow {
    int line = 0;
    QString nmi;
    QDate day;
    QString dayText;               // as written
    QString time;
    QString kwh;
    QString band;
    QString peakPart;
    QString controlledLoad;
    QString solar;
};

// A refusal of the file: the message box text and caption, the line it concerns and the icon it is
// told with: the information icon for a file that is not an import file or does not keep to its
// form, the error icon for a file that cannot be read.
struct ImportFileError {
    QString text;
    QString caption;
    int line = 0;
    MessageIcon icon = MessageIcon::Information;

    TResult result() const { return TResult::Error(text, caption).withIcon(icon); }
};

// Reads an import file written by the conversion: checks the four header lines, then hands out the
// data lines with the day read back in the form that wrote it, whatever this computer's own form
// (ImportDayColumn). Before the first data line it reads the file's day column once, to decide how
// days written with day and month as numbers are read.
class ImportFileReader {
public:
    // reading: the locale whose own day form and month names the reader knows.
    explicit ImportFileReader(const QLocale& reading = QLocale::system()) : m_days(reading) {}

    bool open(const QString& path);
    bool readHeader(ImportFileHeader& header);

    enum class Next { Row, End, Error };
    // The next data line. End at the end of the file, at an empty line or at a line whose NMI
    // field is empty. Error for a line that is not a data line, or for a day that cannot be read
    // for certain (the file's first such line).
    Next next(ImportFileRow& row);

    const ImportFileError& error() const { return m_error; }

private:
    bool readLine(QString& line);
    bool refuse(int line, const QString& what);
    std::vector<ImportFile::DayLine> dayLines() const;

    QFile m_file;
    std::unique_ptr<QTextStream> m_stream;
    QString m_fileName;
    int m_lineNo = 0;
    bool m_ended = false;
    ImportFileError m_error;
    QDate m_spanFirst;
    QDate m_spanLast;
    ImportFile::ImportDayColumn m_days;
    bool m_daysDecided = false;
    QString m_lastDayText;
    QDate m_lastDay;
    QString m_lastDayWhy;
};

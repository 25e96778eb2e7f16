#pragma once

#include "ImportFileDays.h"
#include "TImport.h"

#include <QDate>
#include <QDateTime>
#include <QSaveFile>
#include <QString>

#include <memory>
#include <string>
#include <string_view>

// The meter data import file (".nem.csv"): four header lines, then one line per half-hour
// interval, fields separated by ",", lines ended by CR LF. The day column is written in the
// system short date form (four-digit year); ImportFileDays.h says how it is read back.
namespace ImportFile {

// The folder below the application folder that the conversion writes into.
inline constexpr const char* kExportSubfolder = "meter_data/CSV_Exported";

// The file name the conversion gives a NEM12 file: its name without folder, every ".csv" in it
// removed (upper and lower case told apart), then ".nem.csv". "data.csv" -> "data.nem.csv".
QString OutputName(const QString& nemFilePath);

// Line 1: "Ohmix, <created>,<recordCount>,<nmi>".
QString IdentificationLine(const QDateTime& created, int recordCount, const QString& nmi);
// Line 2: "<nmi>,<first>,<last>,,,,,," with the days given as YYYYMMDD and written YYYY/MM/DD.
QString SpanLine(const QString& nmi, const QString& firstYyyymmdd, const QString& lastYyyymmdd);
// Line 3: "Status=0,<rc1 -1|0>,<rc2 -1|0>,<cycle from>,<cycle to>,<rc1 from>,<rc1 to>,<rc2 from>,<rc2 to>,".
QString StatusLine(const TImport& import);
// Line 4: "Single Rate=1" or "Single Rate=0".
QString RateLine(bool dualRate);

}  // namespace ImportFile

// Writes an import file all or nothing: the lines go to a temporary file that replaces the
// target only on commit(), so a failed or cancelled conversion leaves no half-written file.
class ImportFileWriter {
public:
    ImportFileWriter();
    ~ImportFileWriter();

    // Creates the folder when it is missing.
    bool open(const QString& folder, const QString& fileName);
    QString path() const { return m_path; }

    // Appends one line and its CR LF.
    void writeLine(const QString& line);
    // Appends text as it stands (the caller ends its lines with CR LF); kept in a buffer.
    void append(std::string_view text);
    std::string& buffer() { return m_buffer; }
    void flushIfFull();

    bool commit();
    void cancel();
    QString errorString() const { return m_error; }

private:
    bool flush();

    std::unique_ptr<QSaveFile> m_file;
    std::string m_buffer;
    QString m_path;
    QString m_error;
    bool m_failed = false;
};

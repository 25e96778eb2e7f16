#pragma once

#include "import/ImportFileDays.h"
#include "import/Nem12Value.h"
#include "import/TImport.h"
#include "import/TariffBand.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSaveFile>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The meter data import file (".nem.csv"): four header lines, then one data line per half-hour
// interval, fields separated by ",", lines ended by CR LF. This file and ImportFileReader.h are the
// one place that writes and reads it; ImportFileDays.h says how its day column is read back.
//
//   Ohmix, <created>,<record count>,<NMI>
//   <NMI>,<first day>,<last day>,DayForm=<day form>,,,,,
//   Status=0,<rc1 -1|0>,<rc2 -1|0>,<cycle from>,<cycle to>,<rc1 from>,<rc1 to>,<rc2 from>,<rc2 to>,
//   Single Rate=<1|0>
//   <NMI>,<day>,<end time>,<kWh>,<band>,<peak part>,<controlled load>,<solar>
//
// The day form (the short date form of the computer that wrote the file, year four digits) is
// named in a field of line 2 that readers before it never read: every reader since reads the days
// the same, whatever its own regional setting.

// A kWh figure held exactly: the decimal text as it stands in the NEM12 record or the file
// ("0.123", "12", "-0.5"), or, for a sum, a whole number of nano-kWh. Never a double on its way
// through, so no figure is rounded between the NEM12 file and the readings row.
struct ExactKwh {
    std::string_view text; // the figure as written; empty: written from nanoKwh
    int64_t nanoKwh = 0;

    static ExactKwh OfText(std::string_view written, int64_t nano) { return {written, nano}; }
    static ExactKwh OfNano(int64_t nano) { return {{}, nano}; }
    // text, or nanoKwh as a plain decimal ("0.02", "0")
    void appendTo(std::string& out) const {
        if (!text.empty())
            out.append(text);
        else
            Nem12Value::AppendKwh(out, nanoKwh);
    }
    QString toString() const;
};

// One data line: one half-hour interval of one meter. Texts point into the record or line they
// were taken from and are valid as long as it is.
struct ImportFileRow {
    std::string_view nmi;
    QDate day;
    int interval = 0; // 1 to 48: the half-hour that ends interval x 30 minutes after midnight
    ExactKwh kwh;     // general consumption
    TariffBand band = TariffBand::OffPeak;
    ExactKwh peakPart; // written 0
    ExactKwh controlledLoad;
    ExactKwh solar;
};

namespace ImportFile {

// The folder below the application folder that the conversion writes into.
inline constexpr const char* kExportSubfolder = "meter_data/CSV_Exported";

// The file name the conversion gives a NEM12 file: its name without folder, every ".csv" in it
// removed (upper and lower case told apart), then ".nem.csv". "data.csv" -> "data.nem.csv".
QString OutputName(const QString& nemFilePath);

// Line 1: "Ohmix, <created>,<recordCount>,<nmi>".
QString IdentificationLine(const QDateTime& created, int recordCount, const QString& nmi);
// Line 2: "<nmi>,<first>,<last>,DayForm=<dayForm>,,,,," with the days given as YYYYMMDD and written
// YYYY/MM/DD; dayForm is the DayFormat of the locale that writes the data lines.
QString SpanLine(const QString& nmi, const QString& firstYyyymmdd, const QString& lastYyyymmdd,
                 const QString& dayForm);
// The field of line 2 that names the day form.
inline constexpr const char* kDayFormField = "DayForm=";
// Line 3: "Status=0,<rc1 -1|0>,<rc2 -1|0>,<cycle from>,<cycle to>,<rc1 from>,<rc1 to>,<rc2 from>,<rc2 to>,".
QString StatusLine(const TImport& import);
// Line 4: "Single Rate=1" or "Single Rate=0".
QString RateLine(bool dualRate);

// The band texts of the data lines: PEAK, SHOULDER, OFFPEAK.
std::string_view BandField(TariffBand band);

// Appends the data line of a row with its CR LF; dayText is the row's day in the file's day form.
void AppendDataLine(std::string& out, const ImportFileRow& row, std::string_view dayText);
// The data line of a row without its line end, the day in the form of dayLocale.
QString DataLine(const ImportFileRow& row, const QLocale& dayLocale = QLocale::system());

// Reads a data line (without its line end) into row, all but the day, whose text is given in
// dayText for the file's day column to read. False, with what is wrong in *why, when the line is
// not a data line: not 8 fields, an empty NMI, an end time that ends no half-hour, a figure that is
// not a plain decimal number or is beyond any meter's range, a band other than PEAK, SHOULDER and
// OFFPEAK.
bool ReadDataLine(std::string_view line, ImportFileRow& row, std::string_view& dayText, QString* why);

} // namespace ImportFile

// Writes an import file all or nothing: the lines go to a temporary file that replaces the
// target only on commit(), so a failed or cancelled conversion leaves no half-written file.
class ImportFileWriter {
public:
    // dayLocale: the regional setting whose short date form the day column is written in.
    explicit ImportFileWriter(const QLocale& dayLocale = QLocale::system());
    ~ImportFileWriter();

    // Creates the folder when it is missing.
    bool open(const QString& folder, const QString& fileName);
    QString path() const { return m_path; }

    // The four header lines; the span line names this writer's day form.
    void writeHeader(const QDateTime& created, int recordCount, const QString& nmi,
                     const QString& firstYyyymmdd, const QString& lastYyyymmdd, const TImport& import,
                     bool dualRate);
    // Appends one data line (kept in a buffer; written out a megabyte at a time).
    void writeRow(const ImportFileRow& row);

    bool commit();
    void cancel();
    QString errorString() const { return m_error; }

private:
    void writeLine(const QString& line);
    void flushIfFull();
    bool flush();

    QLocale m_dayLocale;
    QString m_dayForm;
    QDate m_day; // the day of m_dayText
    std::string m_dayText;
    std::unique_ptr<QSaveFile> m_file;
    std::string m_buffer;
    QString m_path;
    QString m_error;
    bool m_failed = false;
};

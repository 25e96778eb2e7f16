// The conversion pass: reads the indexed 300 records day by day, adds them into half-hours per
// register group and writes the import file.
#include "import/ImportFile.h"
#include "import/Nem12Converter.h"
#include "import/Nem12LineReader.h"
#include "import/Nem12Value.h"

#include "core/Texts.h"
#include "framework/TKorvelStatement.h"
#include "import/TariffBand.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kHalfHours = 48;
enum { General, ControlledLoad, Solar, GroupCount };

int groupIndex(RegisterGroup g) {
    switch (g) {
    case RegisterGroup::ControlledLoad:
        return ControlledLoad;
    case RegisterGroup::Solar:
        return Solar;
    default:
        return General;
    }
}

// A piece of the file as a message shows it.
QString shown(std::string_view s) {
    return Texts::ShownField(s);
}

// The record type: the whole first field.
std::string_view recordType(std::string_view line) {
    return line.substr(0, line.find(','));
}

bool isBlank(std::string_view line) {
    return line.find_first_not_of(' ') == std::string_view::npos;
}

// A plain decimal text ("-12.5", "0001"): a number, whether or not it can be held.
bool isPlainDecimal(std::string_view s) {
    if (!s.empty() && s.front() == '-')
        s.remove_prefix(1);
    bool digit = false;
    bool point = false;
    for (const char c : s) {
        if (c == '.' && !point)
            point = true;
        else if (c >= '0' && c <= '9')
            digit = true;
        else
            return false;
    }
    return digit;
}

QString kwhText(int64_t nanoKwh) {
    return QString::fromStdString(Nem12Value::KwhText(nanoKwh));
}

// The largest figure that the exact arithmetic holds: a whole number of nano-kWh in 64 bits.
QString largestKwh() {
    return kwhText(INT64_MAX);
}

void splitFields(std::string_view line, std::vector<std::string_view>& fields) {
    fields.clear();
    const char* start = line.data();
    const char* const end = start + line.size();
    for (const char* p = start; p != end; ++p) {
        if (*p == ',') {
            fields.emplace_back(start, size_t(p - start));
            start = p + 1;
        }
    }
    fields.emplace_back(start, size_t(end - start));
}

bool isQuality(std::string_view flag, bool allowVariable) {
    if (flag.empty())
        return false;
    switch (flag[0]) {
    case 'A':
    case 'E':
    case 'F':
    case 'N':
    case 'S':
        return true;
    case 'V':
        return allowVariable && flag.size() == 1;
    default:
        return false;
    }
}

bool parseInt(std::string_view s, int& value) {
    if (s.empty() || s.size() > 6)
        return false;
    value = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// One half-hour of one register group on the day being converted.
struct Cell {
    int64_t sum = 0;
    int line = 0;          // the 300 record that added last
    int count = 0;         // values added
    bool keepText = false; // a single 30-minute kWh value: written as it stands
    bool notActual = false;
    std::string_view text;
};

class Converter {
public:
    Converter(TRawDataImport& s, const TImport& imp, bool dual, const Nem12Progress& p)
        : state(s), import(imp), dualRate(dual), progress(p),
          fileName(Texts::ShownField(QFileInfo(s.filePath).fileName())) {}

    bool run(const QString& outputFolder);

    const Nem12Result& result() const { return m_result; }

private:
    // A NEM12 record that cannot be converted: nothing is written.
    bool recordError(const QString& message) {
        m_result = {Nem12Outcome::Failed, TResult::Refused(message, QStringLiteral("Bad NEM12 Format."))};
        return false;
    }
    // A file that cannot be read or written.
    bool fileError(const QString& message) {
        m_result = {Nem12Outcome::Failed, TResult::Error(message, QStringLiteral("File Error."))};
        return false;
    }
    bool lineError(int line, const QString& what) {
        return recordError(QStringLiteral("Line %1 of \"%2\": %3").arg(line).arg(fileName, what));
    }
    void prepareTables();
    Nem12LineReader* readerFor(int channel);
    bool addRecord(const Nem12DayRef& ref);
    bool readFieldByField(const Nem12DayRef& ref, const Nem12Block& block, std::string_view record,
                          std::string_view& qualityField);
    bool readQualities(const Nem12DayRef& ref, const Nem12Block& block, std::vector<char>& qualities);
    bool writeDay(int date);
    bool keepCycleDays();
    QString writeFailure() const;
    QString registerName(const Nem12DayRef& ref) const { return state.index.channels.value(ref.channel); }

    TRawDataImport& state;
    const TImport& import;
    bool dualRate;
    const Nem12Progress& progress;
    QString fileName;

    Nem12Result m_result;
    ImportFileWriter writer;
    std::string nmiText;
    std::array<std::array<TariffBand, kHalfHours + 1>, 2> bands; // [weekend][n]

    std::vector<std::unique_ptr<Nem12LineReader>> readers; // per register
    std::vector<std::string> recordCopies;                 // per register: its 300 record of the day
    std::vector<std::string_view> fields;
    std::vector<int64_t> values;
    std::vector<std::string_view> texts;
    std::vector<char> qualities;
    std::array<std::array<Cell, kHalfHours>, GroupCount> cells;
    std::array<bool, GroupCount> groupPresent{};
    std::array<int, GroupCount> groupRecords{};
    int sampleLineLength = 0; // of the first data line: for the size of the whole file
};

void Converter::prepareTables() {
    // The band of an interval depends only on n and on whether the day is a weekend.
    const QString weekday = QStringLiteral("2024/01/01"); // a Monday
    const QString weekend = QStringLiteral("2024/01/06"); // a Saturday
    for (int n = 1; n <= kHalfHours; ++n)
        for (int w = 0; w < 2; ++w)
            bands[size_t(w)][size_t(n)] = AssignTariffBand(w ? weekend : weekday, n, import, dualRate);
}

Nem12LineReader* Converter::readerFor(int channel) {
    auto& reader = readers[size_t(channel)];
    if (!reader) {
        reader = std::make_unique<Nem12LineReader>();
        reader->setMaxLineLength(kNem12MaxLineLength);
        reader->setAcceptCrLineEnds(true);
        if (!reader->open(state.filePath)) {
            fileError(QStringLiteral("The file \"%1\" could not be opened: %2.")
                          .arg(QDir::toNativeSeparators(state.filePath), reader->errorString()));
            reader.reset();
            return nullptr;
        }
    }
    return reader.get();
}

// Quality per interval of a 300 record with the flag "V", from the 400 records that follow it.
bool Converter::readQualities(const Nem12DayRef& ref, const Nem12Block& block, std::vector<char>& q) {
    Nem12LineReader& reader = *readers[size_t(ref.channel)];
    const int count = block.valuesPerDay;
    const QString day = FormatNemDate(QString::number(ref.date));
    std::fill(q.begin(), q.end(), 0);
    std::vector<std::string_view> f;
    std::string_view line;
    int lineNo = ref.line;
    while (reader.readLine(line)) {
        ++lineNo;
        if (isBlank(line))
            continue;
        if (recordType(line) != "400")
            break;
        splitFields(line, f);
        int first = 0;
        int last = 0;
        if (f.size() < 4 || !parseInt(f[1], first) || !parseInt(f[2], last) || first < 1 || last < first)
            return lineError(lineNo,
                             QStringLiteral("the 400 record does not name a valid range of intervals."));
        if (last > count)
            return lineError(lineNo,
                             QStringLiteral("the 400 record names intervals %1 to %2, but the 300 record of "
                                            "%3 (line %4) has %5 intervals of %6 minutes.")
                                 .arg(first)
                                 .arg(last)
                                 .arg(day)
                                 .arg(ref.line)
                                 .arg(count)
                                 .arg(block.intervalMinutes));
        if (!isQuality(f[3], false))
            return lineError(lineNo,
                             QStringLiteral("the 400 record has the quality flag \"%1\", which is not one of "
                                            "A, E, F, N and S.")
                                 .arg(shown(f[3])));
        for (int i = first; i <= last; ++i)
            q[size_t(i - 1)] = f[3][0];
    }
    for (int i = 0; i < count; ++i)
        if (q[size_t(i)] == 0)
            return lineError(
                ref.line, QStringLiteral("the 300 record of %1 has the quality flag V, but its 400 records "
                                         "give no quality for interval %2 of its %3.")
                              .arg(day)
                              .arg(i + 1)
                              .arg(count));
    return true;
}

// The values of a 300 record read field by field, for a record that the one-pass reading found
// unusual: says which field is wrong, or reads values such as "-0.5" that it passes over.
bool Converter::readFieldByField(const Nem12DayRef& ref, const Nem12Block& block, std::string_view record,
                                 std::string_view& qualityField) {
    splitFields(record, fields);
    const int count = block.valuesPerDay;
    const auto day = [&ref] { return FormatNemDate(QString::number(ref.date)); };
    const size_t qualityAt = size_t(2 + count);
    if (fields.size() <= qualityAt || !isQuality(fields[qualityAt], true)) {
        int found = 0;
        int64_t ignored = 0;
        while (size_t(2 + found) < fields.size() && Nem12Value::Parse(fields[size_t(2 + found)], 0, ignored))
            ++found;
        if (found != count)
            return lineError(ref.line,
                             QStringLiteral("the 300 record of %1 holds %2 interval values, but the "
                                            "%3-minute interval length of its 200 record (line %4) needs %5.")
                                 .arg(day())
                                 .arg(found)
                                 .arg(block.intervalMinutes)
                                 .arg(block.line)
                                 .arg(count));
        return lineError(ref.line,
                         QStringLiteral("the 300 record of %1 has no quality flag after its %2 interval "
                                        "values (found \"%3\").")
                             .arg(day())
                             .arg(count)
                             .arg(fields.size() > qualityAt ? shown(fields[qualityAt]) : QString()));
    }
    for (int i = 0; i < count; ++i) {
        const std::string_view valueText = fields[size_t(2 + i)];
        const auto in = [&](const QString& what) {
            return lineError(ref.line,
                             QStringLiteral("interval %1 of the 300 record of %2 in register %3 is \"%4\"%5")
                                 .arg(i + 1)
                                 .arg(day(), registerName(ref), shown(valueText), what));
        };
        if (!Nem12Value::Parse(valueText, block.unitShift, values[size_t(i)])) {
            if (!isPlainDecimal(valueText))
                return lineError(ref.line,
                                 QStringLiteral("interval %1 of the 300 record of %2 is \"%3\", which is not "
                                                "a number.")
                                     .arg(i + 1)
                                     .arg(day(), shown(valueText)));
            return in(QStringLiteral(
                          ", a number too large or too long to convert exactly: a value may have at most 18 "
                          "significant digits and come to at most %1 kWh.")
                          .arg(largestKwh()));
        }
        if (valueText.front() == '-')
            return in(QStringLiteral(": NEM12 interval values are never negative."));
        texts[size_t(i)] = valueText;
    }
    qualityField = fields[qualityAt];
    return true;
}

bool Converter::addRecord(const Nem12DayRef& ref) {
    const Nem12Block& block = state.index.blocks[size_t(ref.block)];
    Nem12LineReader* reader = readerFor(ref.channel);
    if (!reader)
        return false;
    reader->seek(ref.offset);
    std::string_view line;
    if (!reader->readLine(line))
        return fileError(QStringLiteral("The file \"%1\" could not be read: %2.")
                             .arg(QDir::toNativeSeparators(state.filePath), reader->errorString()));
    std::string& copy = recordCopies[size_t(ref.channel)];
    copy.assign(line);

    const int count = block.valuesPerDay;
    values.resize(size_t(count));
    texts.resize(size_t(count));
    std::string_view qualityField;
    if (!Nem12Value::ParseRecordValues(copy, count, block.unitShift, values.data(), texts.data(),
                                       qualityField) ||
        !isQuality(qualityField, true)) {
        if (!readFieldByField(ref, block, copy, qualityField))
            return false;
    }
    const char quality = qualityField[0];
    if (quality == 'V') {
        qualities.resize(size_t(count));
        if (!readQualities(ref, block, qualities))
            return false;
    }

    const int g = groupIndex(block.group);
    const int perHalfHour = 30 / block.intervalMinutes;
    const bool keepText = block.intervalMinutes == 30 && block.unitShift == 0;
    auto& groupCells = cells[size_t(g)];
    for (int i = 0; i < count; ++i) {
        Cell& cell = groupCells[size_t(i / perHalfHour)];
        if (__builtin_add_overflow(cell.sum, values[size_t(i)], &cell.sum))
            return lineError(ref.line,
                             QStringLiteral("the values of the half-hour ending %1 on %2 add up to more than "
                                            "%3 kWh, more than the conversion holds exactly.")
                                 .arg(IntervalEndTime(i / perHalfHour + 1),
                                      FormatNemDate(QString::number(ref.date)), largestKwh()));
        cell.line = ref.line;
        cell.keepText = keepText && cell.count == 0;
        ++cell.count;
        cell.text = texts[size_t(i)];
        if ((quality == 'V' ? qualities[size_t(i)] : quality) != 'A')
            cell.notActual = true;
    }
    groupPresent[size_t(g)] = true;
    const int taken = ++groupRecords[size_t(g)];
    if (progress) {
        static const char* const kLabels[] = {
            "Processing Register E1 Line: ", "Processing Register E2 Line: ",
            "Processing Register Solar Line: "};
        progress(1, QString::fromLatin1(kLabels[g]) + QString::number(taken));
    }
    return true;
}

// The figure of a half-hour: a single 30-minute kWh value as it stands in the NEM12 record, else
// the sum of its values.
ExactKwh figureOf(const Cell& cell) {
    if (cell.count == 0)
        return ExactKwh::OfText("0", 0);
    if (cell.count == 1 && cell.keepText)
        return ExactKwh::OfText(cell.text, cell.sum);
    return ExactKwh::OfNano(cell.sum);
}

bool Converter::writeDay(int date) {
    const QDate day(date / 10000, date / 100 % 100, date % 100);
    const size_t weekend = day.dayOfWeek() >= 6 ? 1 : 0;
    Nem12Summary& sum = state.summary;
    ImportFileRow row;
    row.nmi = nmiText;
    row.day = day;
    row.peakPart = ExactKwh::OfText("0", 0);
    // A total that the exact arithmetic cannot hold is refused, never wrapped.
    const auto add = [&](int64_t& total, const Cell& cell, const char* what) {
        if (!__builtin_add_overflow(total, cell.sum, &total))
            return true;
        return lineError(cell.line,
                         QStringLiteral("with this record the %1 of the file comes to more than %2 kWh, "
                                        "more than the conversion holds exactly.")
                             .arg(QLatin1String(what), largestKwh()));
    };
    for (int h = 0; h < kHalfHours; ++h) {
        const size_t n = size_t(h + 1);
        const Cell& general = cells[General][size_t(h)];
        const Cell& controlled = cells[ControlledLoad][size_t(h)];
        const Cell& solar = cells[Solar][size_t(h)];
        row.interval = h + 1;
        row.kwh = figureOf(general);
        row.band = bands[weekend][n];
        row.controlledLoad = figureOf(controlled);
        row.solar = figureOf(solar);
        if (sampleLineLength == 0)
            sampleLineLength = int(ImportFile::DataLine(row).size()) + 2;
        writer.writeRow(row);

        bool held = true;
        switch (row.band) {
        case TariffBand::Peak:
            held = add(sum.peakNanoKwh, general, "peak consumption");
            break;
        case TariffBand::Shoulder:
            held = add(sum.shoulderNanoKwh, general, "shoulder consumption");
            break;
        default:
            held = add(sum.offPeakNanoKwh, general, "off peak consumption");
        }
        if (!held || !add(sum.controlledLoadNanoKwh, controlled, "controlled load") ||
            !add(sum.solarNanoKwh, solar, "solar export"))
            return false;
        if (general.notActual || controlled.notActual || solar.notActual)
            ++sum.notActualIntervals;
    }
    sum.days++;
    sum.intervals += kHalfHours;
    return true;
}

// With the cycle dates of a bill only that cycle's days are converted, since the import makes its
// read cycle span every day the import file holds. Without them every day is converted.
bool Converter::keepCycleDays() {
    const QDate from = KorvelSql::DateFromSqlString(import.cycleDateFrom);
    const QDate to = KorvelSql::DateFromSqlString(import.cycleDateTo);
    if (!from.isValid() || !to.isValid())
        return true;
    const int first = from.year() * 10000 + from.month() * 100 + from.day();
    const int last = to.year() * 10000 + to.month() * 100 + to.day();
    auto& records = state.index.records;
    int outside = 0;
    int lastOutside = 0;
    int days = 0;
    int lastKept = 0;
    std::vector<Nem12DayRef> kept;
    for (const Nem12DayRef& r : records) {
        if (r.date < first || r.date > last) {
            if (r.date != lastOutside)
                ++outside;
            lastOutside = r.date;
            continue;
        }
        if (r.date != lastKept)
            ++days;
        lastKept = r.date;
        kept.push_back(r);
    }
    state.summary.daysOutsideCycle = outside;
    if (kept.empty()) {
        m_result = {Nem12Outcome::Failed,
                    TResult::Error(
                        QStringLiteral("No day of the NEM12 file \"%1\" (%2 to %3) falls in the read cycle "
                                       "from %4 to %5, so there is nothing to convert.\r\nCheck the cycle "
                                       "dates of your bill, or choose the NEM12 file that covers them.")
                            .arg(fileName, FormatNemDate(state.firstDate), FormatNemDate(state.lastDate),
                                 import.cycleDateFrom, import.cycleDateTo),
                        QStringLiteral("Read cycle dates."))};
        return false;
    }
    records.swap(kept);
    state.intervalDays = days;
    state.firstDate = QString::number(records.front().date);
    state.lastDate = QString::number(records.back().date);
    return true;
}

// Why the import file could not be written. A write that the system cuts short without an error
// (a full disk takes what fits) leaves Qt's "Unknown error": then the free space tells.
QString Converter::writeFailure() const {
    const QString reason = writer.errorString();
    if (!reason.isEmpty() && reason != QFile().errorString())
        return reason;
    const QString folder = QFileInfo(writer.path()).absolutePath();
    const QStorageInfo disk(folder);
    const qint64 available = disk.isValid() ? disk.bytesAvailable() : -1;
    const qint64 needed = qint64(state.intervalDays) * kHalfHours * std::max(sampleLineLength, 1) + 512;
    const QLocale locale;
    if (available >= 0 && available < needed)
        return QStringLiteral(
                   "the disk is full: it has %1 free, and the import file needs about %2. Free some space "
                   "on it and convert again")
            .arg(locale.formattedDataSize(available), locale.formattedDataSize(needed));
    return QStringLiteral(
               "the system wrote only part of it (the disk may be full, or the file too large for it: %1 "
               "free, about %2 needed)")
        .arg(available >= 0 ? locale.formattedDataSize(available) : QStringLiteral("unknown"),
             locale.formattedDataSize(needed));
}

bool Converter::run(const QString& outputFolder) {
    prepareTables();
    nmiText = state.nmi.toStdString();
    state.summary = Nem12Summary{};
    state.summary.nmi = state.nmi;
    for (const QString& nmi : state.nmis)
        if (nmi != state.nmi)
            state.summary.otherNmis.append(nmi);
    if (!keepCycleDays())
        return false;

    if (!writer.open(outputFolder, ImportFile::OutputName(state.filePath)))
        return fileError(QStringLiteral("The import file \"%1\" could not be written: %2.")
                             .arg(QDir::toNativeSeparators(writer.path()), writeFailure()));
    writer.writeHeader(QDateTime::currentDateTime(), state.intervalDays * kHalfHours, state.nmi,
                       state.firstDate, state.lastDate, import, dualRate);

    // Sized once: the cells of a day point into these record copies.
    readers.resize(size_t(state.index.channels.size()));
    recordCopies.resize(size_t(state.index.channels.size()));
    const auto& records = state.index.records;
    for (size_t i = 0; i < records.size();) {
        const int date = records[i].date;
        for (auto& group : cells)
            group.fill(Cell{});
        groupPresent.fill(false);
        for (; i < records.size() && records[i].date == date; ++i) {
            if (!addRecord(records[i])) {
                writer.cancel();
                return false;
            }
        }
        if (!groupPresent[General])
            ++state.summary.daysWithoutGeneral; // written with general consumption 0
        if (!writeDay(date)) {
            writer.cancel();
            return false;
        }
    }
    if (!writer.commit())
        return fileError(QStringLiteral("The import file \"%1\" could not be written: %2.")
                             .arg(QDir::toNativeSeparators(writer.path()), writeFailure()));
    state.summary.outputPath = writer.path();
    return true;
}

QString conversionNote(const TRawDataImport& state, const TImport& import) {
    const Nem12Summary& s = state.summary;
    QStringList parts;
    if (s.daysOutsideCycle > 0)
        parts << QStringLiteral(
                     "%1 day(s) of the file \"%2\" fall outside the read cycle from %3 to %4 and were not "
                     "converted; the import file holds the %5 day(s) from %6 to %7.")
                     .arg(s.daysOutsideCycle)
                     .arg(Texts::ShownField(QFileInfo(state.filePath).fileName()), import.cycleDateFrom,
                          import.cycleDateTo)
                     .arg(s.days)
                     .arg(FormatNemDate(state.firstDate), FormatNemDate(state.lastDate));
    if (!s.otherNmis.isEmpty())
        parts << QStringLiteral(
                     "The file \"%1\" holds meter data of %2 NMIs; only NMI %3 was converted, so NMI %4 "
                     "%5 left out.\r\nConvert the file again and pick another NMI to import its data.")
                     .arg(Texts::ShownField(QFileInfo(state.filePath).fileName()))
                     .arg(s.otherNmis.size() + 1)
                     .arg(Texts::ShownField(s.nmi), Texts::ShownField(s.otherNmis.join(QStringLiteral(", "))),
                          s.otherNmis.size() == 1 ? QStringLiteral("was") : QStringLiteral("were"));
    if (s.daysWithoutGeneral > 0)
        parts << QStringLiteral("%1 day(s) of NMI %2 have controlled load or solar data but no general "
                                "consumption data; they were written with general consumption 0.")
                     .arg(s.daysWithoutGeneral)
                     .arg(Texts::ShownField(s.nmi));
    return parts.join(QStringLiteral("\r\n\r\n"));
}

} // namespace

Nem12Result ScanForConversion(TRawDataImport& state, const Nem12Progress& progress) {
    if (progress)
        progress(0, QStringLiteral("Analyzing, please wait..."));
    return ScanNem12File(state);
}

Nem12Result ConvertNem12Path(TRawDataImport& state, const QString& outputFolder, const QString& cycleTo,
                             const TImport& import, const Nem12Progress& progress, bool dualRate) {
    state.cycleTo = QDateTime(KorvelSql::DateFromSqlString(cycleTo), QTime(0, 0));
    const Nem12Result scanned = ScanForConversion(state, progress);
    if (scanned.outcome != Nem12Outcome::Done)
        return scanned;
    return ConvertScanned(state, outputFolder, import, progress, dualRate);
}

Nem12Result ConvertScanned(TRawDataImport& state, const QString& outputFolder, const TImport& import,
                           const Nem12Progress& progress, bool dualRate) {
    Converter converter(state, import, dualRate, progress);
    if (!converter.run(outputFolder))
        return converter.result();
    const QString note = conversionNote(state, import);
    return Nem12Result{Nem12Outcome::Done, note.isEmpty()
                                               ? TResult::Done()
                                               : TResult::Done(note, QStringLiteral("NEM12 Conversion."))};
}

#include "import/ImportFile.h"

#include "core/Texts.h"
#include "framework/LocaleFormats.h"
#include "import/Nem12Value.h"

#include <QDir>
#include <QFileInfo>

QString ExactKwh::toString() const {
    std::string out;
    appendTo(out);
    return QString::fromStdString(out);
}

namespace ImportFile {
namespace {

constexpr int kHalfHours = 48;

// The end time of each interval as the data lines write it (IntervalEndTime); [0] is not used.
const std::array<std::string, kHalfHours + 1> kEndTimes = [] {
    std::array<std::string, kHalfHours + 1> t;
    for (int n = 1; n <= kHalfHours; ++n)
        t[size_t(n)] = IntervalEndTime(n).toStdString();
    return t;
}();

// The interval whose end time a text gives: "H:MM" or "HH:MM" with the minutes 00 or 30, midnight
// ("00:00", also "0:00" or "24:00") ending interval 48. 0 when the text is no such time.
int intervalOfEndTime(std::string_view text) {
    const size_t colon = text.find(':');
    if (colon < 1 || colon > 2 || text.size() != colon + 3)
        return 0;
    int hours = 0;
    for (size_t i = 0; i < colon; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return 0;
        hours = hours * 10 + (text[i] - '0');
    }
    const std::string_view minutes = text.substr(colon + 1);
    if (minutes != "00" && minutes != "30")
        return 0;
    const int n = hours * 2 + (minutes == "30" ? 1 : 0);
    if (n == 0 || n == kHalfHours)
        return kHalfHours;
    return n < kHalfHours ? n : 0;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The largest figure of a half-hour that any meter records: a million kWh is a load of 2 GW.
constexpr int64_t kLargestNanoKwh = int64_t(1000000) * Nem12Value::kUnitsPerKwh;

} // namespace

QString OutputName(const QString& nemFilePath) {
    QString name = QFileInfo(nemFilePath).fileName();
    name.remove(QStringLiteral(".csv"), Qt::CaseSensitive);
    return name + QStringLiteral(".nem.csv");
}

QString IdentificationLine(const QDateTime& created, int recordCount, const QString& nmi) {
    QString when = LocaleFormats::FormatDateTime(created);
    when.remove(QLatin1Char(','));
    return QStringLiteral("Ohmix, ") + when + QLatin1Char(',') + QString::number(recordCount) +
           QLatin1Char(',') + nmi;
}

QString SpanLine(const QString& nmi, const QString& firstYyyymmdd, const QString& lastYyyymmdd,
                 const QString& dayForm) {
    return nmi + QLatin1Char(',') + FormatNemDate(firstYyyymmdd) + QLatin1Char(',') +
           FormatNemDate(lastYyyymmdd) + QLatin1Char(',') + QLatin1String(kDayFormField) + dayForm +
           QStringLiteral(",,,,,");
}

QString StatusLine(const TImport& import) {
    const auto flag = [](bool on) { return on ? QStringLiteral("-1") : QStringLiteral("0"); };
    QString line = QStringLiteral("Status=0,");
    for (const QString& f :
         {flag(import.rateChange1), flag(import.rateChange2), import.cycleDateFrom, import.cycleDateTo,
          import.rateChange1From, import.rateChange1To, import.rateChange2From, import.rateChange2To})
        line += f + QLatin1Char(',');
    return line;
}

QString RateLine(bool dualRate) {
    return dualRate ? QStringLiteral("Single Rate=1") : QStringLiteral("Single Rate=0");
}

std::string_view BandField(TariffBand band) {
    switch (band) {
    case TariffBand::Peak:
        return "PEAK";
    case TariffBand::Shoulder:
        return "SHOULDER";
    default:
        return "OFFPEAK";
    }
}

void AppendDataLine(std::string& out, const ImportFileRow& row, std::string_view dayText) {
    out.append(row.nmi);
    out += ',';
    out.append(dayText);
    out += ',';
    out += kEndTimes[size_t(row.interval >= 1 && row.interval <= kHalfHours ? row.interval : kHalfHours)];
    out += ',';
    row.kwh.appendTo(out);
    out += ',';
    out.append(BandField(row.band));
    out += ',';
    row.peakPart.appendTo(out);
    out += ',';
    row.controlledLoad.appendTo(out);
    out += ',';
    row.solar.appendTo(out);
    out += "\r\n";
}

QString DataLine(const ImportFileRow& row, const QLocale& dayLocale) {
    std::string out;
    AppendDataLine(out, row, DayText(row.day, dayLocale).toStdString());
    out.resize(out.size() - 2);
    return QString::fromStdString(out);
}

bool ReadDataLine(std::string_view line, ImportFileRow& row, std::string_view& dayText, QString* why) {
    std::array<std::string_view, 8> f;
    size_t count = 0;
    size_t start = 0;
    for (;;) {
        const size_t comma = line.find(',', start);
        const std::string_view field =
            line.substr(start, comma == std::string_view::npos ? comma : comma - start);
        if (count < f.size())
            f[count] = field;
        ++count;
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    if (count != f.size()) {
        *why = QStringLiteral("a data line has 8 fields, this one has %1.").arg(count);
        return false;
    }
    if (f[0].empty()) {
        *why = QStringLiteral("the NMI field is empty.");
        return false;
    }
    row.nmi = f[0];
    dayText = f[1];
    row.interval = intervalOfEndTime(trimmed(f[2]));
    if (row.interval == 0) {
        *why = QStringLiteral(
                   "the time \"%1\" is not the end of a half-hour (0:30, 1:00, ... 23:30, and 00:00 for "
                   "the half-hour that ends at midnight).")
                   .arg(Texts::ShownField(f[2]));
        return false;
    }
    const std::string_view band = trimmed(f[4]);
    if (band == "PEAK")
        row.band = TariffBand::Peak;
    else if (band == "SHOULDER")
        row.band = TariffBand::Shoulder;
    else if (band == "OFFPEAK")
        row.band = TariffBand::OffPeak;
    else {
        *why = QStringLiteral("the tariff band \"%1\" is not PEAK, SHOULDER or OFFPEAK.")
                   .arg(Texts::ShownField(f[4]));
        return false;
    }
    const struct {
        size_t field;
        ExactKwh* value;
        const char* name;
    } figures[] = {{3, &row.kwh, "kWh"},
                   {5, &row.peakPart, "peak part"},
                   {6, &row.controlledLoad, "controlled load"},
                   {7, &row.solar, "solar"}};
    for (const auto& figure : figures) {
        const std::string_view written = trimmed(f[figure.field]);
        int64_t nano = 0;
        if (!Nem12Value::Parse(written, 0, nano)) {
            *why = QStringLiteral("the %1 value \"%2\" is not a number.")
                       .arg(QLatin1String(figure.name), Texts::ShownField(f[figure.field]));
            return false;
        }
        if (nano > kLargestNanoKwh || nano < -kLargestNanoKwh) {
            *why = QStringLiteral("the %1 value \"%2\" is beyond what any meter records in a half-hour "
                                  "(at most 1000000 kWh).")
                       .arg(QLatin1String(figure.name), Texts::ShownField(f[figure.field]));
            return false;
        }
        *figure.value = ExactKwh::OfText(written, nano);
    }
    return true;
}

} // namespace ImportFile

namespace {
constexpr size_t kFlushSize = 1 << 20;
}

ImportFileWriter::ImportFileWriter(const QLocale& dayLocale)
    : m_dayLocale(dayLocale), m_dayForm(ImportFile::DayFormat(dayLocale)) {}

ImportFileWriter::~ImportFileWriter() {
    if (m_file)
        m_file->cancelWriting();
}

bool ImportFileWriter::open(const QString& folder, const QString& fileName) {
    m_path = QDir(folder).filePath(fileName);
    if (!QDir().mkpath(folder)) {
        m_error =
            QStringLiteral("the folder \"%1\" could not be created").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    m_file = std::make_unique<QSaveFile>(m_path);
    if (!m_file->open(QIODevice::WriteOnly)) {
        m_error = m_file->errorString();
        return false;
    }
    m_buffer.reserve(kFlushSize + 64 * 1024);
    return true;
}

void ImportFileWriter::writeHeader(const QDateTime& created, int recordCount, const QString& nmi,
                                   const QString& firstYyyymmdd, const QString& lastYyyymmdd,
                                   const TImport& import, bool dualRate) {
    writeLine(ImportFile::IdentificationLine(created, recordCount, nmi));
    writeLine(ImportFile::SpanLine(nmi, firstYyyymmdd, lastYyyymmdd, m_dayForm));
    writeLine(ImportFile::StatusLine(import));
    writeLine(ImportFile::RateLine(dualRate));
}

void ImportFileWriter::writeRow(const ImportFileRow& row) {
    if (row.day != m_day || m_dayText.empty()) { // 48 lines share a day
        m_day = row.day;
        m_dayText = m_dayLocale.toString(row.day, m_dayForm).toStdString();
    }
    ImportFile::AppendDataLine(m_buffer, row, m_dayText);
    flushIfFull();
}

void ImportFileWriter::writeLine(const QString& line) {
    m_buffer += line.toStdString();
    m_buffer += "\r\n";
    flushIfFull();
}

void ImportFileWriter::flushIfFull() {
    if (m_buffer.size() >= kFlushSize)
        flush();
}

bool ImportFileWriter::flush() {
    if (m_failed || !m_file)
        return false;
    if (!m_buffer.empty() &&
        m_file->write(m_buffer.data(), qint64(m_buffer.size())) != qint64(m_buffer.size())) {
        m_failed = true;
        m_error = m_file->errorString();
    }
    m_buffer.clear();
    return !m_failed;
}

bool ImportFileWriter::commit() {
    if (!m_file)
        return false;
    const bool written = flush();
    if (!written) {
        m_file->cancelWriting();
        m_file.reset();
        return false;
    }
    const bool ok = m_file->commit();
    if (!ok)
        m_error = m_file->errorString();
    m_file.reset();
    return ok;
}

void ImportFileWriter::cancel() {
    if (m_file) {
        m_file->cancelWriting();
        m_file.reset();
    }
    m_buffer.clear();
}

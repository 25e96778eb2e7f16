// The pre-scan of a NEM12 file: the format findings and the index of the converted NMI's days.
#include "import/Nem12Converter.h"
#include "import/Nem12LineReader.h"
#include "import/Nem12Value.h"

#include "core/Texts.h"
#include "import/TariffBand.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <string_view>

namespace {

const QString kBadFormatTitle = QStringLiteral("Bad NEM12 Format.");

bool startsWith(std::string_view line, std::string_view type) {
    return line.substr(0, type.size()) == type;
}

QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A piece of the file as a message shows it.
QString shown(std::string_view s) {
    return Texts::ShownField(s);
}
QString shown(const QString& s) {
    return Texts::ShownField(QStringView(s));
}

// Fields of a record by position: empty fields count.
std::string_view field(std::string_view line, int position) {
    size_t start = 0;
    for (int i = 0; i < position; ++i) {
        const size_t comma = line.find(',', start);
        if (comma == std::string_view::npos)
            return {};
        start = comma + 1;
    }
    const size_t comma = line.find(',', start);
    return line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
}

QString shownList(const QStringList& list) {
    QStringList out;
    for (const QString& s : list)
        out << shown(s);
    return out.join(QStringLiteral(", "));
}

// The record type: the whole first field.
std::string_view recordType(std::string_view line) {
    return line.substr(0, line.find(','));
}

bool isBlank(std::string_view line) {
    return line.find_first_not_of(' ') == std::string_view::npos;
}

bool isKnownType(std::string_view type) {
    return type == "100" || type == "200" || type == "300" || type == "400" || type == "500" ||
           type == "900" || type == "250" || type == "550";
}

// An NMI is written into every line of the import file: a control character in it would break
// that file's lines.
bool hasControlCharacter(std::string_view s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return true;
    return false;
}

// YYYYMMDD as a number, 0 when it is not a real date.
int parseNemDate(std::string_view s) {
    if (s.size() != 8)
        return 0;
    int value = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return QDate(value / 10000, value / 100 % 100, value % 100).isValid() ? value : 0;
}

QString registerName(const QString& suffix, const QString& serial) {
    return serial.isEmpty() ? suffix : QStringLiteral("%1 (meter %2)").arg(suffix, serial);
}

class Scanner {
public:
    explicit Scanner(TRawDataImport& s)
        : state(s), fileName(Texts::ShownField(QFileInfo(s.filePath).fileName())) {}

    void run();
    const Nem12Result& result() const { return m_result; }

private:
    void refuse(const QString& message) {
        m_result = {Nem12Outcome::Refused, TResult::Refused(message, kBadFormatTitle)};
    }
    void fail(const QString& message, const QString& caption) {
        m_result = {Nem12Outcome::Failed, TResult::Error(message, caption)};
    }
    void lineError(int line, const QString& what) {
        refuse(QStringLiteral("Line %1 of \"%2\": %3").arg(line).arg(fileName, what));
    }
    bool hasError() const { return m_result.outcome != Nem12Outcome::Done; }

    void onHeader(std::string_view line, int lineNo);
    void on200(std::string_view line, int lineNo);
    void on300(std::string_view line, int lineNo, qint64 offset);
    void finish();

    TRawDataImport& state;
    QString fileName;
    QString chosenNmi;
    int currentBlock = -1; // the 200 record whose 300 records are indexed; -1: pass them over
    bool in200 = false;    // a 200 record has been seen
    int headerLine = 0;    // the first 100 record and its format field
    QString headerFormat;
    int unknownLine = 0; // the first line of no NEM12 record type, and that type
    QString unknownType;
    Nem12Result m_result;
};

void Scanner::run() {
    const QFileInfo info(state.filePath);
    if (info.exists() && !info.isFile()) {
        refuse(QStringLiteral(
                   "\"%1\" is not a regular file (it is a folder, a device or a pipe), so it holds no NEM12 "
                   "meter data.\r\nChoose the NEM12 file that your distributor sent and try again.")
                   .arg(shown(QDir::toNativeSeparators(state.filePath))));
        return;
    }
    Nem12LineReader reader;
    reader.setMaxLineLength(kNem12MaxLineLength);
    reader.setAcceptCrLineEnds(true);
    if (!reader.open(state.filePath)) {
        fail(QStringLiteral("The file \"%1\" could not be opened: %2.")
                 .arg(QDir::toNativeSeparators(state.filePath), reader.errorString()),
             QStringLiteral("File Error."));
        return;
    }
    chosenNmi = state.requestedNmi;
    std::string_view line;
    int lineNo = 0;
    bool anyContent = false;
    while (reader.readLine(line)) {
        ++lineNo;
        if (lineNo == 1 && startsWith(line, "\xEF\xBB\xBF")) // a byte order mark left by a spreadsheet
            line.remove_prefix(3);
        if (isBlank(line)) // passed over wherever it stands: it holds nothing and ends nothing
            continue;
        anyContent = true;
        const std::string_view type = recordType(line);
        if (type == "100")
            onHeader(line, lineNo);
        if (!state.nem12Found && line.find("NEM12") != std::string_view::npos)
            state.nem12Found = true;
        if (type == "250")
            state.nem13Found = true;
        if (type == "200")
            on200(line, lineNo);
        else if (type == "300")
            on300(line, lineNo, reader.lineOffset());
        else if (type == "900")
            break;
        else if (!isKnownType(type) && unknownLine == 0) {
            unknownLine = lineNo;
            unknownType = shown(type);
        }
        if (hasError())
            return;
    }
    if (reader.lineTooLong()) {
        lineError(lineNo + 1,
                  QStringLiteral("the line is longer than %1 characters, far longer than any NEM12 record, "
                                 "so the file is not NEM12 meter data.")
                      .arg(QLocale::c().toString(qulonglong(kNem12MaxLineLength))));
        return;
    }
    if (reader.failed()) {
        fail(QStringLiteral("The file \"%1\" could not be read: %2.")
                 .arg(QDir::toNativeSeparators(state.filePath), reader.errorString()),
             QStringLiteral("File Error."));
        return;
    }
    if (!anyContent)
        state.emptyFile = true;
    finish();
}

void Scanner::onHeader(std::string_view line, int lineNo) {
    if (!state.headerFound) {
        if (field(line, 1) == "NEM13")
            state.nem13Found = true;
        headerLine = lineNo;
        headerFormat = shown(field(line, 1));
    }
    state.headerFound = true;
}

void Scanner::on200(std::string_view line, int lineNo) {
    state.record200Found = true;
    in200 = true;
    currentBlock = -1;
    const std::string_view nmiField = field(line, 1);
    const QString nmi = text(nmiField);
    if (nmi.isEmpty()) {
        lineError(lineNo, QStringLiteral("the 200 record has no NMI."));
        return;
    }
    if (hasControlCharacter(nmiField)) {
        lineError(lineNo, QStringLiteral(
                              "the NMI \"%1\" of the 200 record holds a control character, which no NMI has.")
                              .arg(shown(nmiField)));
        return;
    }
    if (!state.nmis.contains(nmi))
        state.nmis.append(nmi);
    if (chosenNmi.isEmpty())
        chosenNmi = nmi;
    if (nmi != chosenNmi)
        return;
    const QString suffix = text(field(line, 4));
    const RegisterGroup group = RegisterGroupOf(suffix);
    if (group == RegisterGroup::None)
        return;

    Nem12Block block;
    block.line = lineNo;
    block.suffix = suffix;
    block.meterSerial = text(field(line, 6));
    block.group = group;
    const std::string_view unit = field(line, 7);
    if (!Nem12Value::UnitShift(unit, block.unitShift)) {
        lineError(lineNo, QStringLiteral("register %1 has the unit of measure \"%2\"; only kWh, Wh and MWh "
                                         "data can be converted.")
                              .arg(shown(suffix), shown(unit)));
        return;
    }
    const std::string_view interval = field(line, 8);
    if (interval == "5" || interval == "15" || interval == "30") {
        block.intervalMinutes = text(interval).toInt();
        block.valuesPerDay = 1440 / block.intervalMinutes;
    } else {
        lineError(lineNo,
                  QStringLiteral("register %1 has the interval length \"%2\"; only 5, 15 and 30 minute "
                                 "data can be converted.")
                      .arg(shown(suffix), shown(interval)));
        return;
    }
    const QString name = registerName(shown(block.suffix), shown(block.meterSerial));
    block.channel = int(state.index.channels.indexOf(name));
    if (block.channel < 0) {
        block.channel = int(state.index.channels.size());
        state.index.channels.append(name);
    }
    state.index.blocks.push_back(block);
    currentBlock = int(state.index.blocks.size()) - 1;
}

void Scanner::on300(std::string_view line, int lineNo, qint64 offset) {
    state.record300Found = true;
    if (!in200) {
        lineError(lineNo,
                  QStringLiteral("a 300 record comes before any 200 record, so it belongs to no meter."));
        return;
    }
    if (currentBlock < 0)
        return;
    const std::string_view dateText = field(line, 1);
    const int date = parseNemDate(dateText);
    if (date == 0) {
        fail(QStringLiteral("The date [ ") + shown(FormatNemDate(text(dateText))) +
                 QStringLiteral(
                     " ] for segment does not appear to be a valid, Aborting the conversion phase.") +
                 QStringLiteral("\r\n\r\nThe error is in segment 2, line: ") + QString::number(lineNo) +
                 QStringLiteral("\r\n\r\nContents: ") + shown(line),
             QStringLiteral("Invalid Date Error"));
        state.currentLine = text(line);
        return;
    }
    const Nem12Block& block = state.index.blocks[size_t(currentBlock)];
    state.index.records.push_back(Nem12DayRef{date, lineNo, offset, currentBlock, block.channel});
}

void Scanner::finish() {
    const QString name = fileName;
    if (state.emptyFile) {
        refuse(QStringLiteral("The file \"%1\" is empty: it holds no meter data.\r\n"
                              "Choose the NEM12 file that your distributor sent and try again.")
                   .arg(name));
        return;
    }
    if (state.nem13Found && !state.record300Found) {
        refuse(
            QStringLiteral("The file \"%1\" is a NEM13 file: it holds accumulated meter readings (one total "
                           "between two reads), not the interval data of a NEM12 file, so it cannot be "
                           "converted.\r\nAsk your distributor for your meter's NEM12 interval data.")
                .arg(name));
        return;
    }
    if (!state.headerFound) {
        refuse(QStringLiteral(
                   "The file \"%1\" has no NEM12 header (a 100 record at its start), so it is not a "
                   "complete NEM12 file.\r\nIt may have been cut short or saved in another layout. Ask "
                   "your distributor for the NEM12 file and try again.")
                   .arg(name));
        return;
    }
    if (!state.nem12Found) {
        refuse(
            QStringLiteral("Line %1 of \"%2\": the header (100 record) names the format \"%3\" in its second "
                           "field, where a NEM12 file has \"NEM12\".\r\n\r\n")
                .arg(headerLine)
                .arg(name, headerFormat) +
            QStringLiteral("This does not appear to be a valid file format.\r\n") +
            QStringLiteral("Correct the problem and try again..."));
        return;
    }
    if (unknownLine > 0) {
        lineError(unknownLine,
                  QStringLiteral("the record type \"%1\" is none of NEM12's 100, 200, 300, 400, 500 and "
                                 "900, so the line cannot be read; a damaged record may hide meter data.")
                      .arg(unknownType));
        return;
    }
    if (!state.record200Found || !state.record300Found) {
        refuse(QStringLiteral(
                   "The NEM12 file \"%1\" holds no interval data: it has no %2.\r\nNothing was converted.")
                   .arg(name, state.record200Found ? QStringLiteral("300 records")
                                                   : QStringLiteral("200 and 300 records")));
        return;
    }
    state.nmi = chosenNmi;
    if (!state.nmis.contains(chosenNmi)) {
        refuse(QStringLiteral("The NEM12 file \"%1\" holds no data of NMI %2.\r\nIt holds data of: %3.")
                   .arg(name, shown(chosenNmi), shownList(state.nmis)));
        return;
    }

    auto& records = state.index.records;
    std::stable_sort(records.begin(), records.end(), [](const Nem12DayRef& a, const Nem12DayRef& b) {
        return a.date != b.date ? a.date < b.date : a.channel < b.channel;
    });
    for (size_t i = 1; i < records.size(); ++i) {
        const Nem12DayRef& a = records[i - 1];
        const Nem12DayRef& b = records[i];
        if (a.date == b.date && a.channel == b.channel) {
            const QString day = FormatNemDate(QString::number(a.date));
            refuse(
                QStringLiteral("Lines %1 and %2 of \"%3\": register %4 of NMI %5 lists the day %6 twice; a "
                               "NEM12 file gives each day of a register once.")
                    .arg(QString::number(std::min(a.line, b.line)), QString::number(std::max(a.line, b.line)),
                         name, state.index.channels.at(a.channel), shown(chosenNmi), day));
            return;
        }
    }

    // Every day with data of a converted register is written, also a day without general
    // consumption (a meter exchanged within the file): its controlled load and solar count.
    int days = 0;
    int generalDays = 0;
    int lastCounted = 0;
    for (const Nem12DayRef& r : records) {
        if (state.index.blocks[size_t(r.block)].group == RegisterGroup::General)
            ++generalDays;
        if (r.date != lastCounted) {
            lastCounted = r.date;
            ++days;
        }
    }
    if (generalDays == 0) {
        QStringList registers;
        for (const Nem12Block& b : state.index.blocks)
            if (!registers.contains(b.suffix))
                registers.append(shown(b.suffix));
        QStringList others = state.nmis;
        others.removeAll(chosenNmi);
        QString more;
        if (!registers.isEmpty())
            more +=
                QStringLiteral("\r\nIts converted registers: %1.").arg(registers.join(QStringLiteral(", ")));
        if (!others.isEmpty())
            more += QStringLiteral(
                        "\r\nThe file also holds data of NMI %1: convert it again and pick another NMI.")
                        .arg(shownList(others));
        refuse(QStringLiteral(
                   "NMI %1 in the NEM12 file \"%2\" has no general consumption data (register E1, E3, "
                   "N1 or N31), so there is nothing to convert.%3")
                   .arg(shown(chosenNmi), name, more));
        return;
    }
    state.intervalDays = days;
    state.firstDate = QString::number(records.front().date);
    state.lastDate = QString::number(records.back().date);
}

} // namespace

RegisterGroup RegisterGroupOf(const QString& suffix) {
    if (suffix == QLatin1String("E1") || suffix == QLatin1String("E3") || suffix == QLatin1String("N1") ||
        suffix == QLatin1String("N31"))
        return RegisterGroup::General;
    if (suffix == QLatin1String("E2") || suffix == QLatin1String("N2"))
        return RegisterGroup::ControlledLoad;
    if (suffix == QLatin1String("B3") || suffix == QLatin1String("B1") || suffix == QLatin1String("N3"))
        return RegisterGroup::Solar;
    return RegisterGroup::None;
}

Nem12Result ScanNem12File(TRawDataImport& state) {
    const QString path = state.filePath;
    const QString requested = state.requestedNmi;
    const QDateTime cycleTo = state.cycleTo;
    state = TRawDataImport{};
    state.filePath = path;
    state.requestedNmi = requested;
    state.cycleTo = cycleTo;
    Scanner scanner(state);
    scanner.run();
    if (scanner.result().outcome != Nem12Outcome::Done)
        state.intervalDays = 0;
    return scanner.result();
}

#include "import/WeatherImport.h"

#include "core/DatabaseLock.h"
#include "framework/TKorvelODBConnect.h"
#include "framework/TOdbcTransaction.h"
#include "import/MeterImport.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

namespace WeatherImport {

const char* const kInsertWeather =
    "INSERT INTO weather(Date,MinC,MaxC,Rainfall,Evaporation,Sunshine,DirMaxWindGust,SpeedMaxWindGust,"
    "TimeMaxWindGust,Temp9amC,Humidity9amRel,CloudAmount9am,WindDir9am,WindSpeed9am,MSLPressure9am,TempC3pm,"
    "Humidity3pmRel,CloudAmount3pm,WindDir3pm,WindSpeed3pm,MSLPressure3pm)";

namespace {

// A month of a station's days is a few kilobytes; years of them stay far below this.
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
// Repeated days listed one by one in the summary; the rest are counted.
constexpr int kNotesShown = 10;

// The name of one of the 21 columns, as the INSERT statement lists them.
QString columnName(int column) {
    static const QStringList names = [] {
        const QString text = QString::fromLatin1(kInsertWeather);
        const qsizetype open = text.indexOf(QLatin1Char('('));
        return text.mid(open + 1, text.size() - open - 2).split(QLatin1Char(','));
    }();
    return names.value(column);
}

// kInsertWeather with a place for each of the 21 values.
const QString& insertSql() {
    static const QString sql = QString::fromLatin1(kInsertWeather) + QStringLiteral(" VALUES(?") +
                               QStringLiteral(",?").repeated(20) + QLatin1Char(')');
    return sql;
}

// Which of the 21 columns hold texts; the others are numbers.
bool isTextColumn(int column) {
    return column == 6 || column == 8 || column == 12 || column == 18;
}
bool isWindSpeed(int column) {
    return column == 13 || column == 19;
}

// TimeMaxWindGust: a time of day. Its column takes numbers as numbers, so anything else there (a
// value of a shifted line) would not be stored as the file writes it.
constexpr int kGustTimeColumn = 8;
bool isTimeOfDay(const QString& text) {
    static const QRegularExpression time(QStringLiteral("^([01]?\\d|2[0-3]):[0-5]\\d$"));
    return time.match(text).hasMatch();
}

// What a number column of the bureau's can hold, by its place among the 21 columns.
struct Limits {
    double low;
    double high;
    const char* unit;
};
Limits limitsOf(int column) {
    switch (column) {
    case 1: // MinC, MaxC, Temp9amC, TempC3pm
    case 2:
    case 9:
    case 15:
        return {-60, 60, "\u00b0C"};
    case 3: // Rainfall, Evaporation
    case 4:
        return {0, 2000, "mm"};
    case 5: // Sunshine
        return {0, 24, "hours"};
    case 10: // Humidity9amRel, Humidity3pmRel
    case 16:
        return {0, 100, "%"};
    case 11: // CloudAmount9am, CloudAmount3pm
    case 17:
        return {0, 9, "oktas"};
    case 14: // MSLPressure9am, MSLPressure3pm
    case 20:
        return {800, 1100, "hPa"};
    default: // SpeedMaxWindGust, WindSpeed9am, WindSpeed3pm
        return {0, 500, "km/h"};
    }
}

// A number as the bureau writes it: plain decimal digits with an optional sign and point, and no
// more significant digits than a stored number keeps exactly.
constexpr int kMaxDigits = 15;
enum class NumberText { Plain, NotANumber, TooManyDigits };
NumberText readPlainNumber(const QString& text, double& value) {
    static const QRegularExpression plain(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!plain.match(text).hasMatch())
        return NumberText::NotANumber;
    qsizetype digits = 0;
    bool leading = true;
    for (const QChar c : text) {
        if (!c.isDigit() || (leading && c == u'0'))
            continue;
        leading = false;
        ++digits;
    }
    if (digits > kMaxDigits)
        return NumberText::TooManyDigits;
    bool ok = false;
    value = text.toDouble(&ok);
    return ok ? NumberText::Plain : NumberText::NotANumber;
}

// A text written as a date, whether or not the day exists ("2021-12-32" is one).
bool looksLikeDate(const QString& text) {
    static const QRegularExpression dateShape(
        QStringLiteral("^(\\d{4}[-/.]\\d{1,2}[-/.]\\d{1,2}|\\d{1,2}[-/.]\\d{1,2}[-/.]\\d{4}|\\d{8})$"));
    return dateShape.match(text.trimmed()).hasMatch();
}

// The month a bureau file's title names: "Daily Weather Observations for ..., December 2021".
QDate titleMonth(const QString& firstLine) {
    static const QRegularExpression title(
        QStringLiteral("for\\b.*\\b(January|February|March|April|May|June|July|August|September|October|"
                       "November|December)\\s+(\\d{4})\\b"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = title.match(firstLine);
    if (!m.hasMatch())
        return QDate();
    const QDate month = QDate::fromString(m.captured(1) + QStringLiteral(" 1 ") + m.captured(2),
                                          QStringLiteral("MMMM d yyyy"));
    return month;
}

QDate readDate(const QString& text) {
    const QString t = text.trimmed();
    for (const char* format : {"yyyy-M-d", "yyyy/M/d", "d/M/yyyy", "yyyyMMdd"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(format));
        if (d.isValid())
            return d;
    }
    return QDate();
}

// A value of the file as a message shows it: at most 80 characters.
QString shown(const QString& text) {
    constexpr int kShown = 80;
    return text.size() > kShown ? text.left(kShown) + QStringLiteral("...") : text;
}

bool isBinary(const QByteArray& bytes) {
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r')
            return true;
    }
    return false;
}

QStringList splitLines(const QString& text) {
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineEnd);
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

bool allBlank(const QStringList& fields) {
    return std::all_of(fields.begin(), fields.end(), [](const QString& f) { return f.trimmed().isEmpty(); });
}

// Not imported, for what why says.
TResult refusal(const QString& why) {
    return TResult::Error(why + QStringLiteral("\r\n\r\nNo day of this file was imported."), kCaption);
}

WeatherFile refused(WeatherFile file, const QString& why) {
    file.result = refusal(why);
    file.days.clear();
    file.repeats.clear();
    return file;
}

// What a file that is not the bureau's is, when its first line tells.
QString otherKindOfFile(const QStringList& firstFields) {
    const QString first = firstFields.value(0).trimmed();
    const QString second = firstFields.value(1).trimmed();
    if (first == QLatin1String("100") && second.startsWith(QLatin1String("NEM1"), Qt::CaseInsensitive))
        return QStringLiteral("a %1 meter data file").arg(shown(second));
    if (first == QLatin1String("Ohmix"))
        return QStringLiteral("a meter data import file (made by the NEM12 conversion)");
    return QString();
}

} // namespace

CsvLine SplitCsvLine(const QString& line) {
    CsvLine split;
    QStringList& fields = split.fields;
    QString field;
    const qsizetype n = line.size();
    qsizetype i = 0;
    auto note = [&split](const QString& what) {
        if (split.fault.isEmpty())
            split.fault = what;
    };
    for (;;) {
        field.clear();
        if (i < n && line[i] == QLatin1Char('"')) {
            ++i;
            bool closed = false;
            while (i < n) {
                if (line[i] == QLatin1Char('"')) {
                    if (i + 1 < n && line[i + 1] == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                field += line[i++];
            }
            if (!closed)
                note(QStringLiteral("a quote opened in field %1 is not closed").arg(fields.size() + 1));
            if (i < n && line[i] != QLatin1Char(',')) {
                note(QStringLiteral("text follows the closing quote of field %1").arg(fields.size() + 1));
                while (i < n && line[i] != QLatin1Char(','))
                    field += line[i++];
            }
        } else {
            while (i < n && line[i] != QLatin1Char(',')) {
                if (line[i] == QLatin1Char('"'))
                    note(QStringLiteral("field %1 holds a quote but is not quoted").arg(fields.size() + 1));
                field += line[i++];
            }
        }
        fields << field;
        if (i >= n)
            break;
        ++i; // the comma; a comma at the end of the line leaves one more, empty, field
    }
    return split;
}

TResult BuildWeatherValues(const QStringList& fields, Day& day) {
    const auto fault = [](const QString& why) { return TResult::Error(why, kCaption); };
    const QDate date = readDate(fields.value(1));
    if (!date.isValid())
        return fault(QStringLiteral("the date \"%1\" cannot be read").arg(shown(fields.value(1))));
    day.date = KorvelSql::DateToSqlString(date);
    QVariantList values{day.date};
    // Field 0 is left empty by the bureau and passed over; field 1 is the date.
    for (int column = 1; column <= 20; ++column) {
        const QString field = fields.value(column + 1).trimmed();
        if (column == kGustTimeColumn && !field.isEmpty() && !isTimeOfDay(field))
            return fault(QStringLiteral("the %1 value \"%2\" (field %3) is not a time of day (hh:mm)")
                             .arg(columnName(column), shown(field), QString::number(column + 2)));
        if (isTextColumn(column)) {
            values << field;
            continue;
        }
        if (field.isEmpty()) { // left blank by the bureau: no observation, not 0
            values << QVariant();
            continue;
        }
        double number = 0;
        if (isWindSpeed(column) && field.compare(QLatin1String("Calm"), Qt::CaseInsensitive) == 0) {
            number = 0;
        } else if (const NumberText read = readPlainNumber(field, number); read != NumberText::Plain) {
            return fault(QStringLiteral("the %1 value \"%2\" (field %3) %4")
                             .arg(columnName(column), shown(field), QString::number(column + 2),
                                  read == NumberText::NotANumber
                                      ? QStringLiteral("is not a number")
                                      : QStringLiteral("has more than %1 digits, more than a stored number "
                                                       "keeps")
                                            .arg(kMaxDigits)));
        }
        const Limits limits = limitsOf(column);
        if (number < limits.low || number > limits.high)
            return fault(
                QStringLiteral("the %1 value \"%2\" (field %3) is outside what the column holds, %4 to "
                               "%5 %6")
                    .arg(columnName(column), shown(field), QString::number(column + 2),
                         QString::number(limits.low), QString::number(limits.high),
                         QString::fromUtf8(limits.unit)));
        values << number;
    }
    day.insert = TKorvelStatement(insertSql(), values);
    return TResult::Done();
}

WeatherFile ReadWeatherFile(const QString& path) {
    WeatherFile file;
    file.fileName = QFileInfo(path).fileName();
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return refused(
            file, QStringLiteral("\"%1\" is not a file that can be imported (it is a folder or a device).")
                      .arg(path));
    if (info.size() > kMaxFileBytes)
        return refused(file, QStringLiteral("\"%1\" is %2 MB, far larger than any weather bureau daily "
                                            "observations file.")
                                 .arg(path, QString::number(info.size() / (1024 * 1024))));
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return refused(file,
                       QStringLiteral("The file \"%1\" could not be opened: %2").arg(path, in.errorString()));
    const QByteArray bytes = in.read(kMaxFileBytes + 1);
    if (in.error() != QFileDevice::NoError)
        return refused(file,
                       QStringLiteral("The file \"%1\" could not be read: %2").arg(path, in.errorString()));
    if (bytes.size() > kMaxFileBytes)
        return refused(file,
                       QStringLiteral("\"%1\" is far larger than any weather bureau daily observations file.")
                           .arg(path));
    return ReadWeatherBytes(bytes, file.fileName);
}

namespace {

// Why a line whose second field holds no readable date may not be passed over as a header line;
// empty when it may.
QString undatedLineProblem(const QString& first, const QString& second, bool daysExpected) {
    if (!first.isEmpty() && readDate(first).isValid())
        return QStringLiteral("the line begins with the date \"%1\", where a day line begins with an empty "
                              "field; its values would go into the wrong columns.")
            .arg(shown(first));
    if (looksLikeDate(second))
        return QStringLiteral("the date \"%1\" is not a day of the calendar.").arg(shown(second));
    // Where days are expected, a line shaped like a day (an empty first field) that is not one: its
    // date was lost, or its fields have shifted.
    if (first.isEmpty() && daysExpected)
        return second.isEmpty() ? QStringLiteral("the day line has no date.")
                                : QStringLiteral("\"%1\" stands where a day line has its date: a field is "
                                                 "missing or one too many before it, so its values would go "
                                                 "into the wrong columns.")
                                      .arg(shown(second));
    return QString();
}

// Why a day line's fields do not fit the columns they are stored in, empty when they do: checked
// against the file's own column titles (when it has them) and the bureau's columns.
QString dayLineShapeProblem(const CsvLine& split, int titleLine, int titleFields) {
    if (!split.fault.isEmpty())
        return split.fault;
    const QString first = split.fields.value(0).trimmed();
    if (!first.isEmpty())
        return QStringLiteral("the line begins with \"%1\", where a day line begins with an empty field; its "
                              "values may be in the wrong columns")
            .arg(shown(first));
    const qsizetype fields = split.fields.size();
    const bool titleFits = titleLine == 0 || fields == titleFields;
    if (titleFits && fields == kFieldsPerDay)
        return QString();
    const QString against =
        !titleFits ? QStringLiteral("the column title line (line %1) has %2")
                         .arg(QString::number(titleLine), QString::number(titleFields))
                   : QStringLiteral("a day line of the weather bureau's daily observations has %1")
                         .arg(kFieldsPerDay);
    return QStringLiteral(
               "the day line has %1 fields where %2, so its values would go into the wrong columns "
               "(a decimal comma, a comma outside quotes or a missing field)")
        .arg(QString::number(fields), against);
}

} // namespace

WeatherFile ReadWeatherBytes(const QByteArray& bytes, const QString& fileName) {
    WeatherFile file;
    file.fileName = fileName;
    const QString notBureau = QStringLiteral(", not a weather bureau daily observations file.");
    if (bytes.trimmed().isEmpty())
        return refused(file, QStringLiteral("\"%1\" is empty: it holds no weather days.").arg(fileName));
    if (isBinary(bytes))
        return refused(file,
                       QStringLiteral("\"%1\" is not a text file (it holds binary data)").arg(fileName) +
                           notBureau);

    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes); // the bureau's own files are Latin-1
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QStringList lines = splitLines(text);

    auto at = [&fileName](int line) {
        return fileName + QStringLiteral(", line ") + QString::number(line) + QStringLiteral(": ");
    };
    int titleFields = 0;
    QHash<QString, int> dayIndex; // date -> index in file.days
    bool firstLineSeen = false;
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        const CsvLine split = SplitCsvLine(lines[i]);
        const QStringList& fields = split.fields;
        if (allBlank(fields))
            continue;
        if (!firstLineSeen) {
            firstLineSeen = true;
            const QString other = otherKindOfFile(fields);
            if (!other.isEmpty())
                return refused(file, QStringLiteral("\"%1\" is %2").arg(fileName, other) + notBureau);
            file.titleMonth = titleMonth(lines[i]);
        }
        const QString first = fields.value(0).trimmed();
        const QString second = fields.value(1).trimmed();
        if (first.isEmpty() && second.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0) {
            file.titleLine = lineNo;
            titleFields = int(fields.size());
            continue;
        }
        if (!readDate(second).isValid()) {
            const bool daysExpected = file.titleLine > 0 || file.dayLines > 0;
            if (const QString problem = undatedLineProblem(first, second, daysExpected); !problem.isEmpty())
                return refused(file, at(lineNo) + problem);
            continue; // a header line
        }
        ++file.dayLines;
        auto doesNotFit = [&](const QString& why) {
            return refused(file, at(lineNo) + why + QLatin1Char('.'));
        };
        if (const QString problem = dayLineShapeProblem(split, file.titleLine, titleFields);
            !problem.isEmpty())
            return doesNotFit(problem);
        Day day;
        day.line = lineNo;
        if (const TResult built = BuildWeatherValues(fields, day); built.failed())
            return doesNotFit(built.text);
        const auto seen = dayIndex.constFind(day.date);
        if (seen != dayIndex.constEnd()) {
            const Day& kept = file.days[*seen];
            file.repeats << RepeatedDay{lineNo, kept.line, day.date,
                                        kept.insert.literal() == day.insert.literal()};
            continue;
        }
        if (file.titleMonth.isValid()) {
            const QDate date = KorvelSql::DateFromSqlString(day.date);
            if (date.year() != file.titleMonth.year() || date.month() != file.titleMonth.month())
                file.otherMonthLines << lineNo;
        }
        dayIndex.insert(day.date, int(file.days.size()));
        file.days << day;
    }
    if (file.days.isEmpty()) {
        if (file.titleLine > 0)
            return refused(
                file, QStringLiteral("\"%1\" has the weather bureau's column titles (line %2) but no day "
                                     "after them: no line holds a date in its second field.")
                          .arg(fileName, QString::number(file.titleLine)));
        return refused(file,
                       QStringLiteral("\"%1\" holds no day of weather: no line holds a date in its second "
                                      "field")
                               .arg(fileName) +
                           notBureau);
    }
    return file;
}

QString Result::summary() const {
    QString text = QStringLiteral("%1 day(s) imported").arg(stored);
    if (duplicates > 0)
        text += QStringLiteral(", %1 day(s) already in the database skipped").arg(duplicates);
    if (!notes.isEmpty())
        text += QStringLiteral(", %1 line(s) repeating a day of the file skipped").arg(notes.size());
    text += QStringLiteral(".");
    if (!otherMonths.isEmpty())
        text += QStringLiteral("\r\n") + otherMonths;
    for (const QString& note : notes.mid(0, kNotesShown))
        text += QStringLiteral("\r\n") + note;
    if (notes.size() > kNotesShown)
        text += QStringLiteral("\r\n(and %1 more)").arg(notes.size() - kNotesShown);
    return text;
}

namespace {

// The lines of days in another month than the file's title names, as the summary tells them.
QString otherMonthsText(const WeatherFile& file) {
    if (file.otherMonthLines.isEmpty())
        return QString();
    QHash<int, QString> dateOfLine;
    for (const Day& day : file.days)
        dateOfLine.insert(day.line, day.date);
    QStringList lines;
    for (int line : file.otherMonthLines.mid(0, kNotesShown))
        lines << QStringLiteral("line %1 (%2)").arg(line).arg(dateOfLine.value(line));
    if (file.otherMonthLines.size() > kNotesShown)
        lines << QStringLiteral("and %1 more").arg(file.otherMonthLines.size() - kNotesShown);
    return QStringLiteral("%1 day(s) of another month than the file's title (%2): %3.")
        .arg(file.otherMonthLines.size())
        .arg(QLocale::c().toString(file.titleMonth, QStringLiteral("MMMM yyyy")),
             lines.join(QStringLiteral(", ")));
}

// What the summary says of a day the file repeats.
QString repeatNote(const RepeatedDay& r, bool firstWasInDatabase) {
    if (r.sameValues)
        return QStringLiteral("Line %1 repeats the day %2 of line %3 with the same values.")
            .arg(r.line)
            .arg(r.date)
            .arg(r.firstLine);
    const QString kept = firstWasInDatabase
                             ? QStringLiteral("the values already in the database were kept")
                             : QStringLiteral("the values of line %1 were imported").arg(r.firstLine);
    return QStringLiteral("Line %1 repeats the day %2 of line %3 with different values: %4, those of line %1 "
                          "were left out.")
        .arg(r.line)
        .arg(r.date)
        .arg(r.firstLine)
        .arg(kept);
}

// Stores the days not in the table yet, inside the caller's transaction. An error names the line
// the database refused; inDatabase receives the lines whose day was stored before the run.
TResult storeDays(TOdbcSession& session, const WeatherFile& file, Result& result, QSet<int>& inDatabase,
                  const std::function<void(int done, int total)>& progress) {
    TOdbcStatement exists = session.prepare(QStringLiteral("SELECT id FROM weather WHERE date = ?"));
    TOdbcStatement insert = session.prepare(insertSql());
    if (!exists.isValid() || !insert.isValid())
        return refusal(QStringLiteral("The weather table could not be used: %1").arg(session.lastError()));
    QElapsedTimer sinceReport;
    sinceReport.start();
    int done = 0;
    for (const Day& day : file.days) {
        ++done;
        bool duplicate = false;
        if (!exists.query({day.date}, [&duplicate](const QVariantList&) {
                duplicate = true;
                return false;
            }))
            return refusal(QStringLiteral("%1, line %2: %3")
                               .arg(file.fileName, QString::number(day.line), exists.lastError()));
        if (duplicate) {
            ++result.duplicates;
            inDatabase.insert(day.line);
            continue;
        }
        if (!insert.exec(day.insert.params))
            return refusal(QStringLiteral("%1, line %2: the database refused the day: %3")
                               .arg(file.fileName, QString::number(day.line), insert.lastError()));
        result.statements << day.insert.literal();
        ++result.stored;
        if (progress && sinceReport.elapsed() >= 200) {
            progress(done, int(file.days.size()));
            sinceReport.restart();
        }
    }
    return TResult::Done();
}

} // namespace

Result ImportWeatherDays(TKorvelODBConnect& db, const WeatherFile& file, const Options& options,
                         const std::function<void(int done, int total)>& progress) {
    Result result;
    result.dayLines = file.dayLines;
    if (!file.ok()) {
        result.result = file.result;
        return result;
    }
    // Like the meter import: no backup, restore or rebuild may swap or rewrite the file meanwhile.
    QString databaseFile = db.DatabaseFile();
    if (databaseFile.isEmpty())
        databaseFile = options.databaseFile;
    DatabaseLock lock(databaseFile);
    if (!databaseFile.isEmpty() && QFileInfo::exists(databaseFile) && !lock.tryLock()) {
        result.result = refusal(lock.busyText());
        return result;
    }
    if (!options.databaseFile.isEmpty()) {
        const TResult backup =
            MeterImport::BackupBeforeImport(options.databaseFile, options.backupFolder, &result.backupFile);
        if (backup.failed()) {
            result.result = refusal(backup.text);
            return result;
        }
    }

    TOdbcSession session(db);
    TOdbcTransaction transaction(session);
    if (!transaction.isActive()) {
        result.result =
            refusal(QStringLiteral("The database could not be opened: %1").arg(session.lastError()));
        return result;
    }
    QSet<int> inDatabase; // lines whose day was in the table before the run
    if (const TResult stored = storeDays(session, file, result, inDatabase, progress); stored.failed()) {
        Result refused;
        refused.dayLines = file.dayLines;
        refused.backupFile = result.backupFile;
        refused.result = stored;
        return refused; // the transaction rolls back
    }
    if (!transaction.commit()) {
        Result refused;
        refused.dayLines = file.dayLines;
        refused.backupFile = result.backupFile;
        refused.result =
            refusal(QStringLiteral("The weather days could not be saved: %1").arg(session.lastError()));
        return refused;
    }
    if (progress)
        progress(int(file.days.size()), int(file.days.size()));

    for (const RepeatedDay& r : file.repeats)
        result.notes << repeatNote(r, inDatabase.contains(r.firstLine));
    result.otherMonths = otherMonthsText(file);
    result.result = TResult::Done(result.summary(), kCaption);
    return result;
}

Result ImportWeatherFile(TKorvelODBConnect& db, const QString& path, const Options& options,
                         const std::function<void(int done, int total)>& progress) {
    return ImportWeatherDays(db, ReadWeatherFile(path), options, progress);
}

} // namespace WeatherImport

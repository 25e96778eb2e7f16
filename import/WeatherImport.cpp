#include "import/WeatherImport.h"

#include "core/DatabaseLock.h"
#include "framework/TKorvelODBConnect.h"
#include "import/MeterImport.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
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

QStringList SplitCsvLine(const QString& line, QString* fault) {
    QStringList fields;
    QString field;
    const qsizetype n = line.size();
    qsizetype i = 0;
    auto note = [fault](const QString& what) {
        if (fault && fault->isEmpty())
            *fault = what;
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
    return fields;
}

bool BuildWeatherValues(const QStringList& fields, Day& day, QString* why) {
    const QDate date = readDate(fields.value(1));
    if (!date.isValid()) {
        *why = QStringLiteral("the date \"%1\" cannot be read").arg(shown(fields.value(1)));
        return false;
    }
    day.date = KorvelSql::DateToSqlString(date);
    QVariantList values{day.date};
    // Field 0 is left empty by the bureau and passed over; field 1 is the date.
    for (int column = 1; column <= 20; ++column) {
        const QString field = fields.value(column + 1).trimmed();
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
        } else {
            bool ok = false;
            number = field.toDouble(&ok);
            if (!ok || !std::isfinite(number)) {
                *why = QStringLiteral("the %1 value \"%2\" (field %3) is not a number")
                           .arg(columnName(column), shown(field), QString::number(column + 2));
                return false;
            }
        }
        values << number;
    }
    day.insert = TKorvelStatement(insertSql(), values);
    return true;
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
        QString fault;
        const QStringList fields = SplitCsvLine(lines[i], &fault);
        if (allBlank(fields))
            continue;
        if (!firstLineSeen) {
            firstLineSeen = true;
            const QString other = otherKindOfFile(fields);
            if (!other.isEmpty())
                return refused(file, QStringLiteral("\"%1\" is %2").arg(fileName, other) + notBureau);
        }
        const QString first = fields.value(0).trimmed();
        const QString second = fields.value(1).trimmed();
        if (first.isEmpty() && second.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0) {
            file.titleLine = lineNo;
            titleFields = int(fields.size());
            continue;
        }
        const bool isDay = readDate(second).isValid();
        if (!isDay) {
            if (!first.isEmpty() && readDate(first).isValid())
                return refused(file, at(lineNo) +
                                         QStringLiteral("the line begins with the date \"%1\", where a day "
                                                        "line begins with an empty field; its values would "
                                                        "go into the wrong columns.")
                                             .arg(shown(first)));
            // Where days are expected, a line shaped like a day whose date cannot be read.
            if (first.isEmpty() && !second.isEmpty() && (file.titleLine > 0 || file.dayLines > 0)) {
                file.unreadableDateLines << lineNo;
                ++file.dayLines;
            }
            continue; // a header line
        }
        ++file.dayLines;
        auto doesNotFit = [&](const QString& why) {
            return refused(file, at(lineNo) + why + QLatin1Char('.'));
        };
        if (!fault.isEmpty())
            return doesNotFit(fault);
        // Checked against the file's own column titles, and against the bureau's columns that the
        // fields are stored in.
        const bool titleFits = file.titleLine == 0 || fields.size() == titleFields;
        if (!titleFits || fields.size() != kFieldsPerDay) {
            const QString against =
                !titleFits ? QStringLiteral("the column title line (line %1) has %2")
                                 .arg(QString::number(file.titleLine), QString::number(titleFields))
                           : QStringLiteral("a day line of the weather bureau's daily observations has %1")
                                 .arg(kFieldsPerDay);
            return doesNotFit(
                QStringLiteral("the day line has %1 fields where %2, so its values would go into the "
                               "wrong columns (a decimal comma, a comma outside quotes or a missing "
                               "field)")
                    .arg(QString::number(fields.size()), against));
        }
        Day day;
        day.line = lineNo;
        QString why;
        if (!BuildWeatherValues(fields, day, &why))
            return doesNotFit(why);
        const auto seen = dayIndex.constFind(day.date);
        if (seen != dayIndex.constEnd()) {
            const Day& kept = file.days[*seen];
            file.repeats << RepeatedDay{lineNo, kept.line, day.date,
                                        kept.insert.literal() == day.insert.literal()};
            continue;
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
    if (unreadableDates > 0) {
        QStringList lines;
        for (int line : unreadableDateLines.mid(0, kNotesShown))
            lines << QString::number(line);
        if (unreadableDateLines.size() > kNotesShown)
            lines << QStringLiteral("...");
        text += QStringLiteral(", %1 line(s) with a date that could not be read skipped (line %2)")
                    .arg(unreadableDates)
                    .arg(lines.join(QStringLiteral(", ")));
    }
    if (!notes.isEmpty())
        text += QStringLiteral(", %1 line(s) repeating a day of the file skipped").arg(notes.size());
    text += QStringLiteral(".");
    for (const QString& note : notes.mid(0, kNotesShown))
        text += QStringLiteral("\r\n") + note;
    if (notes.size() > kNotesShown)
        text += QStringLiteral("\r\n(and %1 more)").arg(notes.size() - kNotesShown);
    return text;
}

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
    if (!session.isOpen() || !session.begin()) {
        result.result =
            refusal(QStringLiteral("The database could not be opened: %1").arg(session.lastError()));
        return result;
    }
    TOdbcStatement exists = session.prepare(QStringLiteral("SELECT id FROM weather WHERE date = ?"));
    TOdbcStatement insert = session.prepare(insertSql());
    if (!exists.isValid() || !insert.isValid()) {
        result.result =
            refusal(QStringLiteral("The weather table could not be used: %1").arg(session.lastError()));
        return result;
    }
    QSet<int> inDatabase; // lines whose day was in the table before the run
    QElapsedTimer sinceReport;
    sinceReport.start();
    int done = 0;
    for (const Day& day : file.days) {
        ++done;
        bool duplicate = false;
        if (!exists.query({day.date}, [&duplicate](const QVariantList&) {
                duplicate = true;
                return false;
            })) {
            result.result = refusal(QStringLiteral("%1, line %2: %3")
                                        .arg(file.fileName, QString::number(day.line), exists.lastError()));
            return result; // the session rolls back on close
        }
        if (duplicate) {
            ++result.duplicates;
            inDatabase.insert(day.line);
            continue;
        }
        if (!insert.exec(day.insert.params)) {
            result.result = refusal(QStringLiteral("%1, line %2: the database refused the day: %3")
                                        .arg(file.fileName, QString::number(day.line), insert.lastError()));
            result.statements.clear();
            return result;
        }
        result.statements << day.insert.literal();
        ++result.stored;
        if (progress && sinceReport.elapsed() >= 200) {
            progress(done, int(file.days.size()));
            sinceReport.restart();
        }
    }
    if (!session.commit()) {
        result.result =
            refusal(QStringLiteral("The weather days could not be saved: %1").arg(session.lastError()));
        result.stored = 0;
        result.statements.clear();
        return result;
    }
    if (progress)
        progress(int(file.days.size()), int(file.days.size()));

    result.unreadableDates = int(file.unreadableDateLines.size());
    result.unreadableDateLines = file.unreadableDateLines;
    for (const RepeatedDay& r : file.repeats) {
        const QString kept = inDatabase.contains(r.firstLine)
                                 ? QStringLiteral("the values already in the database were kept")
                                 : QStringLiteral("the values of line %1 were imported").arg(r.firstLine);
        result.notes << (r.sameValues
                             ? QStringLiteral("Line %1 repeats the day %2 of line %3 with the same values.")
                                   .arg(r.line)
                                   .arg(r.date)
                                   .arg(r.firstLine)
                             : QStringLiteral("Line %1 repeats the day %2 of line %3 with different values: "
                                              "%4, those of line %1 were left out.")
                                   .arg(r.line)
                                   .arg(r.date)
                                   .arg(r.firstLine)
                                   .arg(kept));
    }
    result.result = TResult::Done(result.summary(), kCaption);
    return result;
}

Result ImportWeatherFile(TKorvelODBConnect& db, const QString& path, const Options& options,
                         const std::function<void(int done, int total)>& progress) {
    return ImportWeatherDays(db, ReadWeatherFile(path), options, progress);
}

} // namespace WeatherImport

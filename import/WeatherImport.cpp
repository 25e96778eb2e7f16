#include "WeatherImport.h"

#include "TKorvelODBConnect.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace WeatherImport {

const char* const kInsertWeather =
    "INSERT INTO weather(Date,MinC,MaxC,Rainfall,Evaporation,Sunshine,DirMaxWindGust,SpeedMaxWindGust,"
    "TimeMaxWindGust,Temp9amC,Humidity9amRel,CloudAmount9am,WindDir9am,WindSpeed9am,MSLPressure9am,TempC3pm,"
    "Humidity3pmRel,CloudAmount3pm,WindDir3pm,WindSpeed3pm,MSLPressure3pm)";

namespace {

// Which of the 21 columns hold texts; the others are numbers.
bool isTextColumn(int column) { return column == 6 || column == 8 || column == 12 || column == 18; }
bool isWindSpeed(int column) { return column == 13 || column == 19; }

QDate readDate(const QString& text) {
    const QString t = text.trimmed();
    for (const char* format : {"yyyy-M-d", "yyyy/M/d", "d/M/yyyy", "yyyyMMdd"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(format));
        if (d.isValid())
            return d;
    }
    return QDate();
}

}  // namespace

QString Result::summary() const {
    QString text = QStringLiteral("%1 day(s) imported").arg(stored);
    if (duplicates > 0)
        text += QStringLiteral(", %1 day(s) already in the database skipped").arg(duplicates);
    if (unreadableDates > 0)
        text += QStringLiteral(", %1 line(s) with a date that could not be read skipped").arg(unreadableDates);
    return text + QStringLiteral(".");
}

QStringList ReadLines(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("The file \"%1\" could not be opened: %2").arg(path, file.errorString());
        return {};
    }
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);  // the bureau's own files are Latin-1
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

int FirstDayLine(const QStringList& lines) {
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(QLatin1Char(','));
        if (fields.size() > 2 && fields[0].trimmed().isEmpty() &&
            fields[1].trimmed().compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    return std::min<int>(8, int(lines.size()));
}

DayValues BuildWeatherValues(const QString& line) {
    DayValues out;
    QString rest = line;
    // Fields are taken one at a time from the left; the last column takes the rest of the line.
    auto take = [&rest]() {
        const int comma = int(rest.indexOf(QLatin1Char(',')));
        if (comma < 0)
            return QString();
        const QString field = rest.left(comma);
        rest = rest.mid(comma + 1);
        return field;
    };
    take();  // the first field of a day line is empty
    const QDate date = readDate(take());
    if (!date.isValid())
        return out;
    out.valid = true;
    out.date = date.toString(QStringLiteral("yyyy/MM/dd"));
    out.values << out.date;
    QStringList texts{SqlQuoted(out.date)};
    for (int column = 1; column <= 20; ++column) {
        const QString field = (column == 20 ? rest : take()).trimmed();
        if (isTextColumn(column)) {
            out.values << field;
            texts << SqlQuoted(field);
            continue;
        }
        bool ok = false;
        double number = field.toDouble(&ok);
        if (!ok || (isWindSpeed(column) && field.compare(QLatin1String("Calm"), Qt::CaseInsensitive) == 0))
            number = 0;  // empty, "Calm" or not a number
        out.values << number;
        texts << QString::number(number, 'g', 15);
    }
    out.valuesText = QStringLiteral("VALUES(") + texts.join(QLatin1Char(',')) + QStringLiteral(")");
    return out;
}

Result ImportWeatherFile(TKorvelODBConnect& db, const QString& path,
                         const std::function<void(int done, int total)>& progress) {
    QString error;
    const QStringList lines = ReadLines(path, &error);
    if (!error.isEmpty()) {
        Result result;
        result.error = error;
        return result;
    }
    return ImportWeatherLines(db, lines, QFileInfo(path).fileName(), progress);
}

Result ImportWeatherLines(TKorvelODBConnect& db, const QStringList& lines, const QString& fileName,
                          const std::function<void(int done, int total)>& progress) {
    Result result;
    const int first = FirstDayLine(lines);
    result.dayLines = std::max(0, int(lines.size()) - first);

    TOdbcSession session(db);
    if (!session.isOpen() || !session.begin()) {
        result.error = QStringLiteral("The database could not be opened: %1").arg(session.lastError());
        return result;
    }
    TOdbcStatement exists = session.prepare(QStringLiteral("SELECT id FROM weather WHERE date = ?"));
    const QString insertSql = QString::fromLatin1(kInsertWeather) +
                              QStringLiteral(" VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    TOdbcStatement insert = session.prepare(insertSql);
    if (!exists.isValid() || !insert.isValid()) {
        result.error = QStringLiteral("The weather table could not be used: %1").arg(session.lastError());
        return result;
    }
    QElapsedTimer sinceReport;
    sinceReport.start();
    for (int i = first; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.trimmed().isEmpty())
            continue;
        const DayValues day = BuildWeatherValues(line);
        if (!day.valid) {
            ++result.unreadableDates;
            continue;
        }
        bool duplicate = false;
        if (!exists.query({day.date}, [&duplicate](const QVariantList&) {
                duplicate = true;
                return false;
            })) {
            result.error = QStringLiteral("%1, line %2: %3").arg(fileName).arg(i + 1).arg(exists.lastError());
            return result;  // the session rolls back on close
        }
        if (duplicate) {
            ++result.duplicates;
            continue;
        }
        if (!insert.exec(day.values)) {
            result.error = QStringLiteral("%1, line %2: the database refused the day: %3")
                               .arg(fileName)
                               .arg(i + 1)
                               .arg(insert.lastError());
            result.statements.clear();
            return result;
        }
        result.statements << QString::fromLatin1(kInsertWeather) + QLatin1Char(' ') + day.valuesText;
        ++result.stored;
        if (progress && sinceReport.elapsed() >= 200) {
            progress(i - first + 1, result.dayLines);
            sinceReport.restart();
        }
    }
    if (!session.commit()) {
        result.error = QStringLiteral("The weather days could not be saved: %1").arg(session.lastError());
        result.stored = 0;
        result.statements.clear();
        return result;
    }
    if (progress)
        progress(result.dayLines, result.dayLines);
    result.ok = true;
    return result;
}

}  // namespace WeatherImport

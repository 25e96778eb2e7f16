// Mutation fuzz of the weather import: the bureau's published file and the hand-made weather
// fixtures, changed from a seed (bytes flipped, lines dropped, doubled, blanked or swapped, fields
// cut, added or replaced by empty, huge, negative, out-of-range and non-numeric values or dates
// that do not exist, line ends changed, files cut short), each read and imported into a real
// database. Every file must come back with a result (no crash, no hang: ctest's time limit); a
// refused file names the line (or is refused as a whole for what it is) and leaves the weather
// table empty; every imported file must hold exactly the days and values that a plain reading of
// its own content gives.
//
// OHMIX_FUZZ_COUNT (default 300) and OHMIX_FUZZ_SEED (default 20261213) choose the run; file i is
// made from seed + i alone, so a failure names the one file to look at. bench/run_weather_fuzz.sh
// runs a few thousand.
#include "core/Schema.h"
#include "framework/TKorvelODBConnect.h"
#include "import/WeatherImport.h"
#include "tests/support/TestHome.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <random>

namespace {

using Rng = std::mt19937_64;

int pick(Rng& rng, int count) {
    return int(std::uniform_int_distribution<int>(0, count - 1)(rng));
}

QByteArrayList splitKeepingEnds(const QByteArray& text) {
    QByteArrayList lines;
    qsizetype start = 0;
    for (qsizetype at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', start)) {
        lines << text.mid(start, at - start + 1);
        start = at + 1;
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

// One change of the file, chosen by the generator.
QByteArray mutate(QByteArray text, Rng& rng) {
    static const QByteArrayList kValues = {"",
                                           "-1.5",
                                           "-0",
                                           "abc",
                                           "1e3",
                                           "1e308",
                                           "-273.5",
                                           "Calm",
                                           "61",
                                           "2001",
                                           "25",
                                           "101",
                                           "10",
                                           "799",
                                           "1101",
                                           "9",
                                           "100",
                                           "1100",
                                           "-60",
                                           "800",
                                           "0.5",
                                           " 12.5 ",
                                           "12,5",
                                           "\"1,2\"",
                                           "\"",
                                           "\x1b[2J",
                                           "2021-12-32",
                                           "2021-11-30",
                                           "2022-12-01",
                                           "1.2.3",
                                           "123456789012345678901234567890",
                                           "19.1000000000000000001",
                                           QByteArray(300, '9')};
    QByteArrayList lines = splitKeepingEnds(text);
    if (lines.isEmpty())
        return text + "\n";
    const int line = pick(rng, int(lines.size()));
    QByteArray& target = lines[line];
    switch (pick(rng, 12)) {
    case 0: { // a byte changed
        if (text.isEmpty())
            return text;
        static const char kBytes[] = {',', '\r', '\n',   '-', '.', '0',   '9',
                                      ' ', '"',  '\x1b', 'A', '/', '\xe9'};
        const qsizetype at = std::uniform_int_distribution<qsizetype>(0, text.size() - 1)(rng);
        text[at] = pick(rng, 2) ? kBytes[pick(rng, int(sizeof kBytes))] : char(pick(rng, 256));
        return text;
    }
    case 1: // a line dropped
        lines.removeAt(line);
        break;
    case 2: // a line doubled
        lines.insert(line, target);
        break;
    case 3: // a blank line
        lines.insert(line, pick(rng, 2) ? QByteArray(",,,,,\n") : QByteArray("   \n"));
        break;
    case 4: { // a field cut out
        QByteArrayList fields = target.split(',');
        if (fields.size() > 1)
            fields.removeAt(pick(rng, int(fields.size())));
        target = fields.join(',');
        break;
    }
    case 5: { // a field added
        QByteArrayList fields = target.split(',');
        fields.insert(pick(rng, int(fields.size())), kValues[pick(rng, int(kValues.size()))]);
        target = fields.join(',');
        break;
    }
    case 6:
    case 7:
    case 8: { // a field replaced by an unusual value
        QByteArrayList fields = target.split(',');
        const int at = fields.size() > 2 && pick(rng, 3) ? 1 + pick(rng, int(fields.size()) - 1)
                                                         : pick(rng, int(fields.size()));
        const bool ends = fields[at].endsWith('\n');
        fields[at] = kValues[pick(rng, int(kValues.size()))] + (ends ? "\n" : "");
        target = fields.join(',');
        break;
    }
    case 9: // other line ends
        if (pick(rng, 2)) {
            text.replace("\r\n", "\n");
            text.replace('\n', '\r');
        } else {
            text.replace("\r\n", "\n");
            text.replace("\n", "\r\n");
        }
        return text;
    case 10: // cut short
        return text.left(std::uniform_int_distribution<qsizetype>(0, text.size())(rng));
    default: // two lines swapped
        lines.swapItemsAt(line, pick(rng, int(lines.size())));
        break;
    }
    return lines.join(QByteArray());
}

// ---- A plain reading of a weather file, written apart from the import ----

// A field as the bureau's CSV writes it: in double quotes when it holds a comma.
QStringList plainFields(const QString& line, bool* wellFormed) {
    QStringList fields;
    QString field;
    bool quoted = false, wasQuoted = false;
    *wellFormed = true;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u',') {
            fields << field;
            field.clear();
            wasQuoted = false;
        } else if (c == u'"' && field.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else {
            if (c == u'"' || wasQuoted)
                *wellFormed = false;
            field += c;
        }
    }
    if (quoted)
        *wellFormed = false;
    fields << field;
    return fields;
}

std::optional<QDate> plainDate(const QString& text) {
    static const QRegularExpression forms[] = {
        QRegularExpression(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$")),
        QRegularExpression(QStringLiteral("^(\\d{4})/(\\d{1,2})/(\\d{1,2})$")),
        QRegularExpression(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$")),
        QRegularExpression(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"))};
    const QString t = text.trimmed();
    for (int f = 0; f < 4; ++f) {
        const QRegularExpressionMatch m = forms[f].match(t);
        if (!m.hasMatch())
            continue;
        const QDate d = f == 2 ? QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt())
                               : QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
    }
    return std::nullopt;
}

// What the bureau's columns hold: the 20 value columns after the date, text or number with limits.
struct Column {
    bool text;
    double low, high;
    bool wind;
};
const Column kColumns[20] = {
    {false, -60, 60, false}, {false, -60, 60, false},   {false, 0, 2000, false}, {false, 0, 2000, false},
    {false, 0, 24, false},   {true, 0, 0, false},       {false, 0, 500, false},  {true, 0, 0, false},
    {false, -60, 60, false}, {false, 0, 100, false},    {false, 0, 9, false},    {true, 0, 0, false},
    {false, 0, 500, true},   {false, 800, 1100, false}, {false, -60, 60, false}, {false, 0, 100, false},
    {false, 0, 9, false},    {true, 0, 0, false},       {false, 0, 500, true},   {false, 800, 1100, false}};

struct PlainDay {
    int line = 0;
    QVariantList values; // the 20 values after the date: text, number or null
};

struct PlainReading {
    QString problem; // set when a line shaped like a day cannot be read as one
    std::map<QDate, PlainDay> days;
};

PlainReading readPlainly(const QByteArray& bytes) {
    PlainReading r;
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    bool inDays = false;
    for (int i = 0; i < lines.size(); ++i) {
        bool wellFormed = true;
        const QStringList f = plainFields(lines[i], &wellFormed);
        const bool blank =
            std::all_of(f.begin(), f.end(), [](const QString& x) { return x.trimmed().isEmpty(); });
        if (blank)
            continue;
        if (f[0].trimmed().isEmpty() &&
            f.value(1).trimmed().compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0) {
            inDays = true;
            continue;
        }
        const std::optional<QDate> day = plainDate(f.value(1));
        if (day && !f[0].trimmed().isEmpty()) {
            r.problem = QStringLiteral("line %1 has a field before its date").arg(i + 1);
            continue;
        }
        const bool dayShaped = f[0].trimmed().isEmpty() && (inDays || day);
        if (!dayShaped) {
            if (plainDate(f[0]))
                r.problem = QStringLiteral("line %1 begins with a date").arg(i + 1);
            continue;
        }
        inDays = true;
        if (!day || !wellFormed || f.size() != 22) {
            r.problem = QStringLiteral("line %1 is shaped like a day but is not one").arg(i + 1);
            continue;
        }
        PlainDay d;
        d.line = i + 1;
        for (int c = 0; c < 20; ++c) {
            const QString v = f[c + 2].trimmed();
            if (c == 7 && !v.isEmpty() && !QTime::fromString(v, QStringLiteral("H:mm")).isValid()) {
                r.problem =
                    QStringLiteral("line %1: the gust time \"%2\" is no time").arg(i + 1).arg(v.left(30));
                break;
            } else if (kColumns[c].text) {
                d.values << v;
            } else if (v.isEmpty()) {
                d.values << QVariant();
            } else if (kColumns[c].wind && v.compare(QLatin1String("Calm"), Qt::CaseInsensitive) == 0) {
                d.values << 0.0;
            } else {
                static const QRegularExpression leadingZeros(QStringLiteral("^[+-]?[0.]*"));
                const QString significant = QString(v).remove(leadingZeros);
                const qsizetype digits = std::count_if(significant.begin(), significant.end(),
                                                       [](QChar ch) { return ch.isDigit(); });
                const double n = v.toDouble();
                if (!number.match(v).hasMatch() || digits > 15 || n < kColumns[c].low ||
                    n > kColumns[c].high) {
                    r.problem =
                        QStringLiteral("line %1 column %2 holds \"%3\"").arg(i + 1).arg(c).arg(v.left(30));
                    break;
                }
                d.values << n;
            }
        }
        if (d.values.size() == 20 && r.days.find(*day) == r.days.end())
            r.days[*day] = d;
    }
    return r;
}

// What the database holds differently from the plain reading; empty when they agree.
QString disagreement(const PlainReading& want, TOdbcSession& s) {
    if (!want.problem.isEmpty())
        return QStringLiteral("imported, but its own content has ") + want.problem;
    const std::vector<QVariantList> rows = s.rows(QStringLiteral(
        "SELECT Date,MinC,MaxC,Rainfall,Evaporation,Sunshine,DirMaxWindGust,SpeedMaxWindGust,TimeMaxWindGust,"
        "Temp9amC,Humidity9amRel,CloudAmount9am,WindDir9am,WindSpeed9am,MSLPressure9am,TempC3pm,"
        "Humidity3pmRel,"
        "CloudAmount3pm,WindDir3pm,WindSpeed3pm,MSLPressure3pm FROM weather ORDER BY Date"));
    if (rows.size() != want.days.size())
        return QStringLiteral("%1 days stored where the file holds %2")
            .arg(rows.size())
            .arg(want.days.size());
    auto day = want.days.begin();
    for (const QVariantList& row : rows) {
        const QString date = day->first.toString(QStringLiteral("yyyy/MM/dd"));
        if (row[0].toString() != date)
            return QStringLiteral("the day %1 stored where the file holds %2").arg(row[0].toString(), date);
        for (int c = 0; c < 20; ++c) {
            const QVariant& own = day->second.values[c];
            const QVariant& stored = row[c + 1];
            const bool same = own.isNull()       ? stored.isNull()
                              : kColumns[c].text ? stored.toString() == own.toString()
                                                 : !stored.isNull() && stored.toDouble() == own.toDouble();
            if (!same)
                return QStringLiteral("line %1, value %2: \"%3\" stored where the file holds \"%4\"")
                    .arg(day->second.line)
                    .arg(c + 1)
                    .arg(stored.toString(), own.toString());
        }
        ++day;
    }
    return {};
}

int envNumber(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// With OHMIX_FUZZ_KEEP naming a folder, a file that shows a fault is kept there.
void keep(const QByteArray& text, int i) {
    const QString folder = qEnvironmentVariable("OHMIX_FUZZ_KEEP");
    if (folder.isEmpty())
        return;
    QFile f(folder + QStringLiteral("/weather_fuzz_%1.csv").arg(i));
    if (f.open(QIODevice::WriteOnly))
        f.write(text);
}

TEST(WeatherFuzz, MutatedFilesAreRefusedNamingTheLineOrStoredWithTheirOwnContent) {
    std::vector<QByteArray> bases;
    for (const QString& folder : {TestHome::publishedData(QStringLiteral("weather")),
                                  TestHome::testData(QStringLiteral("import/weather"))}) {
        QDirIterator it(folder, {QStringLiteral("*.csv")}, QDir::Files);
        while (it.hasNext())
            bases.push_back(readAll(it.next()));
    }
    ASSERT_GE(bases.size(), 10u);
    const QByteArray published =
        readAll(TestHome::publishedData(QStringLiteral("weather/IDCJDW5081.202112.csv")));

    TKorvelODBConnect db;
    db.setDSNLessConnection(true);
    db.setConnectionString(
        TestHome::sqliteConnectionString(TestHome::newDatabasePath(QStringLiteral("weather-fuzz"))));
    db.setConnected(true);
    TOdbcSession s(db);
    ASSERT_TRUE(CreateMeterReadingsSchema(s)) << s.lastError().toStdString();

    const int count = envNumber("OHMIX_FUZZ_COUNT", 300);
    const int seed = envNumber("OHMIX_FUZZ_SEED", 20261213);
    int imported = 0, refused = 0, failures = 0;
    std::map<QString, int> refusals; // the first words of the reason: count
    qint64 slowestNs = 0;
    int slowest = -1;
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < count; ++i) {
        Rng rng(uint64_t(seed) + uint64_t(i));
        QByteArray text = pick(rng, 3) ? published : bases[size_t(pick(rng, int(bases.size())))];
        for (int m = 1 + pick(rng, 2); m > 0; --m)
            text = mutate(text, rng);
        ASSERT_TRUE(s.exec(QStringLiteral("DELETE FROM weather")));
        QElapsedTimer one;
        one.start();
        const WeatherImport::Result r = WeatherImport::ImportWeatherDays(
            db, WeatherImport::ReadWeatherBytes(text, QStringLiteral("fuzz.csv")));
        if (one.nsecsElapsed() > slowestNs) {
            slowestNs = one.nsecsElapsed();
            slowest = i;
        }
        const QString what = QStringLiteral("file %1 (seed %2)").arg(i).arg(seed);
        if (r.result.ok()) {
            ++imported;
            const QString wrong = disagreement(readPlainly(text), s);
            if (!wrong.isEmpty()) {
                ++failures;
                ADD_FAILURE() << what.toStdString() << ": " << wrong.toStdString();
                keep(text, i);
            }
            continue;
        }
        ++refused;
        // The reason without the values it quotes, by its first words.
        static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\""));
        const QString reason = r.result.text.section(QStringLiteral(": "), 1, 1)
                                   .remove(quoted)
                                   .simplified()
                                   .section(QLatin1Char(' '), 0, 3);
        ++refusals[r.result.text.contains(QLatin1String(", line ")) ? reason
                                                                    : QStringLiteral("(the whole file)")];
        const bool named = r.result.text.startsWith(QLatin1String("fuzz.csv, line ")) ||
                           r.result.text.contains(QLatin1String("\"fuzz.csv\""));
        if (!named || s.value(QStringLiteral("SELECT COUNT(*) FROM weather")).toInt() != 0) {
            ++failures;
            ADD_FAILURE() << what.toStdString() << ": refused as \"" << r.result.text.toStdString()
                          << "\" (the line or file named, nothing stored)";
            keep(text, i);
        }
    }
    const double seconds = double(total.nsecsElapsed()) / 1e9;
    std::printf(
        "weather fuzz: %d files from seed %d in %.2f s: %d imported and checked, %d refused, %d faults; "
        "slowest file %d took %.1f ms\n",
        count, seed, seconds, imported, refused, failures, slowest, double(slowestNs) / 1e6);
    for (const auto& [reason, n] : refusals)
        std::printf("  refused with \"%s\": %d\n", qPrintable(reason), n);
    EXPECT_GT(imported, count / 10) << "the mutations should leave many files importable";
    EXPECT_GT(refused, count / 10);
}

} // namespace

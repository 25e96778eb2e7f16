// Mutation fuzz of the NEM12 conversion: the published example files, changed from a seed (bytes
// flipped, lines dropped, doubled or blanked, fields cut or replaced by huge, negative and
// non-numeric values, CR line ends, files cut short, endless lines), each converted in-process.
// Every file must come back with a result (no crash, no hang: ctest's time limit), a refused file
// must leave nothing behind, and every accepted file must hold exactly the days and values that a
// plain reading of its own content gives (every other file is converted with the cycle dates of a
// bill that covers part of its days: then exactly the days of that cycle).
//
// OHMIX_FUZZ_COUNT (default 300) and OHMIX_FUZZ_SEED (default 20261213) choose the run; file i is
// made from seed + i alone, so a failure names the one file to look at. bench/run_nem12_fuzz.sh
// runs a few thousand.
#include "import/ImportFile.h"
#include "import/Nem12Converter.h"
#include "tests/import/Nem12TestSupport.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>

using namespace Nem12Test;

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
                                           "99999999999999999999",
                                           "123456789012345678901234567890",
                                           "9000000000",
                                           "2000000000",
                                           "0.0000000001",
                                           " 1",
                                           "1.2.3",
                                           "\x1b[31m",
                                           "0x10",
                                           QByteArray(5000, '9')};
    static const QByteArrayList kTypes = {"3000", "300 ", "30",  "2000", "200 ", "400",
                                          "500",  "900",  "100", "250",  ""};
    QByteArrayList lines = splitKeepingEnds(text);
    if (lines.isEmpty())
        return text + "\n";
    const int line = pick(rng, int(lines.size()));
    QByteArray& target = lines[line];
    switch (pick(rng, 13)) {
    case 0: { // a byte changed
        if (text.isEmpty())
            return text;
        static const char kBytes[] = {',', '\r',   '\n', '-', '.', '0',   '9',
                                      ' ', '\x1b', '\0', 'A', 'V', '\xff'};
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
        lines.insert(line, pick(rng, 2) ? QByteArray("\r\n") : QByteArray("   \n"));
        break;
    case 4: { // a field cut out
        QByteArrayList fields = target.split(',');
        if (fields.size() > 1)
            fields.removeAt(pick(rng, int(fields.size())));
        target = fields.join(',');
        break;
    }
    case 5:
    case 6: { // a field replaced by an unusual value
        QByteArrayList fields = target.split(',');
        fields[pick(rng, int(fields.size()))] = kValues[pick(rng, int(kValues.size()))];
        target = fields.join(',');
        break;
    }
    case 7: // CR line ends
        text.replace("\r\n", "\n");
        text.replace('\n', '\r');
        return text;
    case 8: // cut short
        return text.left(std::uniform_int_distribution<qsizetype>(0, text.size())(rng));
    case 9: { // another record type
        QByteArrayList fields = target.split(',');
        fields[0] = kTypes[pick(rng, int(kTypes.size()))];
        target = fields.join(',');
        break;
    }
    case 10: // two lines swapped
        lines.swapItemsAt(line, pick(rng, int(lines.size())));
        break;
    case 11: // an endless line
        lines.insert(line, QByteArray(100 * 1024, pick(rng, 2) ? '1' : ',') + "\n");
        break;
    default: { // a whole day's values all huge or all zero
        QByteArrayList fields = target.split(',');
        const QByteArray value = pick(rng, 2) ? QByteArray("1000000000") : QByteArray("0");
        for (qsizetype i = 2; i < fields.size() && i < 290; ++i)
            if (!fields[i].isEmpty() && fields[i][0] >= '0' && fields[i][0] <= '9')
                fields[i] = value;
        target = fields.join(',');
        break;
    }
    }
    return lines.join(QByteArray());
}

// ---- A plain reading of a NEM12 file, written apart from the converter ----

struct PlainReading {
    QString nmi;
    QString problem; // set when the file's own content is not convertible data
    std::map<QDate, std::array<std::array<long double, 48>, 3>> days;
};

bool plainNumber(const QByteArray& s) {
    bool digit = false, point = false;
    for (const char c : s) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

// The days from `from` to `to` (all when they are not valid): only those are read.
PlainReading readPlainly(QByteArray text, const QDate& from = {}, const QDate& to = {}) {
    PlainReading r;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    // Lines end in LF (a CR before it belongs to the line end); a file whose first line end is a
    // lone CR has CR line ends.
    const qsizetype firstCr = text.indexOf('\r');
    const qsizetype firstLf = text.indexOf('\n');
    const bool crFile = firstCr >= 0 && (firstLf < 0 || firstCr < firstLf) && firstCr + 1 < text.size() &&
                        text[firstCr + 1] != '\n';
    QByteArrayList lines = text.split(crFile ? '\r' : '\n');
    int group = -1;
    double factor = 1;
    int perDay = 48;
    for (QByteArray line : lines) {
        if (!crFile && line.endsWith('\r'))
            line.chop(1);
        if (line.count(' ') == line.size()) // blank: nothing or spaces only
            continue;
        const QByteArrayList f = line.split(',');
        if (f[0] == "900")
            break;
        if (f[0] == "200") {
            group = -1;
            if (r.nmi.isEmpty())
                r.nmi = QString::fromUtf8(f.value(1));
            if (QString::fromUtf8(f.value(1)) != r.nmi)
                continue;
            const QByteArray suffix = f.value(4);
            if (suffix == "E1" || suffix == "E3" || suffix == "N1" || suffix == "N31")
                group = General;
            else if (suffix == "E2" || suffix == "N2")
                group = ControlledLoad;
            else if (suffix == "B1" || suffix == "B3" || suffix == "N3")
                group = Solar;
            const QByteArray unit = f.value(7).toLower();
            factor = unit == "wh" ? 1e-3 : unit == "mwh" ? 1e3 : 1.0;
            perDay = 1440 / std::max(1, f.value(8).toInt());
        } else if (f[0] == "300" && group >= 0) {
            const QByteArray date = f.value(1);
            const bool eightDigits = date.size() == 8 && std::all_of(date.begin(), date.end(), [](char c) {
                                         return c >= '0' && c <= '9';
                                     });
            const QDate day(date.left(4).toInt(), date.mid(4, 2).toInt(), date.mid(6, 2).toInt());
            if (eightDigits && day.isValid() && from.isValid() && (day < from || day > to))
                continue;
            if (!eightDigits || !day.isValid() || f.size() < 2 + perDay) {
                r.problem =
                    QStringLiteral("a 300 record without a date or with too few values: ") + line.left(60);
                continue;
            }
            auto& values = r.days[day];
            for (int i = 0; i < perDay; ++i) {
                const QByteArray v = f[2 + i];
                if (!plainNumber(v)) {
                    r.problem = QStringLiteral("value \"%1\" on %2")
                                    .arg(QString::fromLatin1(v.left(40)), day.toString());
                    break;
                }
                values[size_t(group)][size_t(i * 48 / perDay)] +=
                    std::strtold(v.constData(), nullptr) * factor;
            }
        }
    }
    return r;
}

// What the accepted file's import file shows differently from the plain reading; empty when they agree.
QString disagreement(const PlainReading& want, const QString& output) {
    if (!want.problem.isEmpty())
        return QStringLiteral("accepted, but its own content has ") + want.problem;
    const QStringList lines = crlfLines(output);
    if (lines.size() != 4 + qsizetype(want.days.size()) * 48)
        return QStringLiteral("%1 lines written for %2 days").arg(lines.size()).arg(want.days.size());
    if (lines[0].split(QLatin1Char(',')).value(3) != want.nmi)
        return QStringLiteral("NMI %1 written, the file's first is %2").arg(lines[0], want.nmi);
    int at = 4;
    for (const auto& [day, groups] : want.days) {
        for (int h = 0; h < 48; ++h, ++at) {
            const QStringList f = lines[at].split(QLatin1Char(','));
            if (f.size() != 8 || ImportFile::ReadDay(f[1]) != day || intervalOfTime(f[2]) != h + 1)
                return QStringLiteral("line %1 \"%2\" is not half-hour %3 of %4")
                    .arg(at + 1)
                    .arg(lines[at])
                    .arg(h + 1)
                    .arg(day.toString());
            const int columns[] = {3, 6, 7};
            for (int g = 0; g < 3; ++g) {
                const long double written = std::strtold(f[columns[g]].toLatin1().constData(), nullptr);
                const long double own = groups[size_t(g)][size_t(h)];
                if (std::fabs(written - own) > 1e-9L + std::fabs(own) * 1e-15L)
                    return QStringLiteral("line %1: %2 written where the file holds %3")
                        .arg(at + 1)
                        .arg(f[columns[g]])
                        .arg(double(own), 0, 'g', 17);
            }
        }
    }
    return {};
}

int envNumber(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

TEST(Nem12Fuzz, MutatedPublishedFilesAreRefusedOrConvertedWithTheirOwnContent) {
    // Mostly the files that convert as they are, so that many mutated files still convert and are
    // checked; now and then one of those a reader must refuse.
    std::vector<QByteArray> convertible, others;
    QDirIterator it(TestHome::publishedData(QStringLiteral("nem12")), {QStringLiteral("*.csv")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        TRawDataImport state;
        state.filePath = it.next();
        const bool converts =
            ConvertNem12Path(state, newOutputFolder(), QString(), TImport(), {}, false).succeeded();
        (converts ? convertible : others).push_back(readAll(state.filePath));
    }
    ASSERT_GE(convertible.size(), 10u);
    ASSERT_GE(others.size(), 10u);

    const int count = envNumber("OHMIX_FUZZ_COUNT", 300);
    const int seed = envNumber("OHMIX_FUZZ_SEED", 20261213);
    const QString folder = newOutputFolder();
    const QString input = newOutputFolder() + QStringLiteral("/fuzz.csv");
    int accepted = 0, refused = 0, failures = 0;
    int partCycles = 0;              // accepted files whose cycle left some of their days out
    std::map<QString, int> refusals; // caption: count
    qint64 slowestNs = 0;
    int slowest = -1;
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < count; ++i) {
        Rng rng(uint64_t(seed) + uint64_t(i));
        const auto& bases = pick(rng, 5) ? convertible : others;
        QByteArray text = bases[size_t(pick(rng, int(bases.size())))];
        for (int m = 1 + pick(rng, 2); m > 0; --m)
            text = mutate(text, rng);
        {
            QFile f(input);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(text);
        }
        TRawDataImport state;
        state.filePath = input;
        TImport tariff;
        tariff.peakStart = 14;
        tariff.peakEnd = 46;
        // Every other file with the cycle dates of a bill that covers part of its days.
        QDate from, to;
        const PlainReading all = readPlainly(text);
        if (i % 2 && !all.days.empty()) {
            auto first = all.days.begin();
            auto last = all.days.begin();
            std::advance(first, pick(rng, int(all.days.size())));
            std::advance(last, pick(rng, int(all.days.size())));
            from = std::min(first->first, last->first);
            to = std::max(first->first, last->first);
            tariff.cycleDateFrom = from.toString(QStringLiteral("yyyy/MM/dd"));
            tariff.cycleDateTo = to.toString(QStringLiteral("yyyy/MM/dd"));
        }
        QElapsedTimer one;
        one.start();
        const Nem12Result result = ConvertNem12Path(state, folder, tariff.cycleDateTo, tariff, {}, false);
        if (one.nsecsElapsed() > slowestNs) {
            slowestNs = one.nsecsElapsed();
            slowest = i;
        }
        const QString what = QStringLiteral("file %1 (seed %2)").arg(i).arg(seed);
        if (result.outcome == Nem12Outcome::Done) {
            ++accepted;
            const PlainReading own = readPlainly(text, from, to);
            if (own.days.size() < all.days.size())
                ++partCycles;
            const QString wrong = disagreement(own, state.summary.outputPath);
            if (!wrong.isEmpty()) {
                ++failures;
                ADD_FAILURE() << what.toStdString() << ": " << wrong.toStdString();
                QFile::copy(input, folder + QStringLiteral("/../failed_%1.csv").arg(i));
            }
            QFile::remove(state.summary.outputPath);
        } else {
            ++refused;
            ++refusals[result.message.caption];
            if (qEnvironmentVariableIsSet("OHMIX_FUZZ_VERBOSE")) {
                const PlainReading plain = readPlainly(text);
                if (plain.problem.isEmpty() && !plain.days.empty())
                    std::printf(
                        "file %d refused, plain reading finds %zu days: %s\n", i, plain.days.size(),
                        qPrintable(
                            QString(result.message.text).replace(QLatin1String("\r\n"), QLatin1String(" "))));
            }
            EXPECT_FALSE(result.message.text.isEmpty()) << what.toStdString();
            EXPECT_LE(result.message.text.size(), 1200) << what.toStdString();
            if (!filesIn(folder).isEmpty()) {
                ++failures;
                ADD_FAILURE() << what.toStdString() << ": refused, but left "
                              << filesIn(folder).join(' ').toStdString();
                for (const QString& f : filesIn(folder))
                    QFile::remove(folder + QLatin1Char('/') + f);
            }
        }
    }
    const double seconds = double(total.nsecsElapsed()) / 1e9;
    std::printf("fuzz: %d files from seed %d in %.2f s: %d converted and checked (%d with a read cycle that "
                "left days out), "
                "%d refused, %d faults; slowest file %d took %.1f ms\n",
                count, seed, seconds, accepted, partCycles, refused, failures, slowest,
                double(slowestNs) / 1e6);
    for (const auto& [caption, n] : refusals)
        std::printf("  refused with \"%s\": %d\n", qPrintable(caption), n);
    EXPECT_GT(accepted, count / 10) << "the mutations should leave many files convertible";
    EXPECT_GT(refused, count / 10);
}

} // namespace

// The NEM12 conversion on damaged and hostile input: blank lines, line ends, record types,
// negative and huge values, endless lines and files that are not files, the read cycle, and
// messages that quote the file.
#include "import/ImportFile.h"
#include "import/Nem12Converter.h"
#include "tests/import/Nem12TestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

using namespace Nem12Test;

namespace {

struct Conversion {
    Nem12Result result;
    TRawDataImport state;
    QString folder;

    bool ok() const { return result.outcome == Nem12Outcome::Done; }
    QString text() const { return result.message.text; }
    QString output() const { return state.summary.outputPath; }
};

TImport tariff(const QString& cycleFrom = {}, const QString& cycleTo = {}) {
    TImport t;
    t.peakStart = 14;
    t.peakEnd = 46;
    t.shoulderStart = 28;
    t.shoulderEnd = 40;
    t.cycleDateFrom = cycleFrom;
    t.cycleDateTo = cycleTo;
    return t;
}

Conversion convert(const QString& path, const TImport& import = tariff()) {
    Conversion r;
    r.folder = newOutputFolder();
    r.state.filePath = path;
    r.result = ConvertNem12Path(r.state, r.folder, import.cycleDateTo, import, {}, false);
    return r;
}

QString fixture(const char* name) {
    return TestHome::testData(QStringLiteral("import/nem12/") + QLatin1String(name));
}

QString writeFile(const QByteArray& content, const QString& name = QStringLiteral("built.csv")) {
    const QString path = newOutputFolder() + QLatin1Char('/') + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

// count values, all the same text, joined by ",".
QByteArray values(int count, const QByteArray& value) {
    QByteArrayList list;
    for (int i = 0; i < count; ++i)
        list << value;
    return list.join(',');
}

const QByteArray kHeader = "100,NEM12,202401100000,MDA1,Ret1";
const QByteArray kE1 = "200,6001000001,E1B1,1,E1,N1,MTR1,kWh,30,";
const QByteArray kB1 = "200,6001000001,E1B1,2,B1,N1,MTR1,kWh,30,";
QByteArray day(const char* date, const QByteArray& value = "0.5") {
    return "300," + QByteArray(date) + "," + values(48, value) + ",A,,,";
}

QByteArray lines(const QByteArrayList& list, const QByteArray& end = "\r\n") {
    return list.join(end) + end;
}

// What the import file holds beside the NEM12 file's own values.
void expectOwnValues(const Conversion& r, const QString& nemPath) {
    ASSERT_TRUE(r.ok()) << r.text().toStdString();
    const FileValues want = valuesOfNmi(nemPath, QStringLiteral("6001000001"));
    const QStringList written = crlfLines(r.output());
    ASSERT_EQ(written.size(), 4 + want.days.size() * 48);
    int at = 4;
    for (auto d = want.days.cbegin(); d != want.days.cend(); ++d)
        for (int h = 0; h < 48; ++h, ++at) {
            const QStringList f = written[at].split(QLatin1Char(','));
            ASSERT_EQ(f.size(), 8);
            EXPECT_EQ(ImportFile::ReadDay(f[1]), d.key());
            EXPECT_DOUBLE_EQ(f[3].toDouble(), d.value()[General][size_t(h)]) << written[at].toStdString();
            EXPECT_DOUBLE_EQ(f[7].toDouble(), d.value()[Solar][size_t(h)]) << written[at].toStdString();
        }
}

// A blank line (empty or spaces only) is passed over wherever it stands; before, one after the
// first 300 record ended the conversion there and the rest was dropped without a word.
TEST(Nem12BadInput, BlankLinesArePassedOver) {
    const struct {
        const char* name;
        QByteArray content;
        int days;
    } cases[] = {
        {"between days", lines({kHeader, kE1, day("20240108"), "", day("20240109", "1"), "900"}), 2},
        {"spaces only", lines({kHeader, kE1, day("20240108"), "   ", day("20240109", "1"), "900"}), 2},
        {"between registers",
         lines({kHeader, kE1, day("20240108"), day("20240109"), "", kB1, day("20240108", "0.25"),
                day("20240109", "0.125"), "900"}),
         2},
        {"first line", lines({"", kHeader, kE1, day("20240108"), "900"}), 1},
        {"several at the end", lines({kHeader, kE1, day("20240108"), "900", "", "", ""}), 1},
        {"no 900 record, blank lines at the end", lines({kHeader, kE1, day("20240108"), "", " "}), 1},
        {"between a 300 record and its 400 records",
         lines({kHeader, kE1, "300,20240108," + values(48, "0.5") + ",V,,,", "", "400,1,20,F14,,",
                "400,21,48,A,,", "900"}),
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(c.content);
        const Conversion r = convert(path);
        ASSERT_TRUE(r.ok()) << r.text().toStdString();
        EXPECT_EQ(r.state.summary.days, c.days);
        expectOwnValues(r, path);
    }
}

// The first field is the record type: "3000", "300 " and "2000" are no 300 or 200 records. A line
// whose type NEM12 does not have is refused by its line, since it may be a damaged data record.
TEST(Nem12BadInput, RecordTypesMatchTheWholeField) {
    const struct {
        QByteArray line;
        const char* says;
    } cases[] = {
        {"3000,20240109," + values(48, "9") + ",A,,,",
         "Line 4 of \"built.csv\": the record type \"3000\" is none"},
        {"300 ,20240109," + values(48, "9") + ",A,,,",
         "Line 4 of \"built.csv\": the record type \"300 \" is none"},
        {"2000,6001000099,E1,1,E1,N1,MTR9,kWh,30,",
         "Line 4 of \"built.csv\": the record type \"2000\" is none"},
        {"30,20240109", "the record type \"30\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.left(10).toStdString());
        const Conversion r =
            convert(writeFile(lines({kHeader, kE1, day("20240108"), c.line, day("20240110"), "900"})));
        EXPECT_EQ(r.result.outcome, Nem12Outcome::Refused);
        EXPECT_TRUE(r.text().contains(QLatin1String(c.says))) << r.text().toStdString();
        EXPECT_TRUE(filesIn(r.folder).isEmpty());
    }
}

// NEM12 interval values are never negative; a value or a sum the exact arithmetic (nano-kWh in 64
// bits) cannot hold is refused by its line, never wrapped around.
TEST(Nem12BadInput, NegativeAndOversizedValuesAreRefusedByLineAndRegister) {
    QByteArray negative = day("20240109");
    negative.replace(",0.5,0.5,0.5,", ",0.5,-0.5,0.5,");
    const QByteArray fiveMinutes = "200,6001000001,E1,1,E1,N1,MTR1,kWh,5,";
    const struct {
        const char* name;
        QByteArray content;
        const char* says;
    } cases[] = {
        {"negative general", lines({kHeader, kE1, day("20240108"), negative, "900"}),
         "Line 4 of \"built.csv\": interval 2 of the 300 record of 2024/01/09 in register E1 (meter MTR1) is "
         "\"-0.5\": "
         "NEM12 interval values are never negative."},
        {"negative solar", lines({kHeader, kE1, day("20240109"), kB1, negative, "900"}),
         "Line 5 of \"built.csv\": interval 2 of the 300 record of 2024/01/09 in register B1 (meter MTR1) is "
         "\"-0.5\""},
        {"negative zero", lines({kHeader, kE1, "300,20240108,-0," + values(47, "1") + ",A", "900"}),
         "is \"-0\": NEM12 interval values are never negative."},
        {"288 five-minute values of 2000000000",
         lines({kHeader, fiveMinutes, "300,20240108," + values(288, "2000000000") + ",A,,,", "900"}),
         "Line 3 of \"built.csv\": the values of the half-hour ending 0:30 on 2024/01/08 add up to more than "
         "9223372036.854775807 kWh"},
        {"48 values of 9000000000", lines({kHeader, kE1, day("20240108", "9000000000"), "900"}),
         "Line 3 of \"built.csv\": with this record the off peak consumption of the file comes to more than "
         "9223372036.854775807 kWh"},
        {"a total over two days",
         lines({kHeader, kE1, "300,20240108,5000000000," + values(47, "0") + ",A",
                "300,20240109,5000000000," + values(47, "0") + ",A", "900"}),
         "Line 4 of \"built.csv\": with this record the off peak consumption of the file comes to more than"},
        {"a value of 30 digits",
         lines(
             {kHeader, kE1, "300,20240108,123456789012345678901234567890," + values(47, "1") + ",A", "900"}),
         "interval 1 of the 300 record of 2024/01/08 in register E1 (meter MTR1) is "
         "\"123456789012345678901234567890\", a number too large or too long to convert exactly"},
        {"a value too large for its unit",
         lines({kHeader, "200,6001000001,E1,1,E1,N1,MTR1,MWh,30,",
                "300,20240108,10000000," + values(47, "1") + ",A", "900"}),
         "is \"10000000\", a number too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Conversion r = convert(writeFile(c.content));
        EXPECT_EQ(r.result.outcome, Nem12Outcome::Failed);
        EXPECT_EQ(r.result.message.caption, QStringLiteral("Bad NEM12 Format."));
        EXPECT_TRUE(r.text().contains(QLatin1String(c.says))) << r.text().toStdString();
        EXPECT_TRUE(filesIn(r.folder).isEmpty());
    }

    // Close to the limit the figures are exact.
    const QString path =
        writeFile(lines({kHeader, kE1, "300,20240108,9223372036.854775," + values(47, "0") + ",A", "900"}));
    const Conversion fits = convert(path);
    ASSERT_TRUE(fits.ok()) << fits.text().toStdString();
    EXPECT_EQ(fits.state.summary.offPeakNanoKwh, INT64_C(9223372036854775000));
    EXPECT_EQ(crlfLines(fits.output())[4].split(QLatin1Char(','))[3], QStringLiteral("9223372036.854775"));
}

// A line longer than any NEM12 record, or something that is not a regular file, is refused at
// once instead of being read into memory without end.
TEST(Nem12BadInput, EndlessLinesAndNonFilesAreRefusedPromptly) {
    const QByteArray longLine = "300,20240109," + QByteArray(2 * 1024 * 1024, '1');
    const QString fifo = newOutputFolder() + QStringLiteral("/pipe.csv");
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const struct {
        const char* name;
        QString path;
        Nem12Outcome outcome;
        const char* says;
    } cases[] = {
        {"a 2 MB line", writeFile(lines({kHeader, kE1, day("20240108"), longLine, "900"})),
         Nem12Outcome::Refused, "Line 4 of \"built.csv\": the line is longer than 65536 characters"},
        {"a 2 MB line without line end", writeFile(kHeader + "\r\n" + kE1 + "\r\n" + longLine),
         Nem12Outcome::Refused, "Line 3 of \"built.csv\": the line is longer than 65536 characters"},
        {"zeros without end", QStringLiteral("/dev/zero"), Nem12Outcome::Refused,
         "\"/dev/zero\" is not a regular file"},
        {"a pipe", fifo, Nem12Outcome::Refused, "pipe.csv\" is not a regular file"},
        {"a folder", newOutputFolder(), Nem12Outcome::Refused, "is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Conversion r = convert(c.path);
        EXPECT_EQ(r.result.outcome, c.outcome);
        EXPECT_TRUE(r.text().contains(QLatin1String(c.says))) << r.text().toStdString();
        EXPECT_LT(r.text().size(), 600);
        EXPECT_TRUE(filesIn(r.folder).isEmpty());
    }

    // The longest real record, 5-minute data with long values and every trailing field, converts.
    const QString path = writeFile(lines({kHeader, "200,6001000001,E1,1,E1,N1,MTR1,kWh,5,",
                                          "300,20240108," + values(288, "123456.12345678") + ",A," +
                                              QByteArray(240, 'r') + ",20240109120000,20240109130000",
                                          "900"}));
    const Conversion longest = convert(path);
    EXPECT_TRUE(longest.ok()) << longest.text().toStdString();
}

// A file of lone CR line ends (as an old spreadsheet saves it) is read line by line, like CR LF
// and LF files; before, it was one line and "has no 200 and 300 records".
TEST(Nem12BadInput, LoneCrLineEndsAreLineEnds) {
    const QByteArray crlf = readAll(fixture("weekend_weekday.csv"));
    QByteArray cr = crlf;
    cr.replace("\r\n", "\r");
    const QString path = writeFile(cr, QStringLiteral("cr.csv"));
    const Conversion r = convert(path);
    expectOwnValues(r, path);
    EXPECT_EQ(r.state.summary.days, 2);

    QByteArray badCr = cr;
    badCr.replace("300,20240108,1,", "300,20240108,-1,");
    const Conversion bad = convert(writeFile(badCr, QStringLiteral("cr.csv")));
    EXPECT_TRUE(bad.text().startsWith(QLatin1String("Line 4 of \"cr.csv\": interval 1")))
        << bad.text().toStdString();
}

// With the cycle dates of a bill only that cycle's days are converted, and the summary says how
// many days of the file were left out; without cycle dates the whole file is converted.
TEST(Nem12BadInput, OnlyTheDaysOfTheReadCycleAreConverted) {
    const QString path = writeFile(lines({kHeader, kE1, day("20240105", "1"), day("20240106", "2"),
                                          day("20240107", "3"), day("20240108", "4"), "900"}));
    const struct {
        const char* from;
        const char* to;
        int days;
        const char* first;
        const char* last;
        int outside;
    } cases[] = {
        {"", "", 4, "2024/01/05", "2024/01/08", 0},
        {"2024/01/06", "2024/01/07", 2, "2024/01/06", "2024/01/07", 2},
        {"2024/01/07", "2024/02/06", 2, "2024/01/07", "2024/01/08", 2},
        {"2023/12/01", "2024/01/05", 1, "2024/01/05", "2024/01/05", 3},
        {"2024/01/01", "2024/01/31", 4, "2024/01/05", "2024/01/08", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        const Conversion r = convert(path, tariff(QLatin1String(c.from), QLatin1String(c.to)));
        ASSERT_TRUE(r.ok()) << r.text().toStdString();
        const Nem12Summary& s = r.state.summary;
        EXPECT_EQ(s.days, c.days);
        EXPECT_EQ(s.daysOutsideCycle, c.outside);
        const QStringList written = crlfLines(r.output());
        ASSERT_EQ(written.size(), 4 + c.days * 48);
        EXPECT_EQ(written[0].split(QLatin1Char(','))[2], QString::number(c.days * 48));
        EXPECT_TRUE(written[1].startsWith(QStringLiteral("6001000001,%1,%2,").arg(c.first, c.last)))
            << written[1].toStdString();
        EXPECT_EQ(ImportFile::ReadDay(written[4].split(QLatin1Char(','))[1]),
                  QDate::fromString(QLatin1String(c.first), QStringLiteral("yyyy/MM/dd")));
        const int firstValue =
            QDate(2024, 1, 4).daysTo(QDate::fromString(QLatin1String(c.first), "yyyy/MM/dd"));
        EXPECT_EQ(written[4].split(QLatin1Char(','))[3], QString::number(firstValue));
        if (c.outside > 0)
            EXPECT_TRUE(r.text().startsWith(
                QStringLiteral("%1 day(s) of the file \"built.csv\" fall outside the read "
                               "cycle from %2 to %3 and were not converted")
                    .arg(c.outside)
                    .arg(QLatin1String(c.from), QLatin1String(c.to))))
                << r.text().toStdString();
        else
            EXPECT_TRUE(r.text().isEmpty()) << r.text().toStdString();
    }

    const Conversion none = convert(path, tariff(QStringLiteral("2024/02/01"), QStringLiteral("2024/02/29")));
    EXPECT_EQ(none.result.outcome, Nem12Outcome::Failed);
    EXPECT_EQ(none.text(),
              QStringLiteral("No day of the NEM12 file \"built.csv\" (2024/01/05 to 2024/01/08) falls in "
                             "the read cycle from 2024/02/01 to 2024/02/29, so there is nothing to "
                             "convert.\r\nCheck the cycle dates of your bill, or choose the NEM12 file "
                             "that covers them."));
    EXPECT_TRUE(filesIn(none.folder).isEmpty());
}

// Messages say what is wrong and where, and quote at most 80 characters of the file with control
// characters made visible.
TEST(Nem12BadInput, MessagesNameTheLineAndShowFieldsSafely) {
    QByteArray longBadDate = "300,20240231," + values(48, "0.5") + ",A,," + QByteArray(60000, 'x');
    const struct {
        const char* name;
        QByteArray content;
        const char* says;
    } cases[] = {
        {"format field", lines({"100,NEM21,202401100000,MDA1,Ret1", kE1, day("20240108"), "900"}),
         "Line 1 of \"built.csv\": the header (100 record) names the format \"NEM21\" in its second field, "
         "where a "
         "NEM12 file has \"NEM12\".\r\n\r\nThis does not appear to be a valid file format."},
        {"escape in a unit",
         lines({kHeader, "200,6001000001,E1,1,E1,N1,MTR1,\x1b[2J\x1b[31mkWh,30,", day("20240108"), "900"}),
         "register E1 has the unit of measure \"\\x1b[2J\\x1b[31mkWh\""},
        {"escape in an NMI",
         lines({kHeader, "200,60010\x1b]0;pwned\x07,E1,1,E1,N1,MTR1,kWh,30,", day("20240108"), "900"}),
         "Line 2 of \"built.csv\": the NMI \"60010\\x1b]0;pwned\\x07\" of the 200 record holds a control "
         "character"},
        {"bytes that are no UTF-8 in a value",
         lines({kHeader, kE1, "300,20240108,\xff\xfe" + values(48, "1") + ",A", "900"}),
         "interval 1 of the 300 record of 2024/01/08 is \"\\xff\\xfe1\", which is not a number."},
        {"a 60 KB line with a bad date", lines({kHeader, kE1, longBadDate, "900"}),
         "line: 3\r\n\r\nContents: 300,20240231,0.5,0.5,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Conversion r = convert(writeFile(c.content));
        EXPECT_FALSE(r.result.succeeded());
        EXPECT_TRUE(r.text().contains(QLatin1String(c.says))) << r.text().toStdString();
        EXPECT_LT(r.text().size(), 500) << r.text().toStdString();
        for (const QChar ch : r.text())
            EXPECT_TRUE(ch == QLatin1Char('\r') || ch == QLatin1Char('\n') || ch.unicode() >= 0x20)
                << int(ch.unicode());
    }
}

// A write that the system cuts short (a full disk, a file size limit) says so, not "Unknown
// error", and leaves no file behind.
TEST(Nem12BadInput, AWriteCutShortIsToldAsSuch) {
    QByteArrayList content{kHeader, kE1};
    for (QDate d(2024, 1, 1); d < QDate(2024, 3, 1); d = d.addDays(1))
        content << day(d.toString(QStringLiteral("yyyyMMdd")).toLatin1().constData());
    content << "900";
    const QString path = writeFile(lines(content));

    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    limited.rlim_cur = 64 * 1024; // the import file needs about 200 KB
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const Conversion r = convert(path);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(r.result.outcome, Nem12Outcome::Failed);
    EXPECT_EQ(r.result.message.caption, QStringLiteral("File Error."));
    EXPECT_FALSE(r.text().contains(QLatin1String("Unknown error"))) << r.text().toStdString();
    EXPECT_TRUE(
        r.text().contains(QLatin1String("\" could not be written: the system wrote only part of it")) ||
        r.text().contains(QLatin1String("File too large")))
        << r.text().toStdString();
    EXPECT_TRUE(filesIn(r.folder).isEmpty()) << filesIn(r.folder).join(QLatin1Char(' ')).toStdString();
}

} // namespace

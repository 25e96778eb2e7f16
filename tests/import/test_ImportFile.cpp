// The reader of the meter data import file: what the conversion writes reads back unchanged,
// and a file that is not one is refused with the line it concerns.
#include "framework/TKorvelStatement.h"
#include "import/ImportFile.h"
#include "import/ImportFileReader.h"
#include "import/Nem12Converter.h"
#include "tests/import/Nem12TestSupport.h"

#include <gtest/gtest.h>

using namespace Nem12Test;

namespace {

QString writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = newOutputFolder() + QLatin1Char('/') + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

const QByteArray kHeader = "Ohmix, 8/1/2024 9:15 AM,96,6001000001\r\n"
                           "6001000001,2024/01/06,2024/01/07,,,,,,\r\n"
                           "Status=0,0,-1,2024/01/01,2024/01/31,,,2024/01/10,2024/01/20,\r\n"
                           "Single Rate=1\r\n";

TEST(ImportFileReader, ReadsBackWhatTheConversionWrote) {
    TRawDataImport state;
    state.filePath = TestHome::testData(QStringLiteral("import/nem12/days_out_of_order.csv"));
    TImport import;
    import.cycleDateFrom = QStringLiteral("2024/01/01");
    import.cycleDateTo = QStringLiteral("2024/01/31");
    ASSERT_TRUE(
        ConvertNem12Path(state, newOutputFolder(), import.cycleDateTo, import, {}, false).succeeded());
    const QStringList written = crlfLines(state.summary.outputPath);

    ImportFileReader reader;
    ASSERT_TRUE(reader.open(state.summary.outputPath));
    ImportFileHeader header;
    ASSERT_TRUE(reader.readHeader(header)) << reader.error().text.toStdString();
    EXPECT_EQ(header.recordCount, 96);
    EXPECT_EQ(header.recordsToImport(), 48);
    EXPECT_EQ(header.nmi, QStringLiteral("6001000003"));
    EXPECT_EQ(header.spanNmi, QStringLiteral("6001000003"));
    EXPECT_EQ(header.firstDay, QDate(2024, 1, 8));
    EXPECT_EQ(header.lastDay, QDate(2024, 1, 9));
    EXPECT_EQ(header.dayForm, ImportFile::DayFormat());
    EXPECT_EQ(header.singleRate, QStringLiteral("0"));

    int rows = 0;
    ImportFileRow row;
    while (reader.next(row) == ImportFileReader::Next::Row) {
        const QString& line = written[4 + rows];
        EXPECT_EQ(ImportFile::DataLine(row), line); // every field read back as it was written
        EXPECT_EQ(row.day, rows < 48 ? QDate(2024, 1, 8) : QDate(2024, 1, 9)) << line.toStdString();
        EXPECT_EQ(row.interval, rows % 48 + 1);
        EXPECT_EQ(reader.line(), 5 + rows);
        ++rows;
    }
    EXPECT_EQ(rows, 96);
}

// One place writes a data line and reads it back: every field of the row comes back unchanged,
// the kWh figures as the exact texts they were (or the exact sum of nano-kWh), under any regional
// setting of the reader.
TEST(ImportFileRow, WrittenByTheWriterReadBackUnchangedUnderOtherSettings) {
    const struct {
        const char* writer;
        const char* reader;
    } settings[] = {
        {"en_AU", "en_US"}, {"en_US", "en_AU"}, {"de_DE", "C"}, {"C", "ja_JP"}, {"ar_EG", "en_AU"}};
    const std::string nmi = "6001000001";
    for (const auto& setting : settings) {
        SCOPED_TRACE(std::string(setting.writer) + " read under " + setting.reader);
        ImportFileWriter writer{QLocale(QLatin1String(setting.writer))};
        const QString folder = newOutputFolder();
        ASSERT_TRUE(writer.open(folder, QStringLiteral("rows.nem.csv")));
        writer.writeHeader(QDateTime(QDate(2024, 1, 1), QTime(9, 0)), 4 * 48, QString::fromStdString(nmi),
                           QStringLiteral("20210401"), QStringLiteral("20210404"), TImport{}, false);
        std::vector<ImportFileRow> rows;
        for (int d = 0; d < 4; ++d) { // the 1st to the 4th: day and month both read as a month
            for (int n = 1; n <= 48; ++n) {
                ImportFileRow row;
                row.nmi = nmi;
                row.day = QDate(2021, 4, 1).addDays(d);
                row.interval = n;
                row.kwh =
                    n % 3 ? ExactKwh::OfText("0.1230", 123000000) : ExactKwh::OfNano(int64_t(n) * 1000000001);
                row.band = n % 3 == 0   ? TariffBand::Peak
                           : n % 3 == 1 ? TariffBand::Shoulder
                                        : TariffBand::OffPeak;
                row.peakPart = ExactKwh::OfText("0", 0);
                row.controlledLoad = ExactKwh::OfNano(5);
                row.solar = ExactKwh::OfText(".5", 500000000);
                writer.writeRow(row);
                rows.push_back(row);
            }
        }
        ASSERT_TRUE(writer.commit());

        ImportFileReader reader{QLocale(QLatin1String(setting.reader))};
        ASSERT_TRUE(reader.open(writer.path()));
        ImportFileHeader header;
        ASSERT_TRUE(reader.readHeader(header)) << reader.error().text.toStdString();
        size_t i = 0;
        ImportFileRow read;
        ImportFileReader::Next next;
        while ((next = reader.next(read)) == ImportFileReader::Next::Row && i < rows.size()) {
            const ImportFileRow& want = rows[i++];
            ASSERT_EQ(read.day, want.day) << i;
            EXPECT_EQ(read.nmi, want.nmi);
            EXPECT_EQ(read.interval, want.interval);
            EXPECT_EQ(read.band, want.band);
            for (const auto& [got, put] :
                 {std::pair{read.kwh, want.kwh}, std::pair{read.peakPart, want.peakPart},
                  std::pair{read.controlledLoad, want.controlledLoad}, std::pair{read.solar, want.solar}}) {
                EXPECT_EQ(got.toString(), put.toString()) << i;
                EXPECT_EQ(got.nanoKwh, put.nanoKwh) << i;
            }
        }
        EXPECT_EQ(next, ImportFileReader::Next::End) << reader.error().text.toStdString();
        EXPECT_EQ(i, rows.size());
    }
}

TEST(ImportFileReader, DayColumnUsesTheFourDigitShortDate) {
    // en_AU (the tests' locale): d/M/yyyy, never the two-digit year of Qt's own short form.
    EXPECT_EQ(ImportFile::DayText(QDate(2024, 1, 6)), QStringLiteral("6/1/2024"));
    const struct {
        const char* text;
        QDate day;
    } cases[] = {{"6/1/2024", QDate(2024, 1, 6)},
                 {"31/12/1999", QDate(1999, 12, 31)},
                 {"2024/01/06", QDate(2024, 1, 6)},
                 {"6/1/24", QDate()}, // would be 1924 if read with "yy"
                 {"31/2/2024", QDate()},
                 {"", QDate()}};
    for (const auto& c : cases)
        EXPECT_EQ(ImportFile::ReadDay(QString::fromLatin1(c.text)), c.day) << c.text;
}

// A file of one data line per text, under a header whose span is first to last. Without a day
// form the header is that of a file of an earlier version, which named none.
QByteArray fileOfDayTexts(const QStringList& texts, const QDate& first, const QDate& last,
                          const QString& dayForm = QString()) {
    const QByteArray form = dayForm.isEmpty()
                                ? QByteArray(",,,,,,")
                                : QByteArray(",") + ImportFile::kDayFormField + dayForm.toUtf8() + ",,,,,";
    QByteArray data = "Ohmix, x," + QByteArray::number(texts.size() * 48) + ",6001000001\r\n6001000001," +
                      KorvelSql::DateToSqlString(first).toUtf8() + ',' +
                      KorvelSql::DateToSqlString(last).toUtf8() + form +
                      "\r\nStatus=0,0,0,,,,,,,\r\nSingle Rate=0\r\n";
    for (const QString& text : texts)
        data += "6001000001," + text.toUtf8() + ",0:30,1,OFFPEAK,0,0,0\r\n";
    return data;
}

struct DaysRead {
    QList<QDate> days;
    int refusedLine = 0;
    QString refusal;
};

DaysRead readDays(const QByteArray& data, const QLocale& reading) {
    DaysRead out;
    ImportFileReader reader(reading);
    ImportFileHeader header;
    if (!reader.open(writeFile(QStringLiteral("days.nem.csv"), data)) || !reader.readHeader(header)) {
        out.refusedLine = reader.errorLine();
        out.refusal = reader.error().text;
        return out;
    }
    ImportFileRow row;
    ImportFileReader::Next next;
    while ((next = reader.next(row)) == ImportFileReader::Next::Row)
        out.days << row.day;
    if (next == ImportFileReader::Next::Error) {
        out.refusedLine = reader.errorLine();
        out.refusal = reader.error().text;
    }
    return out;
}

QLocale locale(const char* name) {
    return QLocale(QString::fromLatin1(name));
}

// A file converted under one regional setting is read under any other: the day of every line is
// the day that was written, whether the file's own days (more than twelve), its span alone (all
// days up to twelve) or both show the order of day and month.
TEST(ImportFileDays, EveryRegionalFormReadsBackUnderEveryOther) {
    const struct {
        const char* locale;
        QString april3; // how it writes 2021/04/03: the table covers these forms
    } writers[] = {
        {"C", QStringLiteral("3 Apr 2021")},
        {"en_AU", QStringLiteral("3/4/2021")},
        {"en_US", QStringLiteral("4/3/2021")},
        {"en_GB", QStringLiteral("03/04/2021")},
        {"de_DE", QStringLiteral("03.04.2021")},
        {"ja_JP", QStringLiteral("2021/04/03")},
        {"sv_SE", QStringLiteral("2021-04-03")},
        {"ko_KR", QStringLiteral("2021. 4. 3.")},
        {"es_PR", QStringLiteral("04/03/2021")},
        {"bg_BG", QStringLiteral("3.04.2021 \u0433.")},
        {"ar_EG", QStringLiteral("\u0663\u200f/\u0664\u200f/\u0662\u0660\u0662\u0661")},
    };
    const char* readers[] = {"C", "en_AU", "en_US", "de_DE", "ja_JP"};
    const struct {
        const char* name;
        QDate first;
        int days;
    } spans[] = {
        {"a month", QDate(2021, 4, 1), 30},
        {"first days of a month", QDate(2031, 1, 2), 3},
        {"turn of the year", QDate(2030, 12, 30), 4},
    };
    for (const auto& w : writers) {
        ASSERT_EQ(ImportFile::DayText(QDate(2021, 4, 3), locale(w.locale)), w.april3) << w.locale;
        for (const auto& span : spans) {
            QList<QDate> days;
            QStringList texts;
            for (int d = 0; d < span.days; ++d) {
                days << span.first.addDays(d);
                texts << ImportFile::DayText(days.last(), locale(w.locale));
            }
            const QByteArray file = fileOfDayTexts(texts, days.first(), days.last());
            for (const char* r : readers) {
                SCOPED_TRACE(std::string("written ") + w.locale + ", read " + r + ", " + span.name);
                const DaysRead read = readDays(file, locale(r));
                EXPECT_EQ(read.refusal, QString());
                EXPECT_EQ(read.days, days);
            }
        }
    }
}

// The same for the form of every regional setting that Qt knows, over a month.
TEST(ImportFileDays, EveryLocalesFormReadsBack) {
    QList<QDate> days;
    QStringList texts;
    const QList<QLocale> all =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    ASSERT_GT(all.size(), 300);
    for (int d = 0; d < 30; ++d)
        days << QDate(2021, 4, 1).addDays(d);
    for (const QLocale& writer : all) {
        texts.clear();
        for (const QDate& day : days)
            texts << ImportFile::DayText(day, writer);
        const QByteArray file = fileOfDayTexts(texts, days.first(), days.last());
        for (const char* r : {"en_AU", "ja_JP"}) {
            SCOPED_TRACE(QStringLiteral("written %1 (%2), read %3")
                             .arg(writer.name(), texts.first(), QLatin1String(r))
                             .toStdString());
            const DaysRead read = readDays(file, locale(r));
            EXPECT_EQ(read.refusal, QString());
            EXPECT_EQ(read.days, days);
        }
    }
}

// A file that names its day form reads back under other settings whatever its days: here days that
// a file without the form leaves in doubt (both orders fit its span and its order).
TEST(ImportFileDays, EveryLocalesNamedFormReadsBack) {
    const QList<QDate> days{QDate(2021, 1, 1), QDate(2021, 2, 3), QDate(2021, 5, 5)};
    const QList<QLocale> all =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    ASSERT_GT(all.size(), 300);
    for (const QLocale& writer : all) {
        QStringList texts;
        for (const QDate& day : days)
            texts << ImportFile::DayText(day, writer);
        const QByteArray file =
            fileOfDayTexts(texts, days.first(), days.last(), ImportFile::DayFormat(writer));
        for (const char* r : {"en_AU", "en_US"}) {
            SCOPED_TRACE(QStringLiteral("written %1 (%2), read %3")
                             .arg(writer.name(), texts.join(QLatin1Char(' ')), QLatin1String(r))
                             .toStdString());
            const DaysRead read = readDays(file, locale(r));
            EXPECT_EQ(read.refusal, QString());
            EXPECT_EQ(read.days, days);
        }
    }
}

// Day and month as numbers are read only when the file shows their order; a file that leaves it
// in doubt, or fits neither order, is refused before any line is handed out.
TEST(ImportFileDays, DaysInDoubtAreRefusedNeverGuessed) {
    const struct {
        const char* name;
        QStringList texts;
        QDate first, last;
        std::vector<const char*> readers;
        QList<QDate> days; // read; empty: refused
        int line;
        const char* says;
    } cases[] = {
        {"both orders fit the span and the file order",
         {"1/1/2021", "2/3/2021", "5/5/2021"},
         QDate(2021, 1, 1),
         QDate(2021, 5, 5),
         {"en_AU", "en_US", "ja_JP", "C"},
         {},
         6,
         "the day \"2/3/2021\" can be 2 March 2021 (day/month/year) or 3 February 2021 (month/day/year), and "
         "neither "
         "the file's span (2021/01/01 to 2021/05/05, line 2) nor its other days show which order"},
        {"the same days with the year first",
         {"2021/01/01", "2021/03/02", "2021/05/05"},
         QDate(2021, 1, 1),
         QDate(2021, 5, 5),
         {"en_AU", "en_US", "C"},
         {QDate(2021, 1, 1), QDate(2021, 3, 2), QDate(2021, 5, 5)},
         0,
         ""},
        {"the file order shows day first",
         {"4/3/2021", "3/4/2021"},
         QDate(2021, 3, 4),
         QDate(2021, 4, 3),
         {"en_AU", "en_US", "ja_JP"},
         {QDate(2021, 3, 4), QDate(2021, 4, 3)},
         0,
         ""},
        {"only the first and last day show day first",
         {"4/3/2021", "5/5/2021"},
         QDate(2021, 3, 4),
         QDate(2021, 5, 5),
         {"en_AU", "en_US", "ja_JP"},
         {QDate(2021, 3, 4), QDate(2021, 5, 5)},
         0,
         ""},
        {"a day that is no date, this computer day first",
         {"1/6/2022", "31/02/2022", "3/6/2022"},
         QDate(2022, 6, 1),
         QDate(2022, 6, 3),
         {"en_AU", "de_DE", "ja_JP"},
         {},
         6,
         "the file's days fit neither the order day/month/year nor month/day/year. Read day/month/year, the "
         "day "
         "\"31/02/2022\" is not a date; read month/day/year, the day \"1/6/2022\" of line 5 is 6 January "
         "2022, "
         "outside the file's span 2022/06/01 to 2022/06/03 (line 2)."},
        {"a day that is no date, this computer month first",
         {"1/6/2022", "31/02/2022", "3/6/2022"},
         QDate(2022, 6, 1),
         QDate(2022, 6, 3),
         {"en_US"},
         {},
         5,
         "Read month/day/year, the day \"1/6/2022\" is 6 January 2022, outside the file's span"},
        {"a day outside the span",
         {"2/6/2022", "5/6/2022"},
         QDate(2022, 6, 1),
         QDate(2022, 6, 3),
         {"en_AU"},
         {},
         6,
         "Read day/month/year, the day \"5/6/2022\" is 5 June 2022, outside the file's span 2022/06/01 to "
         "2022/06/03 (line 2); read month/day/year, the day \"2/6/2022\" of line 5 is 6 February 2022"},
        {"a day before the one above it",
         {"1/6/2022", "3/6/2022", "2/6/2022"},
         QDate(2022, 6, 1),
         QDate(2022, 6, 3),
         {"en_AU"},
         {},
         7,
         "the day \"2/6/2022\" is 2 June 2022, before the day of line 6 (3 June 2022)"},
        {"a two-digit year",
         {"6/1/24"},
         QDate(2024, 1, 6),
         QDate(2024, 1, 6),
         {"en_AU", "C"},
         {},
         5,
         "the day \"6/1/24\" is not a date in a form that the conversion writes"},
        {"a word that names no month",
         {"3 Foo 2021"},
         QDate(2021, 4, 3),
         QDate(2021, 4, 3),
         {"en_AU", "C"},
         {},
         5,
         "the day \"3 Foo 2021\" is not a date"},
        {"a month named in this computer's language",
         {"3 M\u00e4rz 2021"},
         QDate(2021, 3, 3),
         QDate(2021, 3, 3),
         {"de_DE"},
         {QDate(2021, 3, 3)},
         0,
         ""},
        {"a month named in another language",
         {"3 M\u00e4rz 2021"},
         QDate(2021, 3, 3),
         QDate(2021, 3, 3),
         {"en_AU"},
         {},
         5,
         "is not a date"},
        {"year first, no such day",
         {"2021/02/31"},
         QDate(2021, 2, 28),
         QDate(2021, 2, 28),
         {"en_AU"},
         {},
         5,
         "the day \"2021/02/31\" is not a date"},
    };
    for (const auto& c : cases) {
        for (const char* r : c.readers) {
            SCOPED_TRACE(std::string(c.name) + ", read " + r);
            const DaysRead read = readDays(fileOfDayTexts(c.texts, c.first, c.last), locale(r));
            EXPECT_EQ(read.days, c.days);
            EXPECT_EQ(read.refusedLine, c.line);
            EXPECT_TRUE(read.refusal.contains(QString::fromUtf8(c.says))) << read.refusal.toStdString();
        }
    }
}

// A file that names its day form is read in that form under every regional setting: days that a
// file of an earlier version leaves in doubt are certain, and a day not in the form is refused with
// its line.
TEST(ImportFileDays, TheFilesOwnDayFormDecides) {
    const QStringList inDoubt{"1/1/2021", "2/3/2021", "5/5/2021"}; // both orders fit the span and the order
    const struct {
        const char* name;
        QStringList texts;
        QDate first, last;
        const char* form;
        QList<QDate> days; // read before the end or the refusal
        int line;
        const char* says;
    } cases[] = {
        {"day first",
         inDoubt,
         QDate(2021, 1, 1),
         QDate(2021, 5, 5),
         "d/M/yyyy",
         {QDate(2021, 1, 1), QDate(2021, 3, 2), QDate(2021, 5, 5)},
         0,
         ""},
        {"month first",
         inDoubt,
         QDate(2021, 1, 1),
         QDate(2021, 5, 5),
         "M/d/yyyy",
         {QDate(2021, 1, 1), QDate(2021, 2, 3), QDate(2021, 5, 5)},
         0,
         ""},
        {"no form: refused as ever",
         inDoubt,
         QDate(2021, 1, 1),
         QDate(2021, 5, 5),
         "",
         {},
         6,
         "the day \"2/3/2021\" can be 2 March 2021 (day/month/year) or 3 February 2021 (month/day/year)"},
        {"German",
         {"03.04.2021", "04.04.2021"},
         QDate(2021, 4, 3),
         QDate(2021, 4, 4),
         "dd.MM.yyyy",
         {QDate(2021, 4, 3), QDate(2021, 4, 4)},
         0,
         ""},
        {"year first",
         {"2021-04-03"},
         QDate(2021, 4, 3),
         QDate(2021, 4, 3),
         "yyyy-MM-dd",
         {QDate(2021, 4, 3)},
         0,
         ""},
        {"month by name",
         {"3 Apr 2021"},
         QDate(2021, 4, 3),
         QDate(2021, 4, 3),
         "d MMM yyyy",
         {QDate(2021, 4, 3)},
         0,
         ""},
        {"a day in another form",
         {"3/4/2021", "2021/04/04"},
         QDate(2021, 4, 3),
         QDate(2021, 4, 4),
         "d/M/yyyy",
         {QDate(2021, 4, 3)},
         6,
         "Line 6 of \"days.nem.csv\": the day \"2021/04/04\" is not a date in the file's day form "
         "\"d/M/yyyy\" "
         "(line 2)."},
        {"no such day in the form",
         {"2/13/2021"},
         QDate(2021, 2, 13),
         QDate(2021, 2, 13),
         "d/M/yyyy",
         {},
         5,
         "the day \"2/13/2021\" is not a date in the file's day form"},
        {"a form without a year",
         {"3/4/2021"},
         QDate(2021, 4, 3),
         QDate(2021, 4, 3),
         "d/M",
         {},
         2,
         "the day form \"d/M\" does not say where the day, the month and the year stand"},
    };
    for (const auto& c : cases) {
        for (const char* r : {"en_AU", "en_US", "de_DE", "C"}) {
            SCOPED_TRACE(std::string(c.name) + ", read " + r);
            const DaysRead read =
                readDays(fileOfDayTexts(c.texts, c.first, c.last, QString::fromLatin1(c.form)), locale(r));
            EXPECT_EQ(read.days, c.days);
            EXPECT_EQ(read.refusedLine, c.line);
            EXPECT_TRUE(read.refusal.contains(QString::fromUtf8(c.says))) << read.refusal.toStdString();
        }
    }
}

TEST(ImportFileReader, StatusLineFieldsKeepTheirPositions) {
    ImportFileReader reader;
    ASSERT_TRUE(reader.open(writeFile(QStringLiteral("status.nem.csv"), kHeader)));
    ImportFileHeader header;
    ASSERT_TRUE(reader.readHeader(header));
    // Rate change 2 ticked, rate change 1 not: its dates stay at positions 7 and 8.
    ASSERT_EQ(header.statusFields.size(), 10);
    EXPECT_EQ(header.statusFields.mid(0, 5),
              QStringList({"Status=0", "0", "-1", "2024/01/01", "2024/01/31"}));
    EXPECT_EQ(header.statusFields.mid(5, 4), QStringList({"", "", "2024/01/10", "2024/01/20"}));
    EXPECT_EQ(header.singleRate, QStringLiteral("1"));
    EXPECT_EQ(header.createdText, QStringLiteral("8/1/2024 9:15 AM"));
    ImportFileRow row;
    EXPECT_EQ(reader.next(row), ImportFileReader::Next::End);
}

TEST(ImportFileReader, AByteOrderMarkBeforeTheFirstLineIsPassedOver) {
    // As a spreadsheet saves a file it opened.
    ImportFileReader reader;
    ASSERT_TRUE(
        reader.open(writeFile(QStringLiteral("bom.nem.csv"),
                              "\xEF\xBB\xBF" + kHeader + "6001000001,6/1/2024,0:30,1.5,OFFPEAK,0,0,0\r\n")));
    ImportFileHeader header;
    ASSERT_TRUE(reader.readHeader(header)) << reader.error().text.toStdString();
    EXPECT_EQ(header.nmi, QStringLiteral("6001000001"));
    ImportFileRow row;
    EXPECT_EQ(reader.next(row), ImportFileReader::Next::Row);
    EXPECT_EQ(row.day, QDate(2024, 1, 6));
}

// A blank line among the data ended it: the readings after it were left out while the import
// said it was complete. Blank lines are passed over wherever they stand.
TEST(ImportFileReader, BlankLinesArePassedOverWhereverTheyStand) {
    const QByteArray first = "6001000001,6/1/2024,0:30,1.5,OFFPEAK,0,0,0\r\n";
    const QByteArray second = "6001000001,6/1/2024,1:00,1.5,OFFPEAK,0,0,0\r\n";
    const QByteArray third = "6001000001,6/1/2024,1:30,1.5,OFFPEAK,0,0,0\r\n";
    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"no blank line", first + second + third},
        {"an empty line among the data", first + "\r\n" + second + third},
        {"a line of spaces", first + second + "   \t \r\n" + third},
        {"an empty row saved by a spreadsheet", first + ",,,,,,,\r\n" + second + third},
        {"blank lines before the data", "\r\n  \r\n" + first + second + third},
        {"blank lines at the end", first + second + third + "\r\n\r\n  \r\n"},
        {"no line end at the end", first + second + third.chopped(2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImportFileReader reader;
        ASSERT_TRUE(reader.open(writeFile(QStringLiteral("rows.nem.csv"), kHeader + c.data)));
        ImportFileHeader header;
        ASSERT_TRUE(reader.readHeader(header));
        std::vector<int> intervals;
        ImportFileRow r;
        ImportFileReader::Next next;
        while ((next = reader.next(r)) == ImportFileReader::Next::Row)
            intervals.push_back(r.interval);
        EXPECT_EQ(next, ImportFileReader::Next::End) << reader.error().text.toStdString();
        EXPECT_EQ(intervals, (std::vector<int>{1, 2, 3}));
    }
}

TEST(ImportFileReader, FilesThatAreNotImportFilesAreRefusedAtTheirLine) {
    const QString badFormat =
        QStringLiteral("This does not appear to be a valid file format.\r\n"
                       "Reason could be that it was created in an earlier version of Ohmix,\r\n"
                       "or it is not in the correct format required.");
    const QByteArray lines2to4 = kHeader.mid(kHeader.indexOf("\r\n") + 2);
    const QByteArray row = "6001000001,6/1/2024,0:30,1.5,OFFPEAK,0,0,0\r\n";
    const QByteArray row2 = "6001000001,6/1/2024,1:00,1.5,OFFPEAK,0,0,0\r\n";
    const QByteArray row3 = "6001000001,6/1/2024,1:30,1.5,OFFPEAK,0,0,0\r\n";
    // The header with its day form named, so that the days are read without a guess.
    QByteArray named = kHeader;
    named.replace("2024/01/07,,,,,,", "2024/01/07,DayForm=d/MM/yyyy,,,,,");
    const struct {
        const char* name;
        QByteArray data;
        int line;
        const char* says; // empty: the fixed "Bad Format." text
    } cases[] = {
        {"a NEM12 file", "100,NEM12,200405011135,MDA1,Ret1\r\n", 1, ""},
        {"empty", "", 1, ""},
        {"record count", "Ohmix, 8/1/2024 9:15 AM,many,6001000001\r\n" + lines2to4, 1,
         "\"many\" is not a whole number"},
        {"span dates", "Ohmix, x,96,6001000001\r\n6001000001,6/1/2024,7/1/2024,,,,,,\r\n", 2, "YYYY/MM/DD"},
        {"cut after two lines", kHeader.left(kHeader.indexOf("Status")), 3, "\"Status=\""},
        {"no rate line", kHeader.left(kHeader.indexOf("Single")) + row, 4, "\"Single Rate=\""},
        {"seven fields", kHeader + "6001000001,6/1/2024,0:30,1.5,OFFPEAK,0,0\r\n", 5, "has 7"},
        {"two-digit year", kHeader + row + "6001000001,6/1/24,1:00,1.5,OFFPEAK,0,0,0\r\n", 6, "\"6/1/24\""},
        {"a time that ends no half-hour", kHeader + row + "6001000001,6/1/2024,1:15,1.5,OFFPEAK,0,0,0\r\n", 6,
         "the time \"1:15\" is not the end of a half-hour"},
        {"an hour past midnight", kHeader + "6001000001,6/1/2024,24:30,1.5,OFFPEAK,0,0,0\r\n", 5,
         "\"24:30\""},
        {"a band", kHeader + "6001000001,6/1/2024,0:30,1.5,SOLAR,0,0,0\r\n", 5,
         "the tariff band \"SOLAR\" is not PEAK, SHOULDER or OFFPEAK"},
        {"a figure", kHeader + row + row2 + "6001000001,6/1/2024,1:30,1.5,OFFPEAK,0,1e-3,0\r\n", 7,
         "the controlled load value \"1e-3\" is not a number"},
        // Data the import stored wrongly or in part: refused at their line.
        {"an empty NMI among the data", kHeader + row + ",6/1/2024,1:00,1,OFFPEAK,0,0,0\r\n" + row3, 6,
         "the NMI field is empty"},
        {"a day and time listed twice", named + row + row2 + row, 7,
         "the day \"6/1/2024\" and time 0:30 repeat line 5"},
        {"a day after the span", named + row + "6001000001,8/1/2024,0:30,1.5,OFFPEAK,0,0,0\r\n", 6,
         "the day \"8/1/2024\" (2024/01/08) is outside the file's span 2024/01/06 to 2024/01/07 (line 2)"},
        {"a day before the span", named + "6001000001,5/1/2024,0:30,1.5,OFFPEAK,0,0,0\r\n", 5,
         "the day \"5/1/2024\" (2024/01/05) is outside the file's span"},
        {"a span whose first day is after its last",
         "Ohmix, x,96,6001000001\r\n6001000001,2024/01/07,2024/01/06,,,,,,\r\n" +
             kHeader.mid(kHeader.indexOf("Status")),
         2, "the first day 2024/01/07 is after the last day 2024/01/06"},
        {"a rate that is no digit", kHeader.left(kHeader.indexOf("Single")) + "Single Rate=abc\r\n" + row, 4,
         "the rate line \"Single Rate=abc\" is neither \"Single Rate=0\" nor \"Single Rate=1\""},
        {"a rate of 2", kHeader.left(kHeader.indexOf("Single")) + "Single Rate=2\r\n" + row, 4,
         "\"Single Rate=2\""},
        {"an empty rate", kHeader.left(kHeader.indexOf("Single")) + "Single Rate=\r\n" + row, 4,
         "\"Single Rate=\""},
        // Figures the database would store as NULL, Infinity or as they are.
        {"nan", kHeader + "6001000001,6/1/2024,0:30,nan,OFFPEAK,0,0,0\r\n", 5,
         "the kWh value \"nan\" is not a number"},
        {"inf", kHeader + "6001000001,6/1/2024,0:30,1,OFFPEAK,0,0,inf\r\n", 5,
         "the solar value \"inf\" is not a number"},
        {"-Infinity", kHeader + "6001000001,6/1/2024,0:30,-Infinity,OFFPEAK,0,0,0\r\n", 5,
         "\"-Infinity\" is not a number"},
        {"1e308", kHeader + "6001000001,6/1/2024,0:30,1e308,OFFPEAK,0,0,0\r\n", 5,
         "\"1e308\" is not a number"},
        {"a figure beyond any meter", kHeader + "6001000001,6/1/2024,0:30,1,OFFPEAK,0,2000000,0\r\n", 5,
         "the controlled load value \"2000000\" is beyond what any meter records in a half-hour"},
        {"a negative figure beyond any meter",
         kHeader + "6001000001,6/1/2024,0:30,-1000000.001,OFFPEAK,0,0,0\r\n", 5,
         "the kWh value \"-1000000.001\" is beyond"},
        // Text fields that would be stored cut short or changed.
        {"a NUL in the band",
         kHeader + row + QByteArray("6001000001,6/1/2024,1:00,1.5,OFF\0PEAK,0,0,0\r\n", 46), 6,
         "field 5 (\"OFF\\0PEAK\") holds a NUL character"},
        {"a NUL in the NMI of line 1",
         QByteArray("Ohmix, x,96,6001\0\r\n", 20) + kHeader.mid(kHeader.indexOf("\r\n") + 2), 1,
         "field 4 (\"6001\\0\") holds a NUL character"},
        {"bytes that are not UTF-8 in the NMI",
         kHeader + "6001\xff"
                   "0001,6/1/2024,0:30,1.5,OFFPEAK,0,0,0\r\n",
         5, "field 1 (\"6001\\xff0001\") is not UTF-8 text"},
        {"a cut UTF-8 sequence in the day", kHeader + "6001000001,6/1/2024\xc3,0:30,1.5,OFFPEAK,0,0,0\r\n", 5,
         "field 2 (\"6/1/2024\\xc3\") is not UTF-8 text"},
        {"bytes that are not UTF-8 in the status line",
         kHeader.left(kHeader.indexOf("Status")) + "Status=0,0,0,2024/01/0\xe9,,,,,,\r\nSingle Rate=1\r\n", 3,
         "is not UTF-8 text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImportFileReader reader;
        ASSERT_TRUE(reader.open(writeFile(QStringLiteral("bad.nem.csv"), c.data)));
        ImportFileHeader header;
        bool refused = !reader.readHeader(header);
        if (!refused) {
            ImportFileRow r;
            ImportFileReader::Next next;
            while ((next = reader.next(r)) == ImportFileReader::Next::Row) {
            }
            refused = next == ImportFileReader::Next::Error;
        }
        ASSERT_TRUE(refused);
        EXPECT_EQ(reader.error().caption, QStringLiteral("Bad Format."));
        EXPECT_EQ(reader.errorLine(), c.line);
        if (*c.says)
            EXPECT_TRUE(reader.error().text.contains(QString::fromUtf8(c.says)))
                << reader.error().text.toStdString();
        else
            EXPECT_EQ(reader.error().text, badFormat);
    }
}

} // namespace

// The reader of the meter data import file: what the conversion writes reads back unchanged,
// and a file that is not one is refused with the line it concerns.
#include "ImportFile.h"
#include "ImportFileReader.h"
#include "Nem12Converter.h"
#include "Nem12TestSupport.h"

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
    bool badFormat = false;
    MessageRecorder quiet;
    ASSERT_TRUE(ConvertNem12Path(state, newOutputFolder(), import.cycleDateTo, import, {}, false, badFormat));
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
    EXPECT_EQ(header.singleRate, QStringLiteral("0"));

    int rows = 0;
    ImportFileRow row;
    while (reader.next(row) == ImportFileReader::Next::Row) {
        const QString& line = written[4 + rows];
        EXPECT_EQ(QStringList({row.nmi, row.dayText, row.time, row.kwh, row.band, row.peakPart, row.controlledLoad,
                               row.solar})
                      .join(QLatin1Char(',')),
                  line);
        EXPECT_EQ(row.day, rows < 48 ? QDate(2024, 1, 8) : QDate(2024, 1, 9)) << line.toStdString();
        EXPECT_EQ(row.line, 5 + rows);
        ++rows;
    }
    EXPECT_EQ(rows, 96);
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
                 {"6/1/24", QDate()},  // would be 1924 if read with "yy"
                 {"31/2/2024", QDate()},
                 {"", QDate()}};
    for (const auto& c : cases)
        EXPECT_EQ(ImportFile::ReadDay(QString::fromLatin1(c.text)), c.day) << c.text;
}

TEST(ImportFileReader, StatusLineFieldsKeepTheirPositions) {
    ImportFileReader reader;
    ASSERT_TRUE(reader.open(writeFile(QStringLiteral("status.nem.csv"), kHeader)));
    ImportFileHeader header;
    ASSERT_TRUE(reader.readHeader(header));
    // Rate change 2 ticked, rate change 1 not: its dates stay at positions 7 and 8.
    ASSERT_EQ(header.statusFields.size(), 10);
    EXPECT_EQ(header.statusFields.mid(0, 5), QStringList({"Status=0", "0", "-1", "2024/01/01", "2024/01/31"}));
    EXPECT_EQ(header.statusFields.mid(5, 4), QStringList({"", "", "2024/01/10", "2024/01/20"}));
    EXPECT_EQ(header.singleRate, QStringLiteral("1"));
    EXPECT_EQ(header.createdText, QStringLiteral("8/1/2024 9:15 AM"));
    ImportFileRow row;
    EXPECT_EQ(reader.next(row), ImportFileReader::Next::End);
}

TEST(ImportFileReader, DataEndsAtAnEmptyLineOrAnEmptyNmi) {
    const QByteArray row = "6001000001,6/1/2024,0:30,1.5,OFFPEAK,0,0,0\r\n";
    const struct {
        const char* name;
        QByteArray data;
        int rows;
    } cases[] = {
        {"three rows", row + row + row, 3},
        {"empty line", row + "\r\n" + row, 1},
        {"empty NMI", row + ",6/1/2024,1:00,1,OFFPEAK,0,0,0\r\n" + row, 1},
        {"no line end at the end", row + row.chopped(2), 2},
    };
    for (const auto& c : cases) {
        ImportFileReader reader;
        ASSERT_TRUE(reader.open(writeFile(QStringLiteral("rows.nem.csv"), kHeader + c.data)));
        ImportFileHeader header;
        ASSERT_TRUE(reader.readHeader(header));
        int rows = 0;
        ImportFileRow r;
        ImportFileReader::Next next;
        while ((next = reader.next(r)) == ImportFileReader::Next::Row)
            ++rows;
        EXPECT_EQ(next, ImportFileReader::Next::End) << c.name;
        EXPECT_EQ(rows, c.rows) << c.name;
    }
}

TEST(ImportFileReader, FilesThatAreNotImportFilesAreRefusedAtTheirLine) {
    const QString badFormat = QStringLiteral("This does not appear to be a valid file format.\r\n"
                                             "Reason could be that it was created in an earlier version of Ohmix,\r\n"
                                             "or it is not in the correct format required.");
    const QByteArray lines2to4 = kHeader.mid(kHeader.indexOf("\r\n") + 2);
    const QByteArray row = "6001000001,6/1/2024,0:30,1.5,OFFPEAK,0,0,0\r\n";
    const struct {
        const char* name;
        QByteArray data;
        int line;
        const char* says;  // empty: the fixed "Bad Format." text
    } cases[] = {
        {"a NEM12 file", "100,NEM12,200405011135,MDA1,Ret1\r\n", 1, ""},
        {"empty", "", 1, ""},
        {"record count", "Ohmix, 8/1/2024 9:15 AM,many,6001000001\r\n" + lines2to4, 1, "\"many\" is not a whole number"},
        {"span dates", "Ohmix, x,96,6001000001\r\n6001000001,6/1/2024,7/1/2024,,,,,,\r\n", 2, "YYYY/MM/DD"},
        {"cut after two lines", kHeader.left(kHeader.indexOf("Status")), 3, "\"Status=\""},
        {"no rate line", kHeader.left(kHeader.indexOf("Single")) + row, 4, "\"Single Rate=\""},
        {"seven fields", kHeader + "6001000001,6/1/2024,0:30,1.5,OFFPEAK,0,0\r\n", 5, "has 7"},
        {"two-digit year", kHeader + row + "6001000001,6/1/24,1:00,1.5,OFFPEAK,0,0,0\r\n", 6, "\"6/1/24\""},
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
        EXPECT_EQ(reader.error().line, c.line);
        if (*c.says)
            EXPECT_TRUE(reader.error().text.contains(QString::fromUtf8(c.says))) << reader.error().text.toStdString();
        else
            EXPECT_EQ(reader.error().text, badFormat);
    }
}

}  // namespace

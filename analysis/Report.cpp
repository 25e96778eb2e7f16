#include "analysis/Report.h"

#include "analysis/AnalysisDatabase.h"
#include "analysis/BillFields.h"
#include "analysis/ReadCycleAnalysis.h"
#include "core/Version.h"
#include "framework/TKorvelODBConnect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSaveFile>

#include <cmath>

// The templates are compiled into the library (report.qrc); a static library needs its resources
// registered by hand.
static void RegisterReportResources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(report);
        return true;
    }();
    (void)registered;
}

namespace {
const QString caption = QStringLiteral("Print Report");

const QStringList& tagList() {
    static const QStringList tags = {"[version]",
                                     "[MeterId]",
                                     "[bvDate]",
                                     "[periodDates]",
                                     "[totalKwhPeak]",
                                     "[totalPeakCost]",
                                     "[totalKwhOffPeak]",
                                     "[totalOffPeakCost]",
                                     "[peakRate]",
                                     "[offPeakRate]",
                                     "[controlledRate]",
                                     "[totalControlledKwh]",
                                     "[totalControlledCost]",
                                     "[meterCharge]",
                                     "[GSTMeter]",
                                     "[totalShoulderKwh]",
                                     "[totalShoulderCost]",
                                     "[totalUsed]",
                                     "[SubTotal]",
                                     "[TotalGst]",
                                     "[concessionKwh]",
                                     "[concessionDisc]",
                                     "[governmentRebate]",
                                     "[discOther]",
                                     "[totalDeductions]",
                                     "[discOther]",
                                     "[billTotal]",
                                     "[retailersBill]",
                                     "[totalLessSolar]",
                                     "[overChargeMsg]",
                                     "[difference]",
                                     "[dailyAveragePeakKwh]",
                                     "[dailyPeakCost]",
                                     "[dailyAverageOffPeakKwh]",
                                     "[dailyOffPeakCost]",
                                     "[dailyControlled]",
                                     "[dailyControlledCost]",
                                     "[dailySolar]",
                                     "[dailySolarIncome]",
                                     "[totalDaily]",
                                     "[totalDailyCost]",
                                     "[monthlyAveragePeakKwh]",
                                     "[monthlyPeakCost]",
                                     "[monthlyAverageOffPeakKwh]",
                                     "[monthlyOffPeakCost]",
                                     "[monthlyControlled]",
                                     "[monthlyControlledCost]",
                                     "[monthlySolar]",
                                     "[monthlySolarIncome]",
                                     "[totalMonthly]",
                                     "[totalMonthlyCost]",
                                     "[totalSolarIncome]",
                                     "[totalSolar]",
                                     "[solarRate]",
                                     "[days]",
                                     "[months]",
                                     "[shoulderRate]",
                                     "[dailyShoulder]",
                                     "[dailyShCostRate]",
                                     "[m_Shoulder]",
                                     "[m_ShCostRate]"};
    return tags;
}

// Figures in report files always use "." and no grouping.
QString number(double value, const QString& pattern) {
    return FormatFloat(value, pattern, QLocale::c());
}

QString rtfEscaped(const QString& text) {
    QString out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            out += QLatin1Char('\\') + c;
        else if (u >= 0x80)
            out += QStringLiteral("\\u%1?").arg(qint16(u));
        else if (u < 0x20)
            out += QLatin1Char(' ');
        else
            out += c;
    }
    return out;
}
} // namespace

TResult PrepareReport(TOdbcSession& session, int cycleId, TReportInputs& inputs) {
    TBillFields bill;
    if (const TResult loaded = TBillFields::Load(session, cycleId, bill); loaded.failed())
        return TResult::Error(loaded.text, caption);
    TReportInputs in;
    const int meterId = bill.meterId;
    if (const TResult read = ReadMeterConfig(session, meterId, in.config); read.failed())
        return TResult::Error(read.text, caption);
    const QString nmi =
        VariantText(session.value(QStringLiteral("SELECT nmi FROM meter WHERE id = ?"), {meterId}));
    TReadCycleAnalysis analysis(TAnalysisOptions::FromConfig(in.config, false));
    const TAnalysisRun run = analysis.ShowReadCycle(session, bill, in.config, nmi);
    switch (run.outcome) {
    case AnalysisResult::analysed:
        break;
    case AnalysisResult::noReadings:
        return TResult::Error(
            QStringLiteral("Read cycle %1 has no readings: there is nothing to report.").arg(cycleId),
            caption);
    case AnalysisResult::noBillTotal:
        return TResult::Error(
            QStringLiteral("Read cycle %1 has no bill total: enter the bill's total to verify and print it.")
                .arg(cycleId),
            caption);
    case AnalysisResult::failed:
        return TResult::Error(run.result.text, caption);
    }
    in.stats = analysis.stats();
    in.totals = analysis.billTotals();
    in.billFormat = analysis.options().billFormat;
    in.peakCharge = bill.peakRate[0];
    in.offPeakCharge = bill.offPeakRate[0];
    in.versionText = Version::Text();
    in.today = QDate::currentDate();
    inputs = std::move(in);
    return TResult::Done();
}

TReportFiller::TReportFiller(TReportInputs inputs, ReportMarkup markup)
    : m_inputs(std::move(inputs)), m_markup(markup) {
    const TReadingStats& s = m_inputs.stats;
    const TBillTotals& t = m_inputs.totals;
    TConfig& config = m_inputs.config;
    // A band without kWh in the cycle is left out of the report.
    if (s.bandKwh[bandPeak] == 0)
        config.incPeak = false;
    if (s.bandKwh[bandShoulder] == 0)
        config.incShoulder = false;
    if (s.bandKwh[bandOffPeak] == 0)
        config.incOffPeak = false;
    if (s.bandKwh[bandControlledLoad] == 0)
        config.incControlledLoad = false;
    const auto rateOf = [&s](int band, bool included) {
        return included ? s.bandCost[size_t(band)] / s.bandKwh[size_t(band)] : 0.0;
    };
    const double offPeakRate = rateOf(bandOffPeak, config.incOffPeak);
    const double shoulderRate = rateOf(bandShoulder, config.incShoulder);
    const double controlledRate = rateOf(bandControlledLoad, config.incControlledLoad);

    const QString bill = m_inputs.billFormat;
    const QLocale c = QLocale::c();
    // The verdict of the bill check, its figure and its sentence as the Bill Verification page shows them.
    const TBillVerdict& verdict = t.verdict;
    const QString dollars = QStringLiteral("$") + bill;
    const QString rate = QStringLiteral("##0.0000");
    const auto kwh = [&s](int band) { return s.bandKwh[size_t(band)]; };
    const double solarIncome = s.solarKwh * s.solarRate;
    const double dailyCosts = s.baseDailyCost[bandPeak] + s.baseDailyCost[bandOffPeak] +
                              s.baseDailyCost[bandControlledLoad] + s.baseDailyCost[bandShoulder];
    const double baseCosts = s.baseTotalCost[bandPeak] + s.baseTotalCost[bandShoulder] +
                             s.baseTotalCost[bandOffPeak] + s.baseTotalCost[bandControlledLoad];

    const std::vector<QString> texts = {
        m_inputs.versionText,
        t.nmi,
        c.toString(m_inputs.today, QStringLiteral("dddd  MMM dd, yyyy")),
        c.toString(s.firstDate, QStringLiteral("dddd MMMM  dd, yyyy")) + QStringLiteral(" to ") +
            c.toString(s.lastDate, QStringLiteral("dddd MMMM dd, yyyy")),
        number(kwh(bandPeak), bill),
        number(s.bandCost[bandPeak], dollars),
        number(kwh(bandOffPeak), bill),
        number(kwh(bandOffPeak) * offPeakRate, dollars),
        number(m_inputs.peakCharge, rate),
        number(m_inputs.offPeakCharge, rate),
        number(controlledRate, rate),
        number(kwh(bandControlledLoad), bill),
        number(kwh(bandControlledLoad) * controlledRate, QStringLiteral("$####0.00")),
        number(t.meterCharges, bill),
        number(t.meterGst, bill),
        number(kwh(bandShoulder), bill),
        number(s.bandCost[bandShoulder], bill),
        number(kwh(bandOffPeak) + kwh(bandPeak) + kwh(bandControlledLoad) + kwh(bandShoulder), bill),
        number(s.bandCost[bandOffPeak] + s.bandCost[bandPeak] + s.bandCost[bandShoulder] +
                   s.bandCost[bandControlledLoad],
               bill),
        number(t.gst, bill),
        number(t.concessionKwh, bill),
        number(t.concession, bill),
        number(t.rebate, bill),
        number(t.otherDiscount, bill),
        number(t.otherDiscount + t.rebate + t.concession, bill),
        number(t.otherDiscount, bill),
        number(t.runningTotal + t.solarCredit, bill),
        verdict.figure(verdict.billEntered, c),
        verdict.figure(verdict.fromMeter, c),
        verdict.sentence(c),
        verdict.differenceText(c),
        number(s.sumOfMonthDaily[bandPeak], bill),
        number(s.baseDailyCost[bandPeak], bill),
        number(s.sumOfMonthDaily[bandOffPeak], bill),
        number(s.baseDailyCost[bandOffPeak], bill),
        number(s.sumOfMonthDaily[bandControlledLoad], bill),
        number(s.baseDailyCost[bandControlledLoad], bill),
        number(s.solarPerDay, bill),
        number(s.solarPerDayIncome, bill),
        number(s.sumOfMonthDailyAll, bill),
        number(dailyCosts, bill),
        number(kwh(bandPeak), bill),
        number(s.baseTotalCost[bandPeak], bill),
        number(kwh(bandOffPeak), bill),
        number(s.baseTotalCost[bandOffPeak], bill),
        number(kwh(bandControlledLoad), bill),
        number(s.baseTotalCost[bandControlledLoad], bill),
        number(s.solarPerMonth, bill),
        number(s.solarPerMonthIncome, bill),
        number(s.totalKwh, bill),
        number(baseCosts, bill),
        number(solarIncome, bill),
        number(s.solarKwh, bill),
        number(s.solarRate, bill),
        number(s.days, bill),
        number(s.months, QStringLiteral("#0.000")),
        number(shoulderRate, bill),
        number(s.sumOfMonthDaily[bandShoulder], bill),
        number(s.baseDailyCost[bandShoulder], bill),
        number(kwh(bandShoulder), bill),
        number(s.baseTotalCost[bandShoulder], bill),
    };
    const QStringList& tags = Tags();
    Q_ASSERT(size_t(tags.size()) == texts.size());
    for (qsizetype i = 0; i < tags.size(); ++i) {
        m_values.emplace_back(tags[i], texts[size_t(i)]);
        m_textsByTag[tags[i]] << texts[size_t(i)];
    }
}

const QStringList& TReportFiller::Tags() {
    return tagList();
}

QStringList TReportFiller::TagsIn(const QString& text) {
    QStringList found;
    for (const QString& tag : Tags())
        if (text.contains(tag) && !found.contains(tag))
            found << tag;
    return found;
}

QString TReportFiller::value(const QString& tag) const {
    for (const auto& entry : m_values)
        if (entry.first == tag)
            return entry.second;
    return QString();
}

QString TReportFiller::escaped(const QString& text) const {
    return m_markup == ReportMarkup::html ? text.toHtmlEscaped() : rtfEscaped(text);
}

QString TReportFiller::FillReportLine(const QString& line, QStringList* unfilled) const {
    // One pass over the template's line: a tag is looked for only in the template's own text, never
    // in a figure or a text from the database that has been put in. A tag is filled as often as the
    // table names it (once; "[discOther]" twice); a further occurrence stays as it is.
    QHash<QString, int> used;
    QString out;
    out.reserve(line.size());
    qsizetype at = 0;
    for (qsizetype open = line.indexOf(QLatin1Char('[')); open >= 0;
         open = line.indexOf(QLatin1Char('['), at)) {
        const qsizetype close = line.indexOf(QLatin1Char(']'), open);
        if (close < 0)
            break;
        out += QStringView(line).mid(at, open - at);
        const QString tag = line.mid(open, close - open + 1);
        const auto texts = m_textsByTag.constFind(tag);
        int& n = used[tag];
        if (texts != m_textsByTag.constEnd() && n < texts->size()) {
            out += escaped(texts->at(n++));
            at = close + 1;
            continue;
        }
        if (unfilled && texts != m_textsByTag.constEnd() && !unfilled->contains(tag))
            *unfilled << tag;
        out += QLatin1Char('[');
        at = open + 1;
    }
    out += QStringView(line).mid(at);
    return out;
}

TResult EnsureReportTemplate(const QString& printingFolder, const QString& templateName, QString& path) {
    path = QDir(printingFolder).filePath(templateName);
    if (QFileInfo::exists(path))
        return TResult::Done();
    QDir().mkpath(printingFolder);
    RegisterReportResources();
    QFile shipped(QStringLiteral(":/printing/") + templateName);
    QSaveFile copy(path);
    if (!shipped.open(QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly) ||
        copy.write(shipped.readAll()) < 0 || !copy.commit())
        return TResult::Error(
            QStringLiteral("The report template \"%1\" is missing and could not be made: %2")
                .arg(QDir::toNativeSeparators(path), copy.errorString()),
            caption);
    return TResult::Done();
}

TResult WriteReport(const TReportFiller& filler, const QString& templatePath, const QString& outputPath) {
    QFile source(templatePath);
    if (!source.exists())
        return TResult::Error(QStringLiteral("The report template \"%1\" does not exist.")
                                  .arg(QDir::toNativeSeparators(templatePath)),
                              caption);
    if (!source.open(QIODevice::ReadOnly))
        return TResult::Error(QStringLiteral("The report template \"%1\" cannot be read: %2")
                                  .arg(QDir::toNativeSeparators(templatePath), source.errorString()),
                              caption);
    // Rich text is 7-bit text; Latin-1 keeps every byte as it was.
    const QString text = QString::fromLatin1(source.readAll());
    QStringList lines = text.split(QLatin1Char('\n'));
    QStringList left;
    for (QString& line : lines)
        line = filler.FillReportLine(line, &left);
    const QString filled = lines.join(QLatin1Char('\n'));

    const QString folder = QFileInfo(outputPath).absolutePath();
    QDir().mkpath(folder);
    QSaveFile output(outputPath);
    if (!output.open(QIODevice::WriteOnly) || output.write(filled.toLatin1()) < 0 || !output.commit())
        return TResult::Error(
            QStringLiteral("The report \"%1\" could not be written: %2\r\nThe earlier report is "
                           "left as it was.")
                .arg(QDir::toNativeSeparators(outputPath), output.errorString()),
            caption);
    if (!left.isEmpty())
        return TResult::Warning(
            QStringLiteral("The report \"%1\" was written, but the template \"%2\" holds tags "
                           "that were not filled (a tag is filled once per line): %3")
                .arg(QDir::toNativeSeparators(outputPath), QDir::toNativeSeparators(templatePath),
                     left.join(QStringLiteral(", "))),
            caption);
    return TResult::Done();
}

QString ReportHtml(const TReportInputs& inputs, bool withSolar) {
    RegisterReportResources();
    QFile file(QStringLiteral(":/printing/report.html"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString html = QString::fromUtf8(file.readAll());
    if (!withSolar) {
        // The solar rows are between these marks.
        const QString begin = QStringLiteral("<!--solar-->"), end = QStringLiteral("<!--/solar-->");
        for (qsizetype from = html.indexOf(begin); from >= 0; from = html.indexOf(begin)) {
            const qsizetype to = html.indexOf(end, from);
            if (to < 0)
                break;
            html.remove(from, to + end.size() - from);
        }
    }
    const TReportFiller filler(inputs, ReportMarkup::html);
    QStringList lines = html.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = filler.FillReportLine(line);
    return lines.join(QLatin1Char('\n'));
}

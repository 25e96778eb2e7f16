#include "plans/PlanReader.h"

#include "plans/PlanJson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

using namespace PlanJson;

namespace {

// Plan documents are a few hundred kilobytes at most; anything far larger is not one.
constexpr qint64 kLargestDocument = 32 * 1024 * 1024;

const QStringList kDays = {
    QStringLiteral("MON"), QStringLiteral("TUE"), QStringLiteral("WED"), QStringLiteral("THU"),
    QStringLiteral("FRI"), QStringLiteral("SAT"), QStringLiteral("SUN"), QStringLiteral("PUBLIC_HOLIDAYS")};
const QStringList kUnits = {QStringLiteral("KWH"),   QStringLiteral("KVA"),  QStringLiteral("KVAR"),
                            QStringLiteral("KVARH"), QStringLiteral("KW"),   QStringLiteral("DAYS"),
                            QStringLiteral("METER"), QStringLiteral("MONTH")};
const QStringList kMeasurePeriods = {QStringLiteral("DAY"), QStringLiteral("MONTH"),
                                     QStringLiteral("TARIFF_PERIOD")};

unsigned daysOf(const QJsonObject& o, const QString& path, bool required) {
    const std::optional<QJsonArray> list = Array(o, path, QStringLiteral("days"), required);
    if (!list)
        return everyWeekday;
    const QString p = Join(path, QStringLiteral("days"));
    if (list->isEmpty())
        Fail(p, QStringLiteral("names no day"));
    unsigned days = 0;
    for (int i = 0; i < list->size(); ++i) {
        const QJsonValue v = list->at(i);
        if (!v.isString())
            Fail(At(p, i), QStringLiteral("is %1, not a text").arg(KindOf(v)));
        const int index = int(kDays.indexOf(v.toString()));
        if (index < 0)
            Fail(At(p, i), QStringLiteral("\"%1\" is not one of %2")
                               .arg(v.toString().left(40), kDays.join(QStringLiteral(", "))));
        days |= index == 7 ? publicHolidayBit : dayBit(index + 1);
    }
    return days;
}

// A window of a day. Its end time is its last minute ("20:59" ends at 21:00); "00:00" to "00:00",
// or no times at all, is the whole day.
TTimeWindow windowOf(const QJsonObject& o, const QString& path, bool daysRequired, bool timesRequired) {
    TTimeWindow w;
    w.path = path;
    w.days = daysOf(o, path, daysRequired);
    const std::optional<int> start = TimeOfDay(o, path, QStringLiteral("startTime"), false);
    const std::optional<int> end = TimeOfDay(o, path, QStringLiteral("endTime"), true);
    if (timesRequired && !start)
        Fail(Join(path, QStringLiteral("startTime")), QStringLiteral("is missing"));
    if (timesRequired && !end)
        Fail(Join(path, QStringLiteral("endTime")), QStringLiteral("is missing"));
    w.startMinute = start.value_or(0);
    if (!end || *end == 1440 || (w.startMinute == 0 && *end == 0))
        w.endMinute = 1440;
    else
        w.endMinute = *end + 1;
    return w;
}

// A step period: only needed when the rate has steps.
std::optional<TStepPeriod> stepPeriodOf(const QString& text) {
    if (text == QLatin1String("P1D"))
        return TStepPeriod::day;
    if (text == QLatin1String("P1M"))
        return TStepPeriod::month;
    if (text == QLatin1String("P1Y"))
        return TStepPeriod::year;
    return std::nullopt;
}

// The rates of a block (steps in order of usage volume) and its period.
void readRates(const QJsonObject& o, const QString& path, TRateBlock& block, bool ratesRequired) {
    block.path = path;
    const std::optional<QJsonArray> rates = Array(o, path, QStringLiteral("rates"), ratesRequired);
    const QString p = Join(path, QStringLiteral("rates"));
    if (rates && rates->isEmpty() && ratesRequired)
        Fail(p, QStringLiteral("holds no rate"));
    for (int i = 0; rates && i < rates->size(); ++i) {
        const QJsonObject r = ObjectAt(*rates, p, i);
        TRateStep step;
        step.unitPrice = *Amount(r, At(p, i), QStringLiteral("unitPrice"), true);
        step.volume = Number(r, At(p, i), QStringLiteral("volume"));
        if (step.volume && *step.volume <= 0)
            step.volume.reset(); // a zero volume sets no limit
        const QString unit =
            Choice(r, At(p, i), QStringLiteral("measureUnit"), kUnits, false, QStringLiteral("KWH"));
        if (unit != QLatin1String("KWH") && block.unit.isEmpty())
            block.unit = unit;
        block.steps.push_back(step);
    }
    const std::optional<QString> period = Text(o, path, QStringLiteral("period"), false);
    const std::optional<TStepPeriod> counted = period ? stepPeriodOf(*period) : TStepPeriod::year;
    if (counted)
        block.period = *counted;
    else if (block.stepped())
        Fail(Join(path, QStringLiteral("period")),
             QStringLiteral("\"%1\" is not a period steps can be counted in (P1D, P1M or P1Y)").arg(*period));
}

TRateBlock singleRateOf(const QJsonObject& o, const QString& path) {
    TRateBlock b;
    b.name = Text(o, path, QStringLiteral("displayName"), false).value_or(QStringLiteral("Single rate"));
    b.type = QStringLiteral("SINGLE_RATE");
    readRates(o, path, b, true);
    return b;
}

std::vector<TRateBlock> timeOfUseRatesOf(const QJsonArray& list, const QString& path,
                                         const QStringList& types, bool daysRequired, bool timesRequired) {
    std::vector<TRateBlock> blocks;
    if (list.isEmpty())
        Fail(path, QStringLiteral("holds no rate"));
    for (int i = 0; i < list.size(); ++i) {
        const QString p = At(path, i);
        const QJsonObject o = ObjectAt(list, path, i);
        TRateBlock b;
        b.type = Choice(o, p, QStringLiteral("type"), types, true);
        b.name = Text(o, p, QStringLiteral("displayName"), false).value_or(b.type);
        readRates(o, p, b, true);
        const QJsonArray windows = *Array(o, p, QStringLiteral("timeOfUse"), true);
        const QString wp = Join(p, QStringLiteral("timeOfUse"));
        if (windows.isEmpty())
            Fail(wp, QStringLiteral("holds no time window"));
        for (int k = 0; k < windows.size(); ++k)
            b.windows.push_back(windowOf(ObjectAt(windows, wp, k), At(wp, k), daysRequired, timesRequired));
        blocks.push_back(std::move(b));
    }
    return blocks;
}

TDemandCharge demandChargeOf(const QJsonObject& o, const QString& path) {
    TDemandCharge d;
    d.path = path;
    d.name = Text(o, path, QStringLiteral("displayName"), false).value_or(QStringLiteral("Demand"));
    d.amount = *Amount(o, path, QStringLiteral("amount"), true);
    d.window = windowOf(o, path, false, true);
    d.minDemand = Amount(o, path, QStringLiteral("minDemand"), false).value_or(0.0);
    d.maxDemand = Amount(o, path, QStringLiteral("maxDemand"), false);
    const auto period = [&](const QString& key) {
        const QString t = Choice(o, path, key, kMeasurePeriods, true);
        return t == QLatin1String("DAY")     ? TMeasurePeriod::day
               : t == QLatin1String("MONTH") ? TMeasurePeriod::month
                                             : TMeasurePeriod::tariffPeriod;
    };
    d.measurementPeriod = period(QStringLiteral("measurementPeriod"));
    d.chargePeriod = period(QStringLiteral("chargePeriod"));
    const QString unit = Choice(o, path, QStringLiteral("measureUnit"), kUnits, false, QStringLiteral("KW"));
    if (unit != QLatin1String("KW") && unit != QLatin1String("KWH"))
        d.unit = unit; // absent means KWH in the format, which for a demand charge is the kW
    return d;
}

std::optional<bool> timeZoneOf(const QJsonObject& o, const QString& path) {
    const QString zone =
        Choice(o, path, QStringLiteral("timeZone"), {QStringLiteral("LOCAL"), QStringLiteral("AEST")}, false);
    if (zone.isEmpty())
        return std::nullopt;
    return zone == QLatin1String("LOCAL");
}

TTariffPeriod tariffPeriodOf(const QJsonObject& o, const QString& path, int index) {
    TTariffPeriod t;
    t.path = path;
    t.name = Text(o, path, QStringLiteral("displayName"), false)
                 .value_or(QStringLiteral("Tariff period %1").arg(index + 1));
    MonthDay(o, path, QStringLiteral("startDate"), t.startMonth, t.startDay);
    MonthDay(o, path, QStringLiteral("endDate"), t.endMonth, t.endDay);
    t.chargeType = Choice(o, path, QStringLiteral("type"),
                          {QStringLiteral("ENVIRONMENTAL"), QStringLiteral("REGULATED"),
                           QStringLiteral("NETWORK"), QStringLiteral("METERING"),
                           QStringLiteral("RETAIL_SERVICE"), QStringLiteral("RCTI"), QStringLiteral("OTHER")},
                          false, QStringLiteral("OTHER"));
    t.localTime = timeZoneOf(o, path);

    const QString supplyType = Choice(o, path, QStringLiteral("dailySupplyChargeType"),
                                      {QStringLiteral("SINGLE"), QStringLiteral("BAND")}, false);
    t.dailySupply = Amount(o, path, QStringLiteral("dailySupplyCharge"), false).value_or(0.0);
    const std::optional<QJsonArray> bands =
        Array(o, path, QStringLiteral("bandedDailySupplyCharges"), supplyType == QLatin1String("BAND"));
    const QString bp = Join(path, QStringLiteral("bandedDailySupplyCharges"));
    for (int i = 0; bands && supplyType != QLatin1String("SINGLE") && i < bands->size(); ++i) {
        const QJsonObject b = ObjectAt(*bands, bp, i);
        const QString unit =
            Choice(b, At(bp, i), QStringLiteral("measureUnit"), kUnits, false, QStringLiteral("DAYS"));
        if (unit != QLatin1String("DAYS"))
            Fail(Join(At(bp, i), QStringLiteral("measureUnit")),
                 QStringLiteral("\"%1\": a daily supply charge is counted in DAYS").arg(unit));
        TRateStep step;
        step.unitPrice = *Amount(b, At(bp, i), QStringLiteral("unitPrice"), true);
        step.volume = Number(b, At(bp, i), QStringLiteral("volume"));
        t.supplyBands.push_back(step);
    }

    const QString kind = Choice(
        o, path, QStringLiteral("rateBlockUType"),
        {QStringLiteral("singleRate"), QStringLiteral("timeOfUseRates"), QStringLiteral("demandCharges")},
        true);
    if (kind == QLatin1String("singleRate")) {
        t.blocks.push_back(
            singleRateOf(*Object(o, path, kind, true), Join(path, QStringLiteral("singleRate"))));
        t.hasUsageRates = true;
    } else if (kind == QLatin1String("timeOfUseRates")) {
        t.blocks =
            timeOfUseRatesOf(*Array(o, path, kind, true), Join(path, kind),
                             {QStringLiteral("PEAK"), QStringLiteral("OFF_PEAK"), QStringLiteral("SHOULDER"),
                              QStringLiteral("SHOULDER1"), QStringLiteral("SHOULDER2")},
                             true, true);
        t.hasUsageRates = true;
    }
    const std::optional<QJsonArray> demand =
        Array(o, path, QStringLiteral("demandCharges"), kind == QLatin1String("demandCharges"));
    const QString dp = Join(path, QStringLiteral("demandCharges"));
    for (int i = 0; demand && i < demand->size(); ++i)
        t.demand.push_back(demandChargeOf(ObjectAt(*demand, dp, i), At(dp, i)));
    return t;
}

TControlledLoad controlledLoadOf(const QJsonObject& o, const QString& path) {
    TControlledLoad c;
    c.path = path;
    c.name = Text(o, path, QStringLiteral("displayName"), false).value_or(QStringLiteral("Controlled load"));
    c.startDate = Date(o, path, QStringLiteral("startDate"));
    c.endDate = Date(o, path, QStringLiteral("endDate"));
    const QString kind = Choice(o, path, QStringLiteral("rateBlockUType"),
                                {QStringLiteral("singleRate"), QStringLiteral("timeOfUseRates")}, true);
    if (kind == QLatin1String("singleRate")) {
        const QString p = Join(path, kind);
        const QJsonObject single = *Object(o, path, kind, true);
        c.blocks.push_back(singleRateOf(single, p));
        c.dailySupply = Amount(single, p, QStringLiteral("dailySupplyCharge"), false).value_or(0.0);
    } else {
        const QString p = Join(path, kind);
        const QJsonArray list = *Array(o, path, kind, true);
        c.blocks = timeOfUseRatesOf(list, p,
                                    {QStringLiteral("PEAK"), QStringLiteral("OFF_PEAK"),
                                     QStringLiteral("SHOULDER"), QStringLiteral("SOLAR_SPONGE")},
                                    false, false);
        // Each time-of-use rate may repeat the tier's supply charge: the tier pays it once.
        for (int i = 0; i < list.size() && c.dailySupply == 0; ++i)
            c.dailySupply = Amount(ObjectAt(list, p, i), At(p, i), QStringLiteral("dailySupplyCharge"), false)
                                .value_or(0.0);
    }
    return c;
}

TFeedInTariff feedInOf(const QJsonObject& o, const QString& path) {
    TFeedInTariff f;
    f.path = path;
    f.name = Text(o, path, QStringLiteral("displayName"), false).value_or(QStringLiteral("Feed-in tariff"));
    f.scheme = Choice(o, path, QStringLiteral("scheme"),
                      {QStringLiteral("PREMIUM"), QStringLiteral("CURRENT"), QStringLiteral("VARIABLE"),
                       QStringLiteral("OTHER")},
                      false, QStringLiteral("OTHER"));
    f.payerType =
        Choice(o, path, QStringLiteral("payerType"),
               {QStringLiteral("RETAILER"), QStringLiteral("GOVERNMENT")}, false, QStringLiteral("RETAILER"));
    f.startDate = Date(o, path, QStringLiteral("startDate"));
    f.endDate = Date(o, path, QStringLiteral("endDate"));
    const QString kind = Choice(o, path, QStringLiteral("tariffUType"),
                                {QStringLiteral("singleTariff"), QStringLiteral("timeVaryingTariffs")}, true);
    const QString p = Join(path, kind);
    if (kind == QLatin1String("singleTariff")) {
        TRateBlock b;
        b.name = f.name;
        b.type = QStringLiteral("SINGLE_RATE");
        readRates(*Object(o, path, kind, true), p, b, true);
        f.blocks.push_back(std::move(b));
        return f;
    }
    f.timeVarying = true;
    const QJsonArray list = *Array(o, path, kind, true);
    for (int i = 0; i < list.size(); ++i) {
        const QJsonObject t = ObjectAt(list, p, i);
        TRateBlock b;
        b.type = Choice(t, At(p, i), QStringLiteral("type"),
                        {QStringLiteral("PEAK"), QStringLiteral("OFF_PEAK"), QStringLiteral("SHOULDER")},
                        false, QStringLiteral("ALL_PERIODS"));
        b.name = Text(t, At(p, i), QStringLiteral("displayName"), false).value_or(b.type);
        readRates(t, At(p, i), b, false);
        const QJsonArray variations = *Array(t, At(p, i), QStringLiteral("timeVariations"), true);
        const QString vp = Join(At(p, i), QStringLiteral("timeVariations"));
        for (int k = 0; k < variations.size(); ++k)
            b.windows.push_back(windowOf(ObjectAt(variations, vp, k), At(vp, k), true, false));
        f.blocks.push_back(std::move(b));
    }
    return f;
}

TDiscount discountOf(const QJsonObject& o, const QString& path) {
    TDiscount d;
    d.path = path;
    d.name = *Text(o, path, QStringLiteral("displayName"), true);
    d.type =
        Choice(o, path, QStringLiteral("type"),
               {QStringLiteral("CONDITIONAL"), QStringLiteral("GUARANTEED"), QStringLiteral("OTHER")}, true);
    d.category = Choice(o, path, QStringLiteral("category"),
                        {QStringLiteral("PAY_ON_TIME"), QStringLiteral("DIRECT_DEBIT"),
                         QStringLiteral("GUARANTEED_DISCOUNT"), QStringLiteral("OTHER")},
                        false);
    d.endDate = Date(o, path, QStringLiteral("endDate"));
    d.method = Choice(o, path, QStringLiteral("methodUType"),
                      {QStringLiteral("percentOfBill"), QStringLiteral("percentOfUse"),
                       QStringLiteral("fixedAmount"), QStringLiteral("percentOverThreshold")},
                      true);
    const QJsonObject how = *Object(o, path, d.method, true);
    const QString p = Join(path, d.method);
    if (d.method == QLatin1String("fixedAmount")) {
        d.amount = *Amount(how, p, QStringLiteral("amount"), true);
    } else {
        d.rate = *Amount(how, p, QStringLiteral("rate"), true);
        if (d.rate < 0 || d.rate > 1)
            Fail(Join(p, QStringLiteral("rate")),
                 QStringLiteral("%1 is not a rate: rates are fractions (0.05 is 5 %)").arg(d.rate));
        if (d.method == QLatin1String("percentOverThreshold"))
            d.amount = *Amount(how, p, QStringLiteral("usageAmount"), true);
    }
    return d;
}

TFee feeOf(const QJsonObject& o, const QString& path) {
    TFee f;
    f.path = path;
    f.type = Choice(o, path, QStringLiteral("type"),
                    {QStringLiteral("EXIT"), QStringLiteral("ESTABLISHMENT"), QStringLiteral("LATE_PAYMENT"),
                     QStringLiteral("DISCONNECTION"), QStringLiteral("DISCONNECT_MOVE_OUT"),
                     QStringLiteral("DISCONNECT_NON_PAY"), QStringLiteral("RECONNECTION"),
                     QStringLiteral("CONNECTION"), QStringLiteral("PAYMENT_PROCESSING"),
                     QStringLiteral("CC_PROCESSING"), QStringLiteral("CHEQUE_DISHONOUR"),
                     QStringLiteral("DD_DISHONOUR"), QStringLiteral("MEMBERSHIP"),
                     QStringLiteral("CONTRIBUTION"), QStringLiteral("PAPER_BILL"), QStringLiteral("OTHER")},
                    true);
    f.term = Choice(o, path, QStringLiteral("term"),
                    {QStringLiteral("FIXED"), QStringLiteral("1_YEAR"), QStringLiteral("2_YEAR"),
                     QStringLiteral("3_YEAR"), QStringLiteral("4_YEAR"), QStringLiteral("5_YEAR"),
                     QStringLiteral("PERCENT_OF_BILL"), QStringLiteral("ANNUAL"), QStringLiteral("DAILY"),
                     QStringLiteral("WEEKLY"), QStringLiteral("MONTHLY"), QStringLiteral("BIANNUAL"),
                     QStringLiteral("VARIABLE")},
                    true);
    f.amount = Amount(o, path, QStringLiteral("amount"), false);
    f.rate = Amount(o, path, QStringLiteral("rate"), false);
    f.description = Text(o, path, QStringLiteral("description"), false).value_or(QString());
    return f;
}

// A billing frequency in months (P1M, P2M, P3M, P1Y; weeks and days counted as parts of months).
std::optional<double> monthsOf(const QString& duration) {
    static const QRegularExpression re(QStringLiteral("^P(\\d+)([DWMY])$"));
    const QRegularExpressionMatch m = re.match(duration);
    if (!m.hasMatch() || m.captured(1).toInt() <= 0)
        return std::nullopt;
    const double n = m.captured(1).toDouble();
    switch (m.captured(2).at(0).unicode()) {
    case 'D':
        return n * 12.0 / 365.25;
    case 'W':
        return n * 7.0 * 12.0 / 365.25;
    case 'M':
        return n;
    default:
        return n * 12.0;
    }
}

template <typename T, typename F>
void readList(const QJsonObject& o, const QString& path, const QString& key, std::vector<T>& out, F read) {
    const std::optional<QJsonArray> list = Array(o, path, key, false);
    const QString p = Join(path, key);
    for (int i = 0; list && i < list->size(); ++i)
        out.push_back(read(ObjectAt(*list, p, i), At(p, i)));
}

TPlanNote noteOf(const QJsonObject& o, const QString& path, const QString& nameKey, const QString& textKey) {
    TPlanNote n;
    n.path = path;
    n.name = Text(o, path, nameKey, false).value_or(QString());
    n.text = Text(o, path, textKey, false).value_or(QString());
    return n;
}

void readContract(const QJsonObject& c, const QString& path, TPlan& plan) {
    plan.pricingModel =
        Choice(c, path, QStringLiteral("pricingModel"),
               {QStringLiteral("SINGLE_RATE"), QStringLiteral("SINGLE_RATE_CONT_LOAD"),
                QStringLiteral("TIME_OF_USE"), QStringLiteral("TIME_OF_USE_CONT_LOAD"),
                QStringLiteral("FLEXIBLE"), QStringLiteral("FLEXIBLE_CONT_LOAD"), QStringLiteral("QUOTA")},
               true);
    plan.localTime = timeZoneOf(c, path).value_or(false);
    if (const std::optional<QJsonArray> freq = Array(c, path, QStringLiteral("billFrequency"), false)) {
        for (int i = 0; i < freq->size() && !plan.billMonthsGiven; ++i)
            if (const std::optional<double> months = monthsOf(freq->at(i).toString())) {
                plan.billMonths = int(*months + 0.5) > 0 ? int(*months + 0.5) : 1;
                plan.billMonthsGiven = true;
            }
    }
    const QJsonArray periods = *Array(c, path, QStringLiteral("tariffPeriod"), true);
    const QString tp = Join(path, QStringLiteral("tariffPeriod"));
    if (periods.isEmpty())
        Fail(tp, QStringLiteral("holds no tariff period"));
    for (int i = 0; i < periods.size(); ++i)
        plan.tariffPeriods.push_back(tariffPeriodOf(ObjectAt(periods, tp, i), At(tp, i), i));

    readList(c, path, QStringLiteral("controlledLoad"), plan.controlledLoads, controlledLoadOf);
    readList(c, path, QStringLiteral("solarFeedInTariff"), plan.feedIns, feedInOf);
    readList(c, path, QStringLiteral("discounts"), plan.discounts, discountOf);
    readList(c, path, QStringLiteral("fees"), plan.fees, feeOf);
    readList(c, path, QStringLiteral("greenPowerCharges"), plan.greenPower,
             [](const QJsonObject& o, const QString& p) {
                 return noteOf(o, p, QStringLiteral("displayName"), QStringLiteral("description"));
             });
    readList(c, path, QStringLiteral("incentives"), plan.incentives,
             [](const QJsonObject& o, const QString& p) {
                 return noteOf(o, p, QStringLiteral("displayName"), QStringLiteral("description"));
             });
}

TPlan planOf(const QJsonObject& o, const QString& path, const QString& file) {
    TPlan plan;
    plan.file = file;
    plan.planId = *Text(o, path, QStringLiteral("planId"), true);
    plan.displayName = Text(o, path, QStringLiteral("displayName"), false).value_or(QString());
    plan.brand = Text(o, path, QStringLiteral("brand"), false).value_or(QString());
    plan.brandName = Text(o, path, QStringLiteral("brandName"), false).value_or(QString());
    plan.fuelType =
        Choice(o, path, QStringLiteral("fuelType"),
               {QStringLiteral("ELECTRICITY"), QStringLiteral("GAS"), QStringLiteral("DUAL")}, false);
    plan.customerType = Text(o, path, QStringLiteral("customerType"), false).value_or(QString());
    plan.effectiveFrom = Text(o, path, QStringLiteral("effectiveFrom"), false).value_or(QString());
    plan.effectiveTo = Text(o, path, QStringLiteral("effectiveTo"), false).value_or(QString());
    if (const std::optional<QJsonObject> geo = Object(o, path, QStringLiteral("geography"), false)) {
        const QString gp = Join(path, QStringLiteral("geography"));
        if (const std::optional<QJsonArray> d = Array(*geo, gp, QStringLiteral("distributors"), false))
            for (int i = 0; i < d->size(); ++i)
                plan.distributors << d->at(i).toString();
    }
    readList(o, path, QStringLiteral("meteringCharges"), plan.meteringCharges,
             [](const QJsonObject& m, const QString& p) {
                 return noteOf(m, p, QStringLiteral("displayName"), QStringLiteral("minimumValue"));
             });

    const QString cp = Join(path, QStringLiteral("electricityContract"));
    const std::optional<QJsonObject> contract = Object(o, path, QStringLiteral("electricityContract"), false);
    if (!contract)
        Fail(cp, plan.fuelType == QLatin1String("GAS")
                     ? QStringLiteral("is missing: this is a gas plan, it has no electricity prices")
                     : QStringLiteral("is missing: the plan has no electricity prices"));
    readContract(*contract, cp, plan);
    return plan;
}

TPlanRead refused(const QString& file, const QString& text) {
    TPlanRead r;
    r.result = TResult::Refused(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file), text),
                                PlanDocumentCaption());
    return r;
}

} // namespace

QString PlanDocumentCaption() {
    return QStringLiteral("Plan document");
}

TPlanRead ReadPlanJson(const QByteArray& json, const QString& file) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return refused(file,
                       QStringLiteral("not a plan document: the JSON is unreadable at character %1 (%2)")
                           .arg(error.offset)
                           .arg(error.errorString()));
    if (!doc.isObject())
        return refused(file, QStringLiteral("not a plan document: it holds %1, not an object")
                                 .arg(doc.isArray() ? QStringLiteral("a list") : QStringLiteral("nothing")));
    QJsonObject root = doc.object();
    QString path;
    if (root.value(QStringLiteral("data")).isObject()) {
        root = root.value(QStringLiteral("data")).toObject();
        path = QStringLiteral("data");
    }
    if (!root.contains(QStringLiteral("planId")) && !root.contains(QStringLiteral("electricityContract")))
        return refused(file,
                       QStringLiteral("not a plan document: it has no planId and no electricityContract"));
    try {
        TPlanRead r;
        r.plan = planOf(root, path, file);
        return r;
    } catch (const TPlanFieldError& e) {
        return refused(file, QStringLiteral("%1: %2").arg(e.path, e.what));
    }
}

TPlanRead ReadPlanFile(const QString& file) {
    QFile f(file);
    const QFileInfo info(file);
    if (!info.isFile())
        return refused(file, QStringLiteral("no such file"));
    if (info.size() > kLargestDocument)
        return refused(file, QStringLiteral("not a plan document: %1 MB is far larger than a plan document")
                                 .arg(info.size() / (1024 * 1024)));
    if (!f.open(QIODevice::ReadOnly))
        return refused(file, QStringLiteral("cannot be read: %1").arg(f.errorString()));
    return ReadPlanJson(f.read(kLargestDocument), file);
}

TPlanSet ReadPlanSet(const QStringList& filesOrFolders) {
    TPlanSet set;
    const auto add = [&set](const QString& file) {
        TPlanRead r = ReadPlanFile(file);
        if (r.result.failed())
            set.refused.push_back(r.result);
        else
            set.plans.push_back(std::move(r.plan));
    };
    for (const QString& name : filesOrFolders) {
        const QFileInfo info(name);
        if (info.isDir()) {
            const QDir dir(name);
            const QStringList files =
                dir.entryList({QStringLiteral("*.json"), QStringLiteral("*.JSON")}, QDir::Files, QDir::Name);
            if (files.isEmpty())
                set.refused.push_back(
                    TResult::Refused(QStringLiteral("%1: the folder holds no plan document (*.json)")
                                         .arg(QDir::toNativeSeparators(name)),
                                     PlanDocumentCaption()));
            for (const QString& f : files)
                add(dir.filePath(f));
        } else {
            add(name);
        }
    }
    return set;
}

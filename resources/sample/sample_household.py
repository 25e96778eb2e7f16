#!/usr/bin/env python3
"""The household of the sample database, and the steps of make_sample.sh that are not ohmix-cli.

  sample_household.py inputs DIR           the distributor's NEM12 file of each bill, the weather
                                           bureau's monthly files and DIR/plan.tsv: a line a bill
                                           (NEM12 file, cycle from, cycle to), then a line a weather
                                           file ("weather", file), separated by tabs
  sample_household.py convert-options      the tariff times as ohmix-cli convert options
  sample_household.py create DB SCHEMADIR  a new database with every schema version of SCHEMADIR
  sample_household.py finish DB            the meter's settings, its retailer and network, and the
                                           details of every bill, as the user enters them
  sample_household.py dump DB OUT          the rows of the database as INSERT statements

Everything is made from a fixed seed, so the same program gives the same files byte for byte.
Only the standard library is used.
"""

import datetime as dt
import itertools
import math
import os
import random
import re
import sqlite3
import sys
from decimal import ROUND_HALF_UP, Decimal

SEED = 20230101

# --- the household -------------------------------------------------------------------------------

NMI = "4103005617"
METER_SERIAL = "SMP104173"
ADDRESS = "1 Sample Street, Sampletown NSW 2000"
RETAILER = "Sample Energy Retail"
NETWORK = "Sample Network"
TARIFF_CODE = "TOU1"

# Boundaries in half-hours after midnight; interval n (1 to 48) is in a period when start < n <= end.
# Weekdays: shoulder 7:00 am to 2:00 pm, peak 2:00 pm to 8:00 pm, off peak the rest; weekends off peak.
SHOULDER = (14, 28)
PEAK = (28, 40)
OFF_PEAK = (40, 14)
PEAK_TEXTS = ("2:00 pm", "8:00 pm")  # as the meter details window lists them

# Rates in dollars, GST exclusive: per kWh, the meter (supply) charge per day, solar feed-in per kWh.
RATES_FIRST_HALF = {"peak": "0.3000", "shoulder": "0.2000", "offPeak": "0.1500", "controlled": "0.1400",
                    "meter": "1.1000", "solar": "0.0500"}
RATES_FROM_JULY = {"peak": "0.3250", "shoulder": "0.2150", "offPeak": "0.1600", "controlled": "0.1500",
                   "meter": "1.1800", "solar": "0.0500"}


class Bill:
    def __init__(self, date_from, date_to, doc_ref, rates, other_discount="0", meter_days_extra=0,
                 overcharge="0", opening_balance="0"):
        self.date_from = date_from
        self.date_to = date_to
        self.doc_ref = doc_ref
        self.rates = rates
        self.other_discount = Decimal(other_discount)  # dollars, before GST
        self.meter_days_extra = meter_days_extra  # days of meter charge billed beyond the cycle
        self.overcharge = Decimal(overcharge)  # what that adds to the bill, GST included (checked)
        self.opening_balance = Decimal(opening_balance)  # carried in from the last bill; a credit below 0


# Four quarterly bills, each net of its solar feed-in credit as a real bill is. The second carries a
# loyalty credit; the third charges the meter for three days more than the cycle has, so that the
# verification finds it over-charged by $3.90 (3 x $1.18 and the GST on it); the fourth carries in a
# credit of $25.40 from the last bill and is right.
BILLS = [
    Bill(dt.date(2023, 1, 1), dt.date(2023, 3, 31), "SE-230405-1187", RATES_FIRST_HALF),
    Bill(dt.date(2023, 4, 1), dt.date(2023, 6, 30), "SE-230704-2291", RATES_FIRST_HALF, other_discount="15.00"),
    Bill(dt.date(2023, 7, 1), dt.date(2023, 9, 30), "SE-231004-3350", RATES_FROM_JULY, meter_days_extra=3,
         overcharge="3.90"),
    Bill(dt.date(2023, 10, 1), dt.date(2023, 12, 31), "SE-240104-4412", RATES_FROM_JULY, opening_balance="-25.40"),
]

PV_KW = 6.6          # panels
INVERTER_KW = 5.0
SOLAR_NOON = 11.92   # hours, market time (AEST all year)

# --- generated weather -----------------------------------------------------------------------------

COMPASS = ["N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE", "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"]
MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
          "November", "December"]


def normal(rng, sigma=1.0):
    # Box-Muller from rng.random() alone, so the stream does not depend on the library's algorithms.
    u1 = max(rng.random(), 1e-12)
    u2 = rng.random()
    return sigma * math.sqrt(-2.0 * math.log(u1)) * math.cos(2.0 * math.pi * u2)


def season(day):
    # 1 in mid January (summer), -1 in mid July (winter).
    return math.cos(2.0 * math.pi * (day.timetuple().tm_yday - 15) / 365.0)


def day_length(day):
    return 12.15 + 2.25 * season(day)


class Weather:
    """One day of a coastal city like Sydney."""

    def __init__(self, day, min_c, max_c, rain, cloud, rng):
        s = season(day)
        self.day = day
        self.min_c = min_c
        self.max_c = max_c
        self.rain = rain
        self.cloud = cloud
        self.evaporation = round(max(0.4, (2.2 + 4.0 * (s + 1) / 2) * (1.0 - 0.6 * cloud) + normal(rng, 0.4)), 1)
        self.sunshine = round(max(0.0, min(day_length(day) - 0.5, day_length(day) * (0.95 - 0.9 * cloud)
                                           + normal(rng, 0.5))), 1)
        westerly = 0.5 - 0.4 * s  # westerlies in winter, sea breezes in summer
        self.gust_dir = self._direction(rng, westerly)
        self.gust_speed = int(max(17, 30 + 12 * rng.random() + (15 if rain > 5 else 0) + normal(rng, 6)))
        self.gust_time = "%02d:%02d" % (int(10 + 8 * rng.random()), int(60 * rng.random()))
        self.temp9 = round(min_c + (max_c - min_c) * (0.45 + 0.1 * rng.random()), 1)
        self.hum9 = int(max(20, min(100, 62 + 25 * cloud - 8 * s + normal(rng, 8))))
        self.cloud9 = int(round(min(8, max(0, 8 * cloud + normal(rng, 1.2)))))
        self.dir9 = self._direction(rng, westerly + 0.2)
        speed9 = int(max(0, 9 + 8 * rng.random() + normal(rng, 5)))
        self.calm9 = speed9 < 3
        self.speed9 = speed9
        self.press9 = round(1015.5 + 4.0 * (1 - s) / 2 - 6.0 * cloud + normal(rng, 4.0), 1)
        self.temp3 = round(max_c - 0.4 - 1.2 * rng.random(), 1)
        self.hum3 = int(max(12, min(100, self.hum9 - 12 - 10 * (1 - cloud) + normal(rng, 6))))
        self.cloud3 = int(round(min(8, max(0, 8 * cloud + normal(rng, 1.2)))))
        self.dir3 = self._direction(rng, westerly - 0.2)
        self.speed3 = int(max(4, 17 + 8 * rng.random() + normal(rng, 5)))
        self.press3 = round(self.press9 - 1.5 - 1.5 * rng.random(), 1)

    @staticmethod
    def _direction(rng, westerly):
        if rng.random() < westerly:
            return COMPASS[10 + int(rng.random() * 5)]  # SW to NW
        return COMPASS[2 + int(rng.random() * 7)]  # NE to SSW

    def line(self):
        # The bureau's day line: an empty first field, the date without leading zeros, then 20 values.
        rain = "0" if self.rain == 0 else "%.1f" % self.rain
        dir9, speed9 = (" ", "Calm") if self.calm9 else (self.dir9, str(self.speed9))
        return ",".join(["", "%d-%d-%d" % (self.day.year, self.day.month, self.day.day),
                         "%.1f" % self.min_c, "%.1f" % self.max_c, rain, "%.1f" % self.evaporation,
                         "%.1f" % self.sunshine, self.gust_dir, str(self.gust_speed), self.gust_time,
                         "%.1f" % self.temp9, str(self.hum9), str(self.cloud9), dir9, speed9, "%.1f" % self.press9,
                         "%.1f" % self.temp3, str(self.hum3), str(self.cloud3), self.dir3, str(self.speed3),
                         "%.1f" % self.press3])


def make_weather(days, rng):
    weather = {}
    anomaly = 0.0
    raining = False
    for day in days:
        s = season(day)
        anomaly = 0.65 * anomaly + normal(rng, 2.0)
        heat = 0.0
        if s > 0.3 and rng.random() < 0.06:
            heat = 6.0 + 6.0 * rng.random()  # a hot northwesterly day
        raining = rng.random() < (0.5 if raining else 0.27)
        if raining:
            rain = round(0.2 * int((0.2 + -math.log(max(rng.random(), 1e-9)) * 7.0) / 0.2), 1)
            cloud = 0.6 + 0.4 * rng.random()
        else:
            rain = 0.0
            cloud = 0.55 * rng.random() ** 1.5
        max_c = 23.0 + 4.3 * s + anomaly + heat - 3.0 * cloud
        min_c = 13.6 + 5.4 * s + 0.6 * anomaly + 1.5 * cloud + 0.3 * heat
        min_c = min(min_c, max_c - 2.5)
        weather[day] = Weather(day, round(min_c, 1), round(max_c, 1), rain, cloud, rng)
    return weather


def write_weather_files(folder, weather, year):
    names = []
    for month in range(1, 13):
        days = [w for d, w in sorted(weather.items()) if d.year == year and d.month == month]
        name = "IDCJDW2124.%d%02d.csv" % (year, month)
        title = "Daily Weather Observations for Sydney, New South Wales for %s %d" % (MONTHS[month - 1], year)
        header = [
            '"%s",,,,,,,,,,,,,,,,,,,,,' % title,
            "Prepared at 03:00 UTC on Monday 1 January 2024   IDCJDW2124.%d%02d,,,,,,,,,,,,,,,,,,,,," % (year, month),
            '"Generated sample data in the weather bureau\'s layout, not observations.",,,,,,,,,,,,,,,,,,,,,',
            "Sample data for the Ohmix sample database,,,,,,,,,,,,,,,,,,,,,",
            ",,,,,,,,,,,,,,,,,,,,,",
            ",Date,Minimum temperature (\u00b0C),Maximum temperature (\u00b0C),Rainfall (mm),Evaporation (mm),"
            "Sunshine (hours),Direction of maximum wind gust ,Speed of maximum wind gust (km/h),"
            "Time of maximum wind gust,9am Temperature (\u00b0C),9am relative humidity (%),"
            "9am cloud amount (oktas),9am wind direction,9am wind speed (km/h),9am MSL pressure (hPa),"
            "3pm Temperature (\u00b0C),3pm relative humidity (%),3pm cloud amount (oktas),3pm wind direction,"
            "3pm wind speed (km/h),3pm MSL pressure (hPa)",
        ]
        # The bureau's own files come in Latin-1 with CR LF line ends.
        with open(os.path.join(folder, name), "wb") as f:
            f.write("\r\n".join(header + [w.line() for w in days]).encode("latin-1") + b"\r\n")
        names.append(name)
    return names


# --- generated meter data --------------------------------------------------------------------------

def solar_kwh(day, n, weather, rng):
    """Energy of the panels in half-hour n of the day (kWh)."""
    s = season(day)
    length = day_length(day)
    sunrise = SOLAR_NOON - length / 2.0
    middle = (n - 0.5) * 0.5
    x = (middle - sunrise) / length
    if x <= 0.0 or x >= 1.0:
        return 0.0
    clear = PV_KW * (0.60 + 0.10 * s) * math.sin(math.pi * x) ** 1.3
    passing_cloud = 1.0 - weather.cloud * (0.55 + 0.45 * rng.random())
    return min(INVERTER_KW, clear * passing_cloud) * 0.5


def house_kw(day, n, weather, plan):
    """Average power the house draws in half-hour n (kW), before the panels."""
    hour = (n - 0.5) * 0.5
    weekend = day.weekday() >= 5
    s = season(day)
    kw = 0.27 + plan["base"]
    if weekend:
        if 7.5 <= hour < 22.5:
            kw += 0.55
        if 11.5 <= hour < 13.5:
            kw += 0.6
        if 17.5 <= hour < 19.5:
            kw += 1.1
    else:
        if 6.0 <= hour < 8.5:
            kw += 0.95
        if 8.5 <= hour < 15.0 and plan["home"]:
            kw += 0.35
        if 15.5 <= hour < 17.0:
            kw += 0.4
        if 17.0 <= hour < 21.5:
            kw += 1.0
        if 17.5 <= hour < 19.0:
            kw += 1.0
        if 21.5 <= hour < 23.0:
            kw += 0.45
    sunset = SOLAR_NOON + day_length(day) / 2.0
    if hour >= sunset - 0.5 and hour < 23.0:
        kw += 0.15 + 0.15 * (1.0 - s) / 2.0  # lights, more of them in winter
    if weather.max_c > 27.0 and 13.0 <= hour < 21.5:
        ramp = 1.0 - abs(hour - 17.0) / 5.0
        kw += min(3.5, 0.38 * (weather.max_c - 27.0)) * (0.5 + 0.5 * ramp)  # cooling
    if weather.min_c < 12.0 and (6.0 <= hour < 8.0 or 17.0 <= hour < 22.0):
        kw += min(2.0, 0.22 * (12.5 - weather.min_c))  # heating
    for start, power in plan["appliances"]:
        if start <= n < start + 2:
            kw += power  # dishwasher or washing machine, for an hour
    return kw


def day_plan(day, rng):
    weekend = day.weekday() >= 5
    appliances = []
    for _ in range(1 + (rng.random() < (0.6 if weekend else 0.35))):
        if weekend or rng.random() < 0.4:
            start = 19 + int(rng.random() * 10)   # in the sun: starting 9:00 am to 1:30 pm
        else:
            start = 39 + int(rng.random() * 5)    # after dinner: starting 7:00 pm to 9:00 pm
        appliances.append((start, 1.0 + rng.random()))
    return {"base": 0.05 * normal(rng), "home": rng.random() < 0.4, "appliances": appliances}


def hot_water(days, rng):
    """The controlled load: an off-peak hot water system switched on at night from about 10 pm."""
    load = {day: [0.0] * 48 for day in days}
    slots = [(day, n) for day in days for n in range(48)]
    position = {slot: i for i, slot in enumerate(slots)}
    for day in days:
        need = max(3.0, 7.3 - 1.9 * season(day) + normal(rng, 0.9))  # kWh for the next day
        i = position[(day, 44 + int(rng.random() * 3))]
        while need > 0.0005 and i < len(slots):
            part = min(1.8, need)  # a 3.6 kW element for half an hour
            d, n = slots[i]
            load[d][n] += part
            need -= part
            i += 1
        morning = position[(day, 0)] + 48 + 10  # 5:00 am the next day
        if morning < len(slots):
            d, n = slots[morning]
            load[d][n] += 0.2 + 0.35 * rng.random()  # the thermostat tops the tank up
    return load


def kwh_text(value):
    return "%.3f" % value


def make_meter_data(days, weather, rng):
    """Per day: the general consumption (E1), controlled load (E2) and solar export (B1) half-hours."""
    # The controlled load of a day begins the night before: heat from the last evening on.
    evening = days[0] - dt.timedelta(days=1)
    controlled = hot_water([evening] + days, rng)
    data = {}
    for day in days:
        plan = day_plan(day, rng)
        general, export = [], []
        for n in range(1, 49):
            use = house_kw(day, n, weather[day], plan) * 0.5
            sun = solar_kwh(day, n, weather[day], rng)
            general.append(round(max(0.0, use - sun), 3))
            export.append(round(max(0.0, sun - use), 3))
        data[day] = {"E1": general, "E2": [round(v, 3) for v in controlled[day]], "B1": export}
    return data


def write_nem12(path, bill, data, next_read):
    days = [bill.date_from + dt.timedelta(days=i) for i in range((bill.date_to - bill.date_from).days + 1)]
    created = bill.date_to + dt.timedelta(days=3)
    lines = ["100,NEM12,%s0930,SAMPLEMDP,SAMPLERETL" % created.strftime("%Y%m%d")]
    streams = [("E1", "1", "N1"), ("E2", "2", "N2"), ("B1", "1", "N3")]
    for suffix, register, stream in streams:
        lines.append("200,%s,B1E1E2,%s,%s,%s,%s,kWh,30,%s" % (NMI, register, suffix, stream, METER_SERIAL,
                                                            next_read.strftime("%Y%m%d")))
        for day in days:
            read_at = (day + dt.timedelta(days=1)).strftime("%Y%m%d")
            values = ",".join(kwh_text(v) for v in data[day][suffix])
            lines.append("300,%s,%s,A,,,%s031500,%s061500" % (day.strftime("%Y%m%d"), values, read_at, read_at))
    lines.append("900")
    with open(path, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("ascii"))


def all_days():
    first, last = BILLS[0].date_from, BILLS[-1].date_to
    return [first + dt.timedelta(days=i) for i in range((last - first).days + 1)]


def cmd_inputs(folder):
    nem_folder = os.path.join(folder, "nem12")
    weather_folder = os.path.join(folder, "weather")
    os.makedirs(nem_folder, exist_ok=True)
    os.makedirs(weather_folder, exist_ok=True)
    rng = random.Random(SEED)
    days = all_days()
    weather = make_weather(days, rng)
    data = make_meter_data(days, weather, rng)
    plan = []
    for bill in BILLS:
        name = "%s_%s_%s.csv" % (NMI, bill.date_from.strftime("%Y%m%d"), bill.date_to.strftime("%Y%m%d"))
        write_nem12(os.path.join(nem_folder, name), bill, data, bill.date_to + dt.timedelta(days=91))
        plan.append("%s\t%s\t%s" % (os.path.join(nem_folder, name), bill.date_from.strftime("%Y/%m/%d"),
                                    bill.date_to.strftime("%Y/%m/%d")))
    years = {d.year for d in days}
    if len(years) != 1:
        sys.exit("the bills must lie in one calendar year: the weather comes in the twelve months of one year")
    for name in write_weather_files(weather_folder, weather, years.pop()):
        plan.append("weather\t%s" % os.path.join(weather_folder, name))
    with open(os.path.join(folder, "plan.tsv"), "w") as f:
        f.write("\n".join(plan) + "\n")


def cmd_convert_options():
    print("--shoulder-start %d --shoulder-end %d --peak-start %d --peak-end %d --offpeak-start %d --offpeak-end %d"
          % (SHOULDER + PEAK + OFF_PEAK))


# --- the database ----------------------------------------------------------------------------------

def cmd_create(path, schema_folder):
    versions = sorted((int(m.group(1)), name) for name in os.listdir(schema_folder)
                      for m in [re.fullmatch(r"MeterReadings\.v(\d+)\.sql", name)] if m)
    if not versions or [v for v, _ in versions] != list(range(1, len(versions) + 1)):
        sys.exit("no complete run of MeterReadings.v<n>.sql in %s" % schema_folder)
    db = sqlite3.connect(path)
    for version, name in versions:
        with open(os.path.join(schema_folder, name), encoding="utf-8") as f:
            db.executescript(f.read())
        db.execute("PRAGMA user_version = %d" % version)
    db.commit()
    db.close()


def money(value):
    return value.quantize(Decimal("0.01"), rounding=ROUND_HALF_UP)


def kwh_decimal(value):
    # Every reading has three decimals, so the exact sum is the float sum rounded to three.
    return Decimal("%.3f" % (value or 0.0))


def check_no_half_cent(amount, what):
    # The verification rounds its own figures to the cent; a bill figure that lies on a half cent
    # could round either way there, and a correct bill would show a difference of one cent.
    if (amount * 1000) % 10 == 5:
        sys.exit("%s comes to %s, half a cent: choose another SEED" % (what, amount))


def cmd_finish(path):
    db = sqlite3.connect(path)
    meter = db.execute("SELECT id FROM meter WHERE nmi = ?", (NMI,)).fetchone()
    if meter is None or db.execute("SELECT count(*) FROM meter").fetchone()[0] != 1:
        sys.exit("the import should have made exactly the one meter %s" % NMI)
    meter_id = meter[0]
    retailer = db.execute("INSERT INTO retailer(name) VALUES(?)", (RETAILER,)).lastrowid
    network = db.execute("INSERT INTO network(name) VALUES(?)", (NETWORK,)).lastrowid
    db.execute("UPDATE meter SET address = ?, peakStart = ?, peakEnd = ?, tarrif = ?, retailerId = ?, networkId = ?, "
               "decimalPlaces = 4, gstRate = 10, tariffIncGst = 1, meterIncGst = 1, incPeak = 1, incOffPeak = 1, "
               "incShoulder = 1, incControlledLoad = 1, peakControlledLoadRate = 1, excludeLastDay = 0, "
               "solarGeneration = 1, premiumFeedIn = 0, billDecimalPlaces = 2, dualRate = 0 WHERE id = ?",
               (ADDRESS, PEAK_TEXTS[0], PEAK_TEXTS[1], TARIFF_CODE, retailer, network, meter_id))

    for bill in BILLS:
        cycle = db.execute("SELECT id FROM readCycle WHERE nmiId = ? AND dateFrom = ? AND dateTo = ?",
                           (meter_id, bill.date_from.strftime("%Y/%m/%d"), bill.date_to.strftime("%Y/%m/%d"))).fetchone()
        if cycle is None:
            sys.exit("no read cycle %s to %s was imported" % (bill.date_from, bill.date_to))
        cycle = cycle[0]

        def band(expression, condition=""):
            return kwh_decimal(db.execute("SELECT sum(%s) FROM readings WHERE periodId = ? %s" % (expression, condition),
                                          (cycle,)).fetchone()[0])

        kwh = {"peak": band("kwh", "AND periodType = 'PEAK'"), "shoulder": band("kwh", "AND periodType = 'SHOULDER'"),
               "offPeak": band("kwh", "AND periodType = 'OFFPEAK'"), "controlled": band("controlledLoad"),
               "solar": band("solarPart")}
        readings = db.execute("SELECT count(*) FROM readings WHERE periodId = ?", (cycle,)).fetchone()[0]
        days = (bill.date_to - bill.date_from).days + 1
        if readings != days * 48:
            sys.exit("read cycle %d has %d readings, not the %d of its %d days" % (cycle, readings, days * 48, days))
        rate = {k: Decimal(v) for k, v in bill.rates.items()}

        usage = sum(kwh[b] * rate[b] for b in ("peak", "shoulder", "offPeak", "controlled"))
        check_no_half_cent(usage, "the usage of the bill %s" % bill.doc_ref)
        solar_credit = kwh["solar"] * rate["solar"]
        check_no_half_cent(solar_credit, "the solar credit of the bill %s" % bill.doc_ref)

        def total_due(meter_days):
            # What the bill asks for: the charges with GST, less the solar feed-in credit (no GST on
            # it), and the balance carried in from the last bill.
            ex_gst = money(usage) + money(meter_days * rate["meter"]) - bill.other_discount
            check_no_half_cent(ex_gst / 10, "the GST of the bill %s" % bill.doc_ref)
            return ex_gst, money(ex_gst / 10)

        total_ex_gst, gst = total_due(days + bill.meter_days_extra)
        bill_total = total_ex_gst + gst - money(solar_credit) + bill.opening_balance
        right_ex_gst, right_gst = total_due(days)
        right_total = right_ex_gst + right_gst - money(solar_credit) + bill.opening_balance
        if bill_total - right_total != bill.overcharge:
            sys.exit("the bill %s is over-charged by %s, not the %s written above"
                     % (bill.doc_ref, bill_total - right_total, bill.overcharge))

        values = {
            "docRef": bill.doc_ref, "daysInPeriod": days,
            "totalKWH": kwh["peak"] + kwh["shoulder"] + kwh["offPeak"] + kwh["controlled"],
            "openingBalance": bill.opening_balance, "totalExGst": total_ex_gst, "gst": gst, "billTotal": bill_total,
            "peakCharge": rate["peak"], "peakRateOffered": rate["peak"], "peakKwh": kwh["peak"],
            "shoulderRate": rate["shoulder"], "shoulderRateOffered": rate["shoulder"], "shoulderKwh": kwh["shoulder"],
            "offPeakCharge": rate["offPeak"], "offPeakRateOffered": rate["offPeak"], "offpeakKwh": kwh["offPeak"],
            "controlledLoadRate": rate["controlled"], "controlledLoadRateOffered": rate["controlled"],
            "controlledLoadkKwh": kwh["controlled"],
            "meterCharge": rate["meter"], "meterRateOffered": rate["meter"],
            "opConcession": Decimal(0), "offPeakConRateOffered": Decimal(0), "offpeakconKwh": Decimal(0),
            "opConCost": Decimal(0), "rebate": Decimal(0), "potDisc": Decimal(0), "otherDisc": bill.other_discount,
            "solarRate": rate["solar"], "solarOffered": rate["solar"], "solarKwh": kwh["solar"],
        }
        names = sorted(values)
        db.execute("UPDATE readCycle SET %s WHERE id = ?" % ", ".join("%s = ?" % n for n in names),
                   [float(values[n]) if isinstance(values[n], Decimal) else values[n] for n in names] + [cycle])
        # Saving a bill keeps its offered rates for the next one.
        offered = (float(rate["peak"]), float(rate["offPeak"]), 0.0, float(rate["meter"]))
        if db.execute("SELECT id FROM LastOfferedRates WHERE peakRateOffered = ? AND offPeakRateOffered = ? AND "
                      "offPeakConRateOffered = ? AND meterRateOffered = ? AND meterId = ?",
                      offered + (meter_id,)).fetchone() is None:
            db.execute("INSERT INTO LastOfferedRates (peakRateOffered, offPeakRateOffered, offPeakConRateOffered, "
                       "meterRateOffered, meterId) VALUES (?, ?, ?, ?, ?)", offered + (meter_id,))
    db.commit()
    db.close()


def sql_literal(value):
    if value is None:
        return "NULL"
    if isinstance(value, str):
        return "'" + value.replace("'", "''") + "'"
    if isinstance(value, float):
        return repr(value)
    return str(value)


HEADER = """\
-- Sample rows of "MeterReading.sample.mrdb", shown while "Use Sample Data" is on.
-- Made by resources/sample/make_sample.sh, which converts and imports generated NEM12 and weather
-- files with ohmix-cli: change that script and run it again rather than editing this file.
--
-- One household in Sydney for the year 2023: a time-of-use meter (weekdays shoulder 7:00 am to
-- 2:00 pm, peak 2:00 pm to 8:00 pm, off peak otherwise and all weekend), an off-peak hot water
-- system on a controlled load and 6.6 kW of solar panels exporting to the grid. Four quarterly
-- bills, each net of its solar feed-in credit; the rates rise on 1 July. The second bill has a
-- loyalty credit; the third charges the meter for 95 days of a 92-day cycle, so its verification
-- shows it over-charged by $3.90; the fourth carries in a credit of $25.40 and is right. The
-- weather is generated in the bureau's layout; it is not observed data.
"""


def dump_rows(out, db, table, group=None):
    """One statement a row, or with group (a function of a row) one statement a group of rows."""
    cursor = db.execute("SELECT * FROM %s ORDER BY id" % table)
    columns = [c[0] for c in cursor.description]
    rows = cursor.fetchall()
    if group is None:
        # Small tables: one statement a row, naming only the columns that hold a value.
        for row in rows:
            used = [(c, v) for c, v in zip(columns, row) if v is not None]
            out.write("INSERT INTO %s (%s)\nVALUES (%s);\n" % (table, ", ".join(c for c, _ in used),
                                                             ", ".join(sql_literal(v) for _, v in used)))
        return
    for _, chunk in itertools.groupby(rows, key=lambda row: group(dict(zip(columns, row)))):
        out.write("INSERT INTO %s (%s) VALUES\n" % (table, ", ".join(columns)))
        out.write(",\n".join("(" + ",".join(sql_literal(v) for v in row) + ")" for row in chunk))
        out.write(";\n")


def cmd_dump(path, out_path):
    db = sqlite3.connect(path)
    temporary = out_path + ".part"
    with open(temporary, "w", encoding="utf-8", newline="\n") as out:
        out.write(HEADER)
        for table in ("retailer", "network", "meter", "readCycle", "LastOfferedRates"):
            out.write("\n")
            dump_rows(out, db, table)
        out.write("\n-- One statement a month of weather, one a day of half-hour readings.\n")
        dump_rows(out, db, "weather", group=lambda row: str(row["Date"])[:7])
        dump_rows(out, db, "readings", group=lambda row: row["pollDate"])
    db.close()
    os.replace(temporary, out_path)


def main(argv):
    commands = {"inputs": (cmd_inputs, 1), "convert-options": (cmd_convert_options, 0), "create": (cmd_create, 2),
                "finish": (cmd_finish, 1), "dump": (cmd_dump, 2)}
    if len(argv) < 2 or argv[1] not in commands or len(argv) - 2 != commands[argv[1]][1]:
        sys.exit(__doc__)
    command, _ = commands[argv[1]]
    command(*argv[2:])


if __name__ == "__main__":
    main(sys.argv)

-- Sample rows of "MeterReading.sample.mrdb": one meter with one quarter's bill and its half-hour
-- readings, so that every window has something to show while "Use Sample Data" is on.
-- The readings follow a two-rate tariff: peak from 7:00 am to 11:00 pm on weekdays (intervals
-- 15 to 46), off peak at night and at weekends. The bill figures are worked out from the
-- readings, at a peak rate of 0.2500, an off-peak rate of 0.1100 and a meter rate of 0.8500 a day,
-- so that the bill verification of the sample comes out even.

INSERT INTO retailer (id, name) VALUES (1, 'Sample Energy Retail');
INSERT INTO network (id, name) VALUES (1, 'Sample Network');

INSERT INTO meter (id, nmi, address, peakStart, peakEnd, tarrif, retailerId, networkId, decimalPlaces, gstRate,
                   tariffIncGst, meterIncGst, incPeak, incOffPeak, incShoulder, incControlledLoad,
                   peakControlledLoadRate, excludeLastDay, solarGeneration, premiumFeedIn, billDecimalPlaces, dualRate)
VALUES (1, '6001000001', '1 Sample Street Sampletown NSW 2000', '7:00 am', '11:00 pm', 'EA025', 1, 1, 4, 10,
        0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 2, 0);

INSERT INTO readCycle (id, nmiId, readMonth, dateFrom, dateTo, singleRate, docRef)
VALUES (1, 1, 8, '2011/06/01', '2011/08/31', 0, 'SAMPLE-0001');

-- 92 days of 48 intervals; the time of interval n is its end, the last one of a day "00:00".
INSERT INTO readings (meterId, periodId, pollDate, pollTime, kwh, periodType, peakPart, controlledLoad, solarPart)
WITH RECURSIVE
  days(d) AS (SELECT julianday('2011-06-01') UNION ALL SELECT d + 1 FROM days WHERE d < julianday('2011-08-31')),
  slots(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM slots WHERE n < 48)
SELECT 1, 1,
       strftime('%Y/%m/%d', d),
       CASE WHEN n = 48 THEN '00:00' ELSE (n / 2) || CASE WHEN n % 2 = 1 THEN ':30' ELSE ':00' END END,
       round(0.120 + CASE WHEN n BETWEEN 14 AND 17 THEN 0.250 ELSE 0 END
                   + CASE WHEN n BETWEEN 36 AND 44 THEN 0.420 ELSE 0 END
                   + ((CAST(d AS INTEGER) * 7 + n * 13) % 10) / 100.0, 3),
       CASE WHEN n > 14 AND n <= 46 AND strftime('%w', d) NOT IN ('0', '6') THEN 'PEAK' ELSE 'OFFPEAK' END,
       0, 0, 0
FROM days, slots
ORDER BY d, n;

UPDATE readCycle SET
  recsImported = (SELECT count(id) FROM readings WHERE periodId = 1),
  daysInPeriod = 92,
  peakCharge = 0.25, peakRateOffered = 0.25,
  peakKwh = (SELECT round(sum(kwh), 2) FROM readings WHERE periodId = 1 AND periodType = 'PEAK'),
  offPeakCharge = 0.11, offPeakRateOffered = 0.11,
  offpeakKwh = (SELECT round(sum(kwh), 2) FROM readings WHERE periodId = 1 AND periodType = 'OFFPEAK'),
  meterCharge = 0.85, meterRateOffered = 0.85,
  openingBalance = 0, rebate = 0, potDisc = 0, otherDisc = 0
WHERE id = 1;
UPDATE readCycle SET
  totalKWH = round(peakKwh + offpeakKwh, 2),
  totalExGst = round(peakKwh * peakCharge + offpeakKwh * offPeakCharge + daysInPeriod * meterCharge, 2)
WHERE id = 1;
UPDATE readCycle SET gst = round(totalExGst * 0.1, 2) WHERE id = 1;
UPDATE readCycle SET billTotal = round(totalExGst + gst, 2) WHERE id = 1;

INSERT INTO LastOfferedRates (peakRateOffered, offPeakRateOffered, offPeakConRateOffered, meterRateOffered, meterId)
VALUES (0.25, 0.11, 0, 0.85, 1);

-- Working database (and the sample database): version 1.
-- Every statement creates only what is missing, so running this file again changes nothing.
-- Column types are chosen for what the SQLite ODBC driver reports through its column catalogue:
-- VARCHAR comes back as a text kind (quoted by the record agent), DATETIME as a timestamp kind
-- (dates are written as 'YYYY/MM/DD' texts), TINYINT as the flag kind (written 1/0), FLOAT and
-- INTEGER as numbers.

-- One row per electricity meter. The main window reads "SELECT * FROM meter" by position, so the
-- order of columns 0 to 22 is fixed: never insert a column before the end of this table.
-- Defaults are those the meter details window offers for a new meter.
CREATE TABLE IF NOT EXISTS meter (
  id                     INTEGER PRIMARY KEY,   -- 0
  nmi                    VARCHAR,               -- 1
  address                VARCHAR,               -- 2
  peakStart              VARCHAR,               -- 3
  peakEnd                VARCHAR,               -- 4
  tarrif                 VARCHAR,               -- 5
  retailerId             INTEGER,               -- 6
  networkId              INTEGER,               -- 7
  decimalPlaces          INTEGER DEFAULT 4,     -- 8
  gstRate                FLOAT DEFAULT 10,      -- 9
  tariffIncGst           TINYINT DEFAULT 1,     -- 10
  meterIncGst            TINYINT DEFAULT 1,     -- 11
  incPeak                TINYINT DEFAULT 1,     -- 12
  incOffPeak             TINYINT DEFAULT 1,     -- 13
  incShoulder            TINYINT DEFAULT 0,     -- 14
  incControlledLoad      TINYINT DEFAULT 0,     -- 15
  peakControlledLoadRate TINYINT DEFAULT 1,     -- 16
  excludeLastDay         TINYINT DEFAULT 0,     -- 17
  solarGeneration        TINYINT DEFAULT 0,     -- 18
  premiumFeedIn          TINYINT DEFAULT 0,     -- 19
  billDecimalPlaces      INTEGER DEFAULT 4,     -- 20
  dualRate               TINYINT DEFAULT 0,     -- 21
  notes                  VARCHAR                -- 22
);

-- One row per bill. The bill columns follow the entry order of the bill details page. Their
-- 1-based positions are what the lists of the fields table below refer to: keep the order.
-- Bill figures have no default, so a cycle created by an import has no bill total until one
-- is entered (the analysis runs only for cycles with a bill total).
CREATE TABLE IF NOT EXISTS readCycle (
  id                         INTEGER PRIMARY KEY,  -- 1
  nmiId                      INTEGER,              -- 2
  readMonth                  INTEGER,              -- 3
  dateFrom                   DATETIME,             -- 4
  dateTo                     DATETIME,             -- 5
  rateChange1From            DATETIME,             -- 6
  rateChange1To              DATETIME,             -- 7
  rateChange2From            DATETIME,             -- 8
  rateChange2To              DATETIME,             -- 9
  recsImported               INTEGER DEFAULT 0,    -- 10
  singleRate                 TINYINT DEFAULT 0,    -- 11
  docRef                     VARCHAR,              -- 12
  daysInPeriod               INTEGER,              -- 13
  totalKWH                   FLOAT,                -- 14
  openingBalance             FLOAT,                -- 15
  totalExGst                 FLOAT,                -- 16
  gst                        FLOAT,                -- 17
  billTotal                  FLOAT,                -- 18
  peakCharge                 FLOAT,                -- 19
  peakRateOffered            FLOAT,                -- 20
  peakKwh                    FLOAT,                -- 21
  peakRate1                  FLOAT,                -- 22
  peakRateOffered1           FLOAT,                -- 23
  peakRateKwh1               FLOAT,                -- 24
  peakRate2                  FLOAT,                -- 25
  peakRateOffered2           FLOAT,                -- 26
  peakRateKwh2               FLOAT,                -- 27
  shoulderRate               FLOAT,                -- 28
  shoulderRateOffered        FLOAT,                -- 29
  shoulderKwh                FLOAT,                -- 30
  shoulderRate1              FLOAT,                -- 31
  shoulderRateOffered1       FLOAT,                -- 32
  shoulderKwh1               FLOAT,                -- 33
  shoulderRate2              FLOAT,                -- 34
  shoulderRateOffered2       FLOAT,                -- 35
  shoulderKwh2               FLOAT,                -- 36
  offPeakCharge              FLOAT,                -- 37
  offPeakRateOffered         FLOAT,                -- 38
  offpeakKwh                 FLOAT,                -- 39
  offPeakRate1               FLOAT,                -- 40
  offPeakRateOffered1        FLOAT,                -- 41
  offpeakRateKwh1            FLOAT,                -- 42
  offPeakRate2               FLOAT,                -- 43
  offPeakRateOffered2        FLOAT,                -- 44
  offpeakRateKwh2            FLOAT,                -- 45
  controlledLoadRate         FLOAT,                -- 46
  controlledLoadRateOffered  FLOAT,                -- 47
  controlledLoadkKwh         FLOAT,                -- 48
  controlledLoadRate1        FLOAT,                -- 49
  controlledLoadRateOffered1 FLOAT,                -- 50
  controlledLoadkKwh1        FLOAT,                -- 51
  controlledLoadRate2        FLOAT,                -- 52
  controlledLoadRateOffered2 FLOAT,                -- 53
  controlledLoadkKwh2        FLOAT,                -- 54
  meterCharge                FLOAT,                -- 55
  meterRateOffered           FLOAT,                -- 56
  meterCharge1               FLOAT,                -- 57
  meterRateOffered1          FLOAT,                -- 58
  meterCharge2               FLOAT,                -- 59
  meterRateOffered2          FLOAT,                -- 60
  opConcession               FLOAT,                -- 61
  offPeakConRateOffered      FLOAT,                -- 62
  offpeakconKwh              FLOAT,                -- 63
  opConCost                  FLOAT,                -- 64
  rebate                     FLOAT,                -- 65
  potDisc                    FLOAT,                -- 66
  otherDisc                  FLOAT,                -- 67
  solarRate                  FLOAT,                -- 68
  solarOffered               FLOAT,                -- 69
  solarKwh                   FLOAT                 -- 70
);

-- One row per half-hour interval; "ORDER BY id" is the time order of an import.
CREATE TABLE IF NOT EXISTS readings (
  id             INTEGER PRIMARY KEY,
  meterId        INTEGER,
  periodId       INTEGER,
  pollDate       VARCHAR,
  pollTime       VARCHAR,
  kwh            FLOAT,
  periodType     VARCHAR,
  peakPart       FLOAT DEFAULT 0,
  controlledLoad FLOAT DEFAULT 0,
  solarPart      FLOAT DEFAULT 0
);
-- The analysis reads a cycle's readings by day, the deletes and the charts by meter and day.
CREATE INDEX IF NOT EXISTS readings_period_date ON readings (periodId, pollDate);
CREATE INDEX IF NOT EXISTS readings_meter_date ON readings (meterId, pollDate);

-- One row per day of the weather bureau's daily observations. The charts read columns 3, 4, 5,
-- 11 and 17 (counting from 1) by position.
CREATE TABLE IF NOT EXISTS weather (
  id               INTEGER PRIMARY KEY,
  Date             DATETIME,
  MinC             NUMERIC,
  MaxC             NUMERIC,
  Rainfall         NUMERIC,
  Evaporation      NUMERIC,
  Sunshine         NUMERIC,
  DirMaxWindGust   TEXT,
  SpeedMaxWindGust TEXT,
  TimeMaxWindGust  DATETIME,
  Temp9amC         NUMERIC,
  Humidity9amRel   NUMERIC,
  CloudAmount9am   NUMERIC,
  WindDir9am       TEXT,
  WindSpeed9am     NUMERIC,
  MSLPressure9am   NUMERIC,
  TempC3pm         NUMERIC,
  Humidity3pmRel   NUMERIC,
  CloudAmount3pm   NUMERIC,
  WindDir3pm       TEXT,
  WindSpeed3pm     NUMERIC,
  MSLPressure3pm   NUMERIC
);
CREATE INDEX IF NOT EXISTS weather_date ON weather (Date);

-- The bill field lists per band and rate period. The bill window greys out a band the meter
-- does not include by handing these lists to the record agent's column filter, which works on
-- column positions: each list holds the 1-based positions of readCycle columns (see above).
-- The row is created by "INSERT INTO fields(id) VALUES(1)", so the defaults carry the lists.
CREATE TABLE IF NOT EXISTS fields (
  id                  INTEGER PRIMARY KEY,
  alwaysUsed          VARCHAR DEFAULT '2,3,4,5,6,7,8,9,11,12,13,14,15,16,17,18,55,56,61,62,63,64,65,66,67,68,69,70',
  peak                VARCHAR DEFAULT '19,20,21',
  offPeak             VARCHAR DEFAULT '37,38,39',
  shoulder            VARCHAR DEFAULT '28,29,30',
  controlledLoad      VARCHAR DEFAULT '46,47,48',
  peakRate1           VARCHAR DEFAULT '22,23,24',
  peakRate2           VARCHAR DEFAULT '25,26,27',
  shoulderRate1       VARCHAR DEFAULT '31,32,33',
  shoulderRate2       VARCHAR DEFAULT '34,35,36',
  offPeakRate1        VARCHAR DEFAULT '40,41,42',
  offPeakRate2        VARCHAR DEFAULT '43,44,45',
  controlledLoadRate1 VARCHAR DEFAULT '49,50,51',
  controlledLoadRate2 VARCHAR DEFAULT '52,53,54',
  meterRate1          VARCHAR DEFAULT '57,58',
  meterRate2          VARCHAR DEFAULT '59,60'
);

CREATE TABLE IF NOT EXISTS retailer (
  id   INTEGER PRIMARY KEY,
  name VARCHAR
);

CREATE TABLE IF NOT EXISTS network (
  id   INTEGER PRIMARY KEY,
  name VARCHAR
);

CREATE TABLE IF NOT EXISTS Months (
  id    INTEGER PRIMARY KEY,
  month VARCHAR
);
INSERT OR IGNORE INTO Months (id, month) VALUES
  (1, 'January'), (2, 'February'), (3, 'March'), (4, 'April'), (5, 'May'), (6, 'June'),
  (7, 'July'), (8, 'August'), (9, 'September'), (10, 'October'), (11, 'November'), (12, 'December');

-- The offered rates last saved with a bill; the newest row pre-fills a new bill.
CREATE TABLE IF NOT EXISTS LastOfferedRates (
  id                    INTEGER PRIMARY KEY,
  peakRateOffered       FLOAT,
  offPeakRateOffered    FLOAT,
  offPeakConRateOffered FLOAT,
  meterRateOffered      FLOAT,
  meterId               INTEGER
);

-- Notes on chart values. The id comes first: the charts test for an existing note with
-- "SELECT * FROM valueNotes ..." and a first column above 0.
CREATE TABLE IF NOT EXISTS valueNotes (
  id         INTEGER PRIMARY KEY,
  selDate    DATETIME,
  periodId   INTEGER,
  valueIndex INTEGER,
  note       VARCHAR
);

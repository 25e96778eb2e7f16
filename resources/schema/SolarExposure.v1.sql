-- Solar exposure database: version 1.
-- Every statement creates only what is missing, so running this file again changes nothing.
-- pv, dayReadings, pvDefaults, rates and weather follow the statements the PV windows keep;
-- those windows may run their own CREATE TABLE on this file, which then finds the table there.

CREATE TABLE IF NOT EXISTS [pv] ([id] INTEGER PRIMARY KEY,[Identity] VARCHAR, [cost] FLOAT,[noPanels] INT, [panelKwh] FLOAT,
  [hoursPerDay] FLOAT, [dailyEstKwh] FLOAT,[totalKwhCapacity] FLOAT, [fitRateKwh] FLOAT, [standardRateKwh] FLOAT,
  [estDailyUse] FLOAT, [adjustedForExport] FLOAT, [yearlyGeneratedHrs] FLOAT, [roiYears] FLOAT,[totalgenerated] FLOAT,
  [averagePerDay] FLOAT, [newRoiYears] FLOAT, [noDaysExport] INT,  [meterCharge] FLOAT, [gstRate] FLOAT DEFAULT (10),
  [yearlyImportHrs] FLOAT DEFAULT(0), [estDailyImport] FLOAT DEFAULT(0));

-- One row per day of a PV system's meter and inverter register readings. dateOf, the day as a
-- 'YYYY/MM/DD' text, comes last: the readings window reads the other columns by position.
CREATE TABLE IF NOT EXISTS [dayReadings] ([id] INTEGER PRIMARY KEY, [pvId] INT, [year] VARCHAR, [month] INT, [day] INT,
  [e1Current] FLOAT DEFAULT (0), [e1Last] FLOAT DEFAULT (0), [e1TotalKwh] FLOAT DEFAULT (0), [e2Current] FLOAT DEFAULT (0),
  [e2Last] FLOAT DEFAULT (0), [e2TotalKwh] FLOAT DEFAULT (0), [b3Current] FLOAT DEFAULT (0), [b3Last] FLOAT DEFAULT (0),
  [b3TotalKwh] FLOAT DEFAULT (0), [inv1Current] FLOAT DEFAULT (0), [inv1Last] FLOAT DEFAULT (0), [inv1TotalKwh] FLOAT DEFAULT (0),
  [totalConsumption] FLOAT DEFAULT (0), [fitRateKwh] FLOAT,[standardRateKwh] FLOAT,  [meterCharge] FLOAT, [gstRate] FLOAT DEFAULT (10),
  [dateOf] DATETIME);
CREATE INDEX IF NOT EXISTS dayReadings_pv_date ON dayReadings (pvId, dateOf);

CREATE TABLE IF NOT EXISTS [pvDefaults] ([id] INTEGER PRIMARY KEY,[pvId] INT,[year] INT DEFAULT (2011),[startMonth] INT DEFAULT (1),[endMonth] INT DEFAULT (12));

-- One average-rate set per PV system, filled by the average rate calculator.
CREATE TABLE IF NOT EXISTS [rates] ([id] INTEGER PRIMARY KEY,[pvId] INT,
  [p1] FLOAT(0, 5) DEFAULT (0),[p2] FLOAT(0, 5) DEFAULT (0),[p3] FLOAT(0, 5) DEFAULT (0),[p4] FLOAT(0, 5) DEFAULT (0),
  [p1R1] FLOAT(0, 5) DEFAULT (0),[p2R1] FLOAT(0, 5) DEFAULT (0),[p3R1] FLOAT(0, 5) DEFAULT (0),[p4R1] FLOAT(0, 5) DEFAULT (0),
  [p5] FLOAT(0, 5) DEFAULT (0),
  [ap1] FLOAT(0, 5) DEFAULT (0),[ap2] FLOAT(0, 5) DEFAULT (0),[ap3] FLOAT(0, 5) DEFAULT (0),[ap4] FLOAT(0, 5) DEFAULT (0),
  [ap1R1] FLOAT(0, 5) DEFAULT (0),[ap2R1] FLOAT(0, 5) DEFAULT (0),[ap3R1] FLOAT(0, 5) DEFAULT (0),[ap4R1] FLOAT(0, 5) DEFAULT (0),
  [ap5] FLOAT(0, 5) DEFAULT (0),
  [k1] FLOAT(0, 5) DEFAULT (0),[k2] FLOAT(0, 5) DEFAULT (0),[k3] FLOAT(0, 5) DEFAULT (0),[k4] FLOAT(0, 5) DEFAULT (0),
  [k1R1] FLOAT(0, 5) DEFAULT (0),[k2R1] FLOAT(0, 5) DEFAULT (0),[k3R1] FLOAT(0, 5) DEFAULT (0),[k4R1] FLOAT(0, 5) DEFAULT (0),
  [k5] FLOAT(0, 5) DEFAULT (0),
  [ak1] FLOAT(0, 5) DEFAULT (0),[ak2] FLOAT(0, 5) DEFAULT (0),[ak3] FLOAT(0, 5) DEFAULT (0),[ak4] FLOAT(0, 5) DEFAULT (0),
  [ak1R1] FLOAT(0, 5) DEFAULT (0),[ak2R1] FLOAT(0, 5) DEFAULT (0),[ak3R1] FLOAT(0, 5) DEFAULT (0),[ak4R1] FLOAT(0, 5) DEFAULT (0),
  [ak5] FLOAT(0, 5) DEFAULT (0),
  [avRate] FLOAT DEFAULT (0),[days] INT DEFAULT (0));

-- The weather bureau's solar exposure page per station and year; nmi is the id of the meter the
-- station is linked to, -1 when none.
CREATE TABLE IF NOT EXISTS bomUrl (
  id      INTEGER PRIMARY KEY,
  url     VARCHAR,
  station VARCHAR,
  nmi     INTEGER DEFAULT -1
);

-- Rows of a PV system; they are deleted together with their system.
CREATE TABLE IF NOT EXISTS pvData (
  id     INTEGER PRIMARY KEY,
  pvId   INTEGER,
  dateOf DATETIME,
  kwh    FLOAT DEFAULT 0
);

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

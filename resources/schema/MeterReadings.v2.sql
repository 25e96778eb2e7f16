-- Working database (and the sample database): version 2.
-- The household's state or territory on the meter ("NSW", "VIC", "QLD", "SA", "WA", "TAS", "ACT",
-- "NT"; empty until chosen): the local time and public holidays that published plans are priced
-- with. Added at the end of the table, after the columns the main window reads by position.
ALTER TABLE meter ADD COLUMN state VARCHAR;

#pragma once

#include "framework/KorvelMessages.h"

class TKorvelODBConnect;

// The tables every solar window works on (pv, weather, dayReadings, pvDefaults, rates, bomUrl,
// pvData), made in the solar exposure database when missing; tables that are there are left as
// they are. The windows call it where they used to run their CREATE TABLE statements.
TResult EnsureSolarTables(TKorvelODBConnect& db);

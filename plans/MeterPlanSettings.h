#pragma once

#include "framework/KorvelMessages.h"
#include "plans/AustralianStates.h"

#include <QString>

#include <optional>

class TOdbcSession;

// What a meter tells the pricing of plans: its NMI, the household's state as stored on the meter
// (empty until chosen; until then the one its NMI suggests) and whether it is in a premium feed-in
// scheme.
struct TMeterPlanSettings {
    int meterId = 0;
    QString nmi;
    TState storedState = TState::unknown;
    bool premiumFeedIn = false;

    TState offeredState() const { return StateOfferedForNmi(nmi); }
    // The stored state, else the offered one.
    TState state() const { return storedState != TState::unknown ? storedState : offeredState(); }
};

// An error ("Plan Comparison") when the meter does not exist or cannot be read.
TResult ReadMeterPlanSettings(TOdbcSession& session, int meterId, TMeterPlanSettings& out);
// Stores the household's state on the meter (unknown clears it).
TResult StoreMeterState(TOdbcSession& session, int meterId, TState state);
// The meter of a read cycle; empty when there is no such cycle.
std::optional<int> MeterOfCycle(TOdbcSession& session, int cycleId);

#pragma once

#include "framework/KorvelMessages.h"

class TOdbcSession;

// "My bill": the bill entered for a read cycle as the Bill Verification recomputes it from the
// cycle's readings and the bill's rates, incl. GST and less the solar credit. The one place where
// the plan comparison calls the bill check.
struct TRecomputedBill {
    int cycleId = 0;
    double total = 0;
    // An error ("Plan Comparison") when the cycle has no readings, no bill total, or the bill
    // check could not read a figure; total is then 0.
    TResult result;
};

TRecomputedBill RecomputeBill(TOdbcSession& session, int cycleId);

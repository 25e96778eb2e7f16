#pragma once

#include "framework/KorvelMessages.h"

#include <gtest/gtest.h>

// ASSERT_TRUE(Done(operation(...))): passes when the operation was done, else fails with what the
// result tells.
inline ::testing::AssertionResult Done(const TResult& result) {
    if (result.ok())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << result.caption.toStdString() << ": " << result.text.toStdString();
}

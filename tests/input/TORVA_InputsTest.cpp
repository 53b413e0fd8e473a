/*
 * Checks the input record: the fields sampled start at zero, constructor arguments reach their
 * fields, and Clear() zeroes them.
 */
#include "vehicle/input/TORVA_Inputs.h"

#include <gtest/gtest.h>

namespace {

TEST(TORVA_InputsTest, StartsAtZeroTakesItsArgumentsAndClears) {
    const TORVA_Inputs rest;
    EXPECT_EQ(rest.throttleInput, 0.0f);
    EXPECT_EQ(rest.mouseInput, (engine::Vector2{0.0f, 0.0f}));

    // All values differ, so two arguments landing in each other's fields would fail.
    TORVA_Inputs in(0.1f, 0.2f, -0.3f, 0.4f, 0.5f, 0.6f, {7.0f, -8.0f});
    EXPECT_EQ(in.throttleInput, 0.1f);
    EXPECT_EQ(in.brakeInput, 0.2f);
    EXPECT_EQ(in.steerInput, -0.3f);
    EXPECT_EQ(in.handbrakeInput, 0.4f);
    EXPECT_EQ(in.clutchInput, 0.5f);
    EXPECT_EQ(in.nosInput, 0.6f);
    EXPECT_EQ(in.mouseInput, (engine::Vector2{7.0f, -8.0f}));
    in.Clear();
    // The six floats are cleared together with the mouse vector checked below.
    for (float f : {in.throttleInput, in.brakeInput, in.steerInput, in.handbrakeInput, in.clutchInput, in.nosInput})
        EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(in.mouseInput, (engine::Vector2{0.0f, 0.0f}));
}

} // namespace

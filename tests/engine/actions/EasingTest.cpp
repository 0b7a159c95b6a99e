/*
 * Checks the easing curves as functions from time to progress, without running an action. One
 * table collects the curves as plain float-to-float callables, so a single loop can test the ends
 * and the clamping of them all. The remaining tests call the curves directly: known values pin the
 * formulas, mirror checks tie the in curves to the out curves, and sampled sweeps look for jumps
 * and for swings that fail to settle. No state passes between the tests.
 */
#include "engine/actions/Easing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace engine::easing;

struct Curve {
    std::string name;
    std::function<float(float)> function;
};

// Curves with a second parameter are wrapped in lambdas that fix it. The last two entries pass a
// negative period and a zero rate, so unusable parameters must still give a curve that meets both
// ends.
std::vector<Curve> allCurves() {
    return {
        {"linear", linear},
        {"quadraticIn", quadraticIn},
        {"quadraticOut", quadraticOut},
        {"quadraticInOut", quadraticInOut},
        {"sineIn", sineIn},
        {"sineOut", sineOut},
        {"sineInOut", sineInOut},
        {"powerIn 2.5", [](float t) { return powerIn(t, 2.5f); }},
        {"powerOut 2.5", [](float t) { return powerOut(t, 2.5f); }},
        {"exponentialIn", exponentialIn},
        {"exponentialOut", exponentialOut},
        {"bounceIn", bounceIn},
        {"bounceOut", bounceOut},
        {"bounceInOut", bounceInOut},
        {"elasticIn 0.3", [](float t) { return elasticIn(t, 0.3f); }},
        {"elasticOut 0.3", [](float t) { return elasticOut(t, 0.3f); }},
        {"elasticOut 0.45", [](float t) { return elasticOut(t, 0.45f); }},
        {"elasticOut bad period", [](float t) { return elasticOut(t, -1); }},
        {"powerIn bad rate", [](float t) { return powerIn(t, 0); }},
    };
}

// An eased action ends on its target only if every curve is exact there.
TEST(Easing, EveryCurveIsExactAtItsEndsAndClampsOutside) {
    for (const auto& curve : allCurves()) {
        SCOPED_TRACE(curve.name);
        EXPECT_EQ(curve.function(0), 0.0f);
        EXPECT_EQ(curve.function(1), 1.0f);
        EXPECT_EQ(curve.function(-0.5f), 0.0f);
        EXPECT_EQ(curve.function(1.5f), 1.0f);
    }
}

TEST(Easing, KnownValues) {
    struct Case {
        const char* name;
        float value;
        float expected;
    };
    // The expected values are worked by hand. The 1/1024 taken off exponentialIn is 2^-10, which
    // brings its start down to zero. powerOut(0.25, 2) is the square root, 0.5, and not the mirror
    // of powerIn, which would be 1 - 0.75^2 = 0.4375.
    const Case cases[] = {
        {"bounceOut first arc", bounceOut(0.2f), 7.5625f * 0.04f},
        {"bounceOut second arc", bounceOut(0.5f), 0.765625f},
        {"bounceOut first landing", bounceOut(1 / 2.75f), 1.0f},
        {"bounceIn mirrors bounceOut", bounceIn(0.5f), 0.234375f},
        {"bounceInOut middle", bounceInOut(0.5f), 0.5f},
        {"exponentialOut", exponentialOut(0.5f), 1 - 1.0f / 32},
        {"exponentialIn", exponentialIn(0.5f), 1.0f / 32 - 1.0f / 1024},
        // (t - p/4) = 0: the sine term vanishes.
        {"elasticOut at p/4", elasticOut(0.075f, 0.3f), 1.0f},
        // 2^-5 * sin(5 pi / 6) + 1
        {"elasticOut overshoot", elasticOut(0.5f, 0.3f), 1.015625f},
        {"elasticIn undershoot", elasticIn(0.5f, 0.3f), -0.015625f},
        {"sineIn", sineIn(0.5f), 1 - 0.70710678f},
        {"sineOut", sineOut(0.5f), 0.70710678f},
        {"sineInOut", sineInOut(0.5f), 0.5f},
        {"quadraticInOut", quadraticInOut(0.25f), 0.125f},
        {"powerIn", powerIn(0.5f, 2), 0.25f},
        {"powerOut", powerOut(0.25f, 2), 0.5f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.value, c.expected, 1e-5f) << c.name;
}

// The in curves are the out curves turned about the middle.
TEST(Easing, InCurvesMirrorOutCurves) {
    // Counting in integers keeps rounding from piling up over the steps and lands exactly on 0 and
    // 1.
    for (int i = 0; i <= 100; ++i) {
        float t = static_cast<float>(i) / 100;
        EXPECT_NEAR(bounceIn(t), 1 - bounceOut(1 - t), 1e-5f) << t;
        EXPECT_NEAR(elasticIn(t, 0.3f), 1 - elasticOut(1 - t, 0.3f), 1e-5f) << t;
        EXPECT_NEAR(elasticIn(t, 0.4f), 1 - elasticOut(1 - t, 0.4f), 1e-5f) << t;
    }
}

// The bounce lands on 1 at each breakpoint and never leaves [0, 1]; a wrong
// constant shows up as a jump at a breakpoint.
TEST(Easing, BounceIsContinuousAndStaysInRange) {
    for (float breakpoint : {1 / 2.75f, 2 / 2.75f, 2.5f / 2.75f}) {
        // The first arc, 7.5625 t^2, has slope 5.5 at 1/2.75, so a sample 1e-4 before it lies
        // about 0.00055 below 1. That fits the 1e-3 tolerance, while a real jump would not.
        EXPECT_NEAR(bounceOut(breakpoint - 1e-4f), bounceOut(breakpoint + 1e-4f), 1e-3f)
            << breakpoint;
        EXPECT_NEAR(bounceOut(breakpoint), 1.0f, 2e-3f) << breakpoint;
    }
    for (int i = 0; i <= 1000; ++i) {
        float t = static_cast<float>(i) / 1000;
        EXPECT_GE(bounceOut(t), 0.0f);
        EXPECT_LE(bounceOut(t), 1.0f + 1e-6f);
    }
}

// The elastic curve settles: its swings around 1 shrink with 2^(-10t).
TEST(Easing, ElasticOutSwingsAroundOneAndSettles) {
    bool above = false;
    bool below = false;
    for (int i = 1; i < 100; ++i) {
        float t = static_cast<float>(i) / 100;
        float v = elasticOut(t, 0.3f);
        EXPECT_LE(std::abs(v - 1), std::exp2(-10 * t) + 1e-6f) << t;
        // The curve starts at 0, so its first rise is below 0.99 without any swing. Skipping t up
        // to 0.1 makes the flag depend on a later dip; for example at 0.3 the value is 1 - 2^-3 =
        // 0.875.
        if (t > 0.1f) above = above || v > 1.01f;
        if (t > 0.1f) below = below || v < 0.99f;
    }
    EXPECT_TRUE(above);
    EXPECT_TRUE(below);
}

}  // namespace

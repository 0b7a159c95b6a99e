/*
 * Computes eased progress with closed formulas that keep no state between calls. The curves first
 * settle t at or beyond either end, so their formulas only have to hold strictly between 0 and 1.
 * Mirrored and two-sided bounces reuse bounceOut, and periods and rates pass through a check
 * before they are used.
 */
#include "engine/actions/Easing.h"

#include <cmath>
#include <numbers>

namespace engine::easing {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A NaN period also fails the comparison and gets the default, so the elastic curves never divide
// by zero.
float validPeriod(float period) {
    return period > 0 ? period : kDefaultElasticPeriod;
}

float validRate(float rate) {
    return rate > 0 ? rate : 1.0f;
}

}  // namespace

float linear(float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return t;
}

float quadraticIn(float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return t * t;
}

float quadraticOut(float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return t * (2 - t);
}

float quadraticInOut(float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    if (t < 0.5f) return 2 * t * t;
    // The second half is the first turned around (0.5, 0.5): t = 0.75 gives u = 0.25 and 1 - 2 *
    // 0.0625 = 0.875.
    float u = 1 - t;
    return 1 - 2 * u * u;
}

float sineIn(float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return 1 - std::cos(t * kPi / 2);
}

float sineOut(float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return std::sin(t * kPi / 2);
}

float sineInOut(float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return -0.5f * (std::cos(kPi * t) - 1);
}

float powerIn(float t, float rate) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return std::pow(t, validRate(rate));
}

float powerOut(float t, float rate) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return std::pow(t, 1 / validRate(rate));
}

float exponentialIn(float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // Subtracting 2^-10 makes the curve leave from 0; just below t = 1 it is therefore about
    // 0.999.
    return std::exp2(10 * (t - 1)) - std::exp2(-10.0f);
}

float exponentialOut(float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return 1 - std::exp2(-10 * t);
}

float bounceOut(float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    constexpr float k = 7.5625f;
    if (t < 1 / 2.75f) return k * t * t;
    if (t < 2 / 2.75f) {
        // Shifting t centres the arc on its lowest point, here 0.75. At both edges the offset is
        // 0.5 / 2.75, which adds 0.25, so neighbouring arcs meet at 1.
        t -= 1.5f / 2.75f;
        return k * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return k * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return k * t * t + 0.984375f;
}

float bounceIn(float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return 1 - bounceOut(1 - t);
}

float bounceInOut(float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    if (t < 0.5f) return bounceIn(2 * t) * 0.5f;
    return bounceOut(2 * t - 1) * 0.5f + 0.5f;
}

float elasticOut(float t, float period) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    float p = validPeriod(period);
    // The p / 4 shift makes the sine -1 at t = 0, so the curve starts from 0. With p = 0.3 it
    // first crosses 1 at t = 0.075 and is about 1.354 at t = 0.15.
    return std::exp2(-10 * t) * std::sin((t - p / 4) * 2 * kPi / p) + 1;
}

// The mirror image of elasticOut: elasticIn(t) = 1 - elasticOut(1 - t).
float elasticIn(float t, float period) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    float p = validPeriod(period);
    float u = t - 1;
    return -std::exp2(10 * u) * std::sin((u - p / 4) * 2 * kPi / p);
}

}  // namespace engine::easing

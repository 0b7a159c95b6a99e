#pragma once
// Easing curves: pure functions that map the progress t of an action to an
// eased progress. Every curve gives exactly 0 at t <= 0 and exactly 1 at
// t >= 1, so an eased action still ends on its target value; in between,
// the elastic and back-swinging curves may leave [0, 1].

namespace engine::easing {

float linear(float t);

float quadraticIn(float t);
float quadraticOut(float t);
float quadraticInOut(float t);

float sineIn(float t);
float sineOut(float t);
float sineInOut(float t);

// t^rate and t^(1/rate); a non-positive rate counts as 1.
float powerIn(float t, float rate);
float powerOut(float t, float rate);

// exponentialOut(t) = 1 - 2^(-10t); exponentialIn(t) = 2^(10(t-1)) - 2^(-10).
float exponentialIn(float t);
float exponentialOut(float t);

// The classic bounce: four parabolic arcs of 7.5625 t^2 that land at 1.
float bounceOut(float t);
float bounceIn(float t);
float bounceInOut(float t);

// A spring that overshoots and settles; period is in units of the whole
// action (0.3 is the usual one). A non-positive period counts as 0.3.
inline constexpr float kDefaultElasticPeriod = 0.3f;
float elasticOut(float t, float period = kDefaultElasticPeriod);
float elasticIn(float t, float period = kDefaultElasticPeriod);

}  // namespace engine::easing

#pragma once
// The idle loop a customer character plays while it waits in an activity:
// "Idle" once, then every 2 seconds "Idle_EB" (one time in three) or "Idle"
// queued after the current animation. Shared by every customer activity.

namespace engine {
class Skeleton;
}

inline constexpr float kCustomerIdleQueueSeconds = 2.0f;

// Clears the customer's tracks and starts the loop as an action on it, so
// stopping the customer's actions stops the loop.
void runCustomerIdleLoop(engine::Skeleton* customer);

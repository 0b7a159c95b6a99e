#pragma once
// Hands work from another thread (the Android side's UI thread) to the
// game's main thread, where it runs at the start of the next frame.

#include <functional>

void runOnMainThread(std::function<void()> work);

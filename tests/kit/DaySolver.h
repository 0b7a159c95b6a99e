#pragma once
// The day solver now lives in the game's autoplay library.
#include "autoplay/DaySolver.h"

#pragma once
// The store's item shelves and vegetable counter: where each kind's goods
// stand. The picking customers take goods from these places and the
// replacement tasks fill them, so both read this one table.

#include "engine/base/Types.h"

// --- item shelves: kinds 1 to 10 -----------------------------------------------
inline constexpr int kItemKinds = 10;
// Places per kind; the places below are kind 1's, then kind 2's, and so on.
inline constexpr int kItemGoodsPerKind[kItemKinds] = {4, 3, 4, 3, 4, 4, 3, 4, 4, 4};
inline constexpr engine::Vec2 kItemShelfPlaces[] = {
    // kind 1
    {185.89f, 608.03f},
    {224.66f, 606.25f},
    {263.02f, 606.24f},
    {302.76f, 604.87f},
    // kind 2
    {392.79f, 603.92f},
    {475.41f, 606.24f},
    {430.19f, 598.03f},
    // kind 3
    {543.51f, 610.77f},
    {571.32f, 607.62f},
    {601.47f, 607.62f},
    {634.35f, 608.99f},
    // kind 4
    {701.08f, 598.44f},
    {764.52f, 599.4f},
    {823.43f, 596.66f},
    // kind 5
    {195.48f, 481.97f},
    {228.77f, 478.82f},
    {267.14f, 482.93f},
    {298.65f, 480.19f},
    // kind 6
    {351.68f, 477.86f},
    {390.45f, 480.19f},
    {427.44f, 476.08f},
    {465.81f, 476.07f},
    // kind 7
    {546.25f, 460.05f},
    {597.36f, 458.26f},
    {652.16f, 458.26f},
    // kind 8
    {183.15f, 347.69f},
    {230.14f, 345.91f},
    {272.62f, 344.54f},
    {317.83f, 345.91f},
    // kind 9
    {387.31f, 351.8f},
    {409.64f, 348.65f},
    {432.93f, 350.02f},
    {456.22f, 345.91f},
    // kind 10
    {525.7f, 349.06f},
    {576.8f, 350.02f},
    {623.39f, 351.39f},
    {668.6f, 351.38f},
};

// --- vegetable counter: kinds 1 to 12 --------------------------------------------
inline constexpr int kVegetableKinds = 12;
inline constexpr int kVegetableGoodsPerKind[kVegetableKinds] = {8, 6, 3, 4, 6, 5, 4, 7, 4, 6, 6, 4};
inline constexpr engine::Vec2 kVegetableCounterPlaces[] = {
    // kind 1
    {195.03f, 614.09f},
    {224.92f, 616.03f},
    {258.07f, 613.37f},
    {292.55f, 613.37f},
    {178.5f, 582.87f},
    {207.67f, 582.86f},
    {242.15f, 584.19f},
    {287.24f, 584.19f},
    // kind 2
    {383.36f, 620.73f},
    {422.53f, 622.66f},
    {470.28f, 618.68f},
    {384.07f, 586.85f},
    {430.49f, 592.16f},
    {478.23f, 589.5f},
    // kind 3
    {563.71f, 602.15f},
    {616.14f, 600},
    {656.64f, 600},
    // kind 4
    {758.67f, 611.44f},
    {825.7f, 613.38f},
    {763.36f, 577.57f},
    {833.65f, 584.2f},
    // kind 5
    {196.36f, 493.91f},
    {243.5f, 498},
    {292.56f, 496.67f},
    {181.16f, 458.23f},
    {238.19f, 458.21f},
    {281.95f, 460.88f},
    // kind 6
    {376.73f, 478.82f},
    {401.31f, 476.78f},
    {427.84f, 476.78f},
    {454.36f, 476.78f},
    {482.21f, 476.78f},
    // kind 7
    {562.39f, 474.84f},
    {598.2f, 470.87f},
    {634.73f, 471.47f},
    {668.49f, 470.87f},
    // kind 8
    {740.1f, 490.76f},
    {781.93f, 491.37f},
    {823.04f, 492.69f},
    {740.82f, 455.56f},
    {782.64f, 457.49f},
    {821.1f, 458.82f},
    {859.56f, 460.14f},
    // kind 9
    {204.32f, 359.46f},
    {270.02f, 361.4f},
    {205.04f, 318.96f},
    {271.34f, 324.26f},
    // kind 10
    {378.05f, 358.14f},
    {421.21f, 358.75f},
    {467.62f, 358.75f},
    {376.12f, 317.63f},
    {417.23f, 317.63f},
    {466.3f, 318.96f},
    // kind 11
    {554.44f, 339.57f},
    {579.35f, 339.18f},
    {604.22f, 342.83f},
    {625.44f, 340.18f},
    {650.64f, 344.16f},
    {674.51f, 342.83f},
    // kind 12
    {750.71f, 366.1f},
    {824.36f, 366.7f},
    {755.4f, 324.26f},
    {832.32f, 321.61f},
};

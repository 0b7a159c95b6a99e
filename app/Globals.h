#pragma once
// The game-wide state that the screens hand to each other. Plain globals,
// touched only from the engine's main thread. Slot indices 0 to 6 are used
// in the ten-entry flag arrays; entries 7 to 9 are never set.

#include <string>

// Sound on or off for the whole app.
extern bool music;
// Screen class, set once at launch.
extern bool isIphone;
extern int iWidth;
extern float BtnX;
// Slot 0 to 6 of the customer or manager task being served.
extern int LevelTag;
// Code of the activity layer that is open (0 none; see ActivityCode).
extern int SelectedLevel;
// Customer slot k still has a customer waiting.
extern bool isBuyer[10];
// Manager task k is pending.
extern bool isDanger[10];
// Item numbers of the goods the current customer wants (entries 0 to 3).
extern int GlobelBuyItem[15];
// Skeleton name of the customer standing at slot k.
extern std::string spName[10];
// Skeleton name of the fruit-stall character.
extern std::string FruitChar;
// The locked cake option that the requested video will unlock (1 to 10).
extern int buyCake;
// A rewarded video has been watched and its reward not yet used.
extern bool isCheck;

// Activity codes held in SelectedLevel.
enum ActivityCode {
    kActivityNone = 0,
    kFireSafty = 1,
    kVegetableReplacement = 2,
    kSaleBoard = 3,
    kItemReplacement = 4,
    kTrollyView = 5,
    kToyView = 6,
    kCandyMixture = 7,
    kVegetablePick = 8,
    kItemPick = 9,
    kWeightMachinView = 10,
    kCakeView = 11,
    kBillPayView = 12,
    kColdDrinkView = 13,
    kCandyPick = 14,
    kFoodCourt = 15,
    kBagView = 16,
    kLightView = 17,
    kFruitView = 18,
};

// Persisted settings keys.
inline constexpr const char* kKeyFirstTime = "FirstTime";
inline constexpr const char* kKeyDay = "Day";
inline constexpr const char* kKeyUnlockLevel = "UnlockLevel";

// Puts every global back to its value at library load (the test kit uses
// this between tests; the game itself never resets them as a whole).
void resetGlobals();

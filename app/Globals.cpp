/*
 * Defines the shared globals with their load-time values. resetGlobals() repeats those values by
 * hand, so a new global or a changed initial value needs the same edit in both places.
 */
#include "app/Globals.h"

#include <algorithm>

bool music = true;
bool isIphone = false;
int iWidth = 0;
float BtnX = 0.0f;
int LevelTag = 0;
int SelectedLevel = 0;
bool isBuyer[10] = {};
bool isDanger[10] = {};
int GlobelBuyItem[15] = {};
std::string spName[10];
std::string FruitChar;
int buyCake = 0;
bool isCheck = false;

void resetGlobals() {
    music = true;
    isIphone = false;
    iWidth = 0;
    BtnX = 0.0f;
    LevelTag = 0;
    SelectedLevel = 0;
    // std::begin and std::end cover the whole array, including entries the game leaves unused.
    std::fill(std::begin(isBuyer), std::end(isBuyer), false);
    std::fill(std::begin(isDanger), std::end(isDanger), false);
    std::fill(std::begin(GlobelBuyItem), std::end(GlobelBuyItem), 0);
    for (auto& name : spName)
        name.clear();
    FruitChar.clear();
    buyCake = 0;
    isCheck = false;
}

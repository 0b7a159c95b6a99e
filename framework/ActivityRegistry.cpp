/*
 * Keeps a changeable table that turns an activity code into a factory for its class, and two fixed
 * lists that turn a slot into a code. The steps join up: a slot gives a code, find() gives that
 * code's entry, and the entry's create makes the layer. The table lives for the whole run, so
 * changes by add() and remove() last until reset(). Both lookups report a miss by value,
 * kActivityNone or null, which the caller has to check.
 */
#include "framework/ActivityRegistry.h"

#include <iterator>
#include <map>
#include <vector>

#include "activities/customer/BillPayView.h"
#include "activities/customer/CakeView.h"
#include "activities/customer/CandyPick.h"
#include "activities/customer/ColdDrinkView.h"
#include "activities/customer/ItemPick.h"
#include "activities/customer/VegetablePick.h"
#include "activities/customer/WeightMachinView.h"
#include "activities/funzone/BagView.h"
#include "activities/funzone/FoodCourt.h"
#include "activities/funzone/FruitView.h"
#include "activities/funzone/LightView.h"
#include "activities/manager/CandyMixture.h"
#include "activities/manager/FireSafty.h"
#include "activities/manager/ItemReplacement.h"
#include "activities/manager/SaleBoard.h"
#include "activities/manager/ToyView.h"
#include "activities/manager/TrollyView.h"
#include "activities/manager/VegetableReplacement.h"
#include "app/Globals.h"
#include "framework/ActivityLayer.h"

namespace {

// The activity classes built into the game, one line per class:
//   {kItemPick, "ItemPick", [] { return ItemPick::create(); }},
std::map<int, ActivityEntry> builtInTable() {
    const std::vector<ActivityEntry> entries = {
        {kFireSafty, "FireSafty", [] { return FireSafty::create(); }},
        {kVegetableReplacement, "VegetableReplacement",
         [] { return VegetableReplacement::create(); }},
        {kItemReplacement, "ItemReplacement", [] { return ItemReplacement::create(); }},
        {kBillPayView, "BillPayView", [] { return BillPayView::create(); }},
        {kWeightMachinView, "WeightMachinView", [] { return WeightMachinView::create(); }},
        {kVegetablePick, "VegetablePick", [] { return VegetablePick::create(); }},
        {kItemPick, "ItemPick", [] { return ItemPick::create(); }},
        {kCandyPick, "CandyPick", [] { return CandyPick::create(); }},
        {kBagView, "BagView", [] { return BagView::create(); }},
        {kFoodCourt, "FoodCourt", [] { return FoodCourt::create(); }},
        {kColdDrinkView, "ColdDrinkView", [] { return ColdDrinkView::create(); }},
        {kFruitView, "FruitView", [] { return FruitView::create(); }},
        {kLightView, "LightView", [] { return LightView::create(); }},
        {kCandyMixture, "CandyMixture", [] { return CandyMixture::create(); }},
        {kTrollyView, "TrollyView", [] { return TrollyView::create(); }},
        {kCakeView, "CakeView", [] { return CakeView::create(); }},
        {kToyView, "ToyView", [] { return ToyView::create(); }},
        {kSaleBoard, "SaleBoard", [] { return SaleBoard::create(); }},
    };
    // Keyed by code, so if two lines shared a code the later one would win. Entries with an empty
    // create are left out, as in add(), so whatever find() returns has a create that can be
    // called.
    std::map<int, ActivityEntry> table;
    for (const ActivityEntry& entry : entries)
        if (entry.create) table[entry.code] = entry;
    return table;
}

// Only the main thread touches the table.
std::map<int, ActivityEntry>& table() {
    // Built on the first call, so even an early add() lands on top of the built-in entries.
    static std::map<int, ActivityEntry> current = builtInTable();
    return current;
}

// Slot 0 to 6 -> activity code, in slot order.
constexpr int kCustomerCodes[] = {kVegetablePick, kItemPick,      kWeightMachinView, kCakeView,
                                  kBillPayView,   kColdDrinkView, kCandyPick};
constexpr int kManagerCodes[] = {kFireSafty,       kVegetableReplacement, kSaleBoard,
                                 kItemReplacement, kTrollyView,           kToyView,
                                 kCandyMixture};

// N comes from the array itself, so a longer list widens the accepted slots without another edit.
// With seven codes, slots -1 and 7 both give kActivityNone.
template <size_t N>
int codeOfSlot(const int (&codes)[N], int slot) {
    if (slot < 0 || slot >= static_cast<int>(N)) return kActivityNone;
    return codes[slot];
}

}  // namespace

// The pointer leads into the table, not to a copy. Adding other codes leaves it valid; remove() of
// this code or reset() ends it.
const ActivityEntry* ActivityRegistry::find(int code) {
    auto found = table().find(code);
    return found == table().end() ? nullptr : &found->second;
}

void ActivityRegistry::add(ActivityEntry entry) {
    // An entry that cannot make its class would only be found to fail later.
    if (!entry.create) return;
    int code = entry.code;
    table()[code] = std::move(entry);
}

// A code that is not in the table is ignored.
void ActivityRegistry::remove(int code) {
    table().erase(code);
}

// Drops added entries and brings back removed or replaced built-in ones.
void ActivityRegistry::reset() {
    table() = builtInTable();
}

int customerActivityCode(int slot) {
    return codeOfSlot(kCustomerCodes, slot);
}

int managerActivityCode(int slot) {
    return codeOfSlot(kManagerCodes, slot);
}

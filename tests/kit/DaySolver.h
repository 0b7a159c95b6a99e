#pragma once
// A whole store day played the way a child plays it: taps and drags at
// positions read from the running scene (node boxes, names, tags and the
// dump's state), the clock stepped in frames. Each step reports what went
// wrong as text (empty when it went through), so the solver serves tests
// and benchmarks alike and needs no test framework.

#include <functional>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "engine/base/Json.h"
#include "engine/scene/Node.h"

namespace kit {

enum class Payment { Cash, Card };

class DaySolver {
  public:
    static constexpr engine::Vec2 kPlayButton{516, 410};

    explicit DaySolver(GameSession& session) : session_(session) {}

    // Manager and customer slots whose activity is built.
    static bool isBuiltManagerSlot(int slot);
    static bool isBuiltCustomerSlot(int slot);

    // --- the day's steps; each returns an empty text or the fault ------------
    // From the title screen (just launched) to the store just set up.
    std::string enterStore();
    // The clock, then every piece of dirt; returns with the task marks showing.
    std::string cleanFloor();
    // Taps the clock as soon as it shows; returns with the tool ready.
    std::string openClock();
    // Drags the tool over every piece of dirt in one drag; returns as the
    // manager phase begins.
    std::string cleanDirt();
    // Opens the pending task of the slot from its mark, plays and closes it.
    std::string doManagerTask(int slot);
    // Taps the open sign; the customers are drawn then.
    std::string openShop();
    // Serves the waiting customer of the slot through the checkout.
    std::string serveCustomer(int slot, Payment payment);
    // From the last customer through the closed sign and the night to the
    // next day's store.
    std::string closeDay();
    // All of it; the payment alternates from cash.
    std::string playDay();
    // A day from the store just set up (after enterStore, or the night before)
    // to the next day's store.
    std::string playStoreDay();

    // --- reading the scene ----------------------------------------------------------
    std::string sceneName() const;
    engine::Node* store() const;
    engine::Json storeState() const;
    std::vector<int> storeSlots(const char* field) const;
    engine::Node* findByName(const std::string& name) const;
    engine::Node* findByClass(const std::string& className) const;
    std::vector<engine::Node*> findAll(const std::function<bool(const engine::Node&)>& match) const;
    // The first node findAll would give, or null.
    engine::Node* findFirst(const std::function<bool(const engine::Node&)>& match) const;
    static engine::Vec2 centreOf(const engine::Node* node);

    // --- the activities' solvers, each played from its layer --------------------
    std::string solveItemReplacement(const engine::Node* layer);
    // The counter's old vegetables onto the tray, then the fresh ones back.
    std::string solveVegetablesToTray(const engine::Node* layer);
    std::string solveVegetablesToCounter(const engine::Node* layer);
    std::string solveVegetableReplacement(const engine::Node* layer);
    std::string solveFireSafty(const engine::Node* layer);
    std::string solveSaleBoard(const engine::Node* layer);
    std::string solvePicking(const engine::Node* layer);
    std::string solveWeighing(const engine::Node* layer);
    // The notes into the slot, the wanted button, the drink to the customer,
    // the next button.
    std::string solveColdDrink(const engine::Node* layer);
    // The whole checkout: its steps below in turn, and the bill checked
    // against the prices of the goods the customer took.
    std::string solveCheckout(const engine::Node* layer, Payment payment);
    // The checkout's steps, for the tests that play it step by step.
    // The good lying still on the checkout layer's belt, on screen; null
    // when none.
    engine::Node* checkoutGoodOnBelt(const engine::Node* layer) const;
    // Scans every good; `displays` gets the display after each scan.
    std::string scanCheckoutGoods(const engine::Node* layer,
                                  std::vector<std::string>* displays = nullptr);
    // The goods on the belt are the ones the customer took (when its
    // activity's solver saw them), each scan adds a price and the prices add
    // up to the bill's total.
    std::string checkBill(const engine::Node* layer, const std::vector<std::string>& displays);
    // The choice on the payment popup; returns with the notes or the card ready.
    std::string chooseCheckoutPayment(const engine::Node* layer, Payment payment);
    // The notes still to sort, in creation order.
    std::vector<engine::Node*> looseCheckoutNotes() const;
    // The topmost note into its compartment until `leave` are left.
    std::string sortCheckoutNotes(const engine::Node* layer, size_t leave = 0);
    // The card into the machine; returns as it asks for the amount.
    std::string insertCheckoutCard(const engine::Node* layer);
    // The card inserted, the amount it asks for (checked against the bill),
    // OK, a PIN, OK; returns with the receipt ready.
    std::string payCheckoutByCard(const engine::Node* layer);
    // The printed bill to the customer and the next button; returns with the
    // checkout closed.
    std::string handOverCheckoutBill(const engine::Node* layer);
    std::string solveCandyMixture(const engine::Node* layer);
    std::string solveTrolly(const engine::Node* layer);
    // Serves the cake customer to the end: its layer closes by the next button.
    std::string solveCake(const engine::Node* layer);
    // Bag packing: one tool from the belt into the bag that wants it, and
    // the whole game to its win (the next button showing).
    std::string packBag(const engine::Node* layer);
    std::string solveBag(const engine::Node* layer);
    // Food court: the order of the customer at the counter onto the tray,
    // the full tray to the customer, and the whole game to its win.
    std::string fillFoodTray(const engine::Node* layer);
    std::string serveFoodTray(const engine::Node* layer);
    std::string solveFoodCourt(const engine::Node* layer);
    // Eight wanted fruits from the shelves into the basket; returns with the
    // next button showing.
    std::string solveFruit(const engine::Node* layer);
    // The tutorial, then one level won and Next; the game plays on.
    std::string solveLight(const engine::Node* layer);

    // --- the fun zone ------------------------------------------------------------------
    // From the store: opens the map that holds the game of the code from its
    // store bubble, opens the game from its icon, plays it with its solver,
    // leaves it (its next button, or the previous button and the leave
    // confirmation) and goes back from the map to the store.
    std::string playFunZoneGame(int code);
    // The three broken toys in turn: needle over the stitches, parts onto
    // their places, towel over the checkpoints the layer reports.
    std::string solveToy(const engine::Node* layer);

    // --- any open activity, played from its layer (the soak's way in) --------
    // Whether the kit can play the activity of the code.
    static bool hasSolver(int code);
    std::string solveOpenActivity(int code, const engine::Node* layer) {
        return playActivity(code, layer);
    }

    // --- input ---------------------------------------------------------------------------
    void tap(engine::Vec2 point) { session_.tap(point); }
    void tapNode(const engine::Node* node) { tap(centreOf(node)); }
    // Down at from, a move every frame over frames frames, up at to.
    void dragBetween(engine::Vec2 from, engine::Vec2 to, int frames = 12);
    void wait(double seconds) { session_.wait(seconds); }
    // Steps frames until the condition holds (at most seconds).
    bool waitUntil(const std::function<bool()>& done, double seconds);

  private:
    // Plays the open activity of the code with its solver.
    std::string playActivity(int code, const engine::Node* layer);

    GameSession& session_;
    // The kinds of the goods the customer took in its activity, as its
    // solver saw them; empty when it saw none. The checkout's belt must hold
    // them.
    std::vector<int> taken_;
};

}  // namespace kit

#pragma once
// BillPayView: the checkout. The customer walks up to the counter, the goods
// come one by one along the belt and the child drags each over the scanner
// while the display adds up the bill. Then the counter slides away and the
// customer pays: in cash (each note sorted into its drawer compartment) or by
// card (card inserted, amount and PIN typed on the keypad, receipt handed
// over). Either way the register prints the bill, the child hands it to the
// customer, and the overlay's next button leads back to the store.
//
// Opened by the picking and weighing activities (goods by LevelTag from
// GlobelBuyItem) or by the store's dispatch for slot 4 (no goods: payment
// starts right after the walk-in).
//
// The play is split over two sources of this one class:
//   BillPayView.cpp         set-up, goods and belt, scanning, touch dispatch
//   BillPayViewPayment.cpp  payment choice, cash, card, bill hand-over
//
// Carried objects (the card, the card receipt, the printed bill) are
// waiting (not yet offered), available, dragged or delivered; only an
// available one can be taken, and a delivered one never comes back.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "framework/ActivityLayer.h"

namespace engine {
class Label;
class ParticleSystem;
class Skeleton;
}  // namespace engine

class BillPayView : public ActivityLayer {
  public:
    BillPayView();
    static std::shared_ptr<engine::Scene> createScene();
    static std::shared_ptr<BillPayView> create();
    std::string className() const override { return "BillPayView"; }
    // Besides the base's: {"phase", "goods", "beltIndex", "scanned",
    //  "billTotal", "display", "payment", "paymentStep", "pinDigits",
    //  "notes", "notesPlaced", "card", "receipt", "bill"}
    engine::Json stateForDump() const override;

    // Builds the goods of the current LevelTag and shuffles their order.
    void RandomItem();
    // One step of the belt, or the walk to payment when no good is left.
    void TrakMove();
    // 1 cash, anything else card.
    void PaymentOption(int option);

    // --- the bill, as pure functions -------------------------------------
    static constexpr std::array<int, 5> kBillTotals{32, 42, 61, 71, 82};
    // The key value of the keypad's OK key, and what step 4 expects.
    static constexpr int kOkKey = 10;
    static constexpr int kAnyDigit = -2;
    // The four prices that add up to the total; all 0 for another total.
    static std::array<float, 4> priceList(int total);
    // The display for a running total: "07.35" below 10, "17.60" above.
    static std::string displayText(float runningTotal);
    // The display of a candy bill: the whole total, "82.00".
    static std::string candyDisplayText(int total);
    // The picture number of vegetable kind 1 to 12 ("WM_Item%d.png");
    // another kind keeps its own number.
    static int vegetablePicture(int kind);
    // The key the keypad waits for at a payment step: a digit, kOkKey,
    // kAnyDigit (the PIN) or -1 (none).
    static int expectedKey(int step, int tensDigit, int onesDigit);

    // One note the customer hands over: its type 1 to 4 and its place, the
    // index in place list A (types 1, 2) or B (types 3, 4).
    struct HandedNote {
        int type = 1;
        int place = 0;
    };
    // The notes of a bill total in creation order; oddDraw picks the
    // second note of 61 (type 4 when odd, 2 when even).
    static std::vector<HandedNote> notesFor(int total, bool oddDraw);

  protected:
    bool buildActivity() override;
    bool TouchBegan(const engine::Touch& touch) override;
    void TouchMoved(const engine::Touch& touch) override;
    void TouchEnded(const engine::Touch& touch) override;

  private:
    enum class CarryState { Waiting, Available, Dragged, Delivered };
    struct Carried {
        std::shared_ptr<engine::Sprite> sprite;
        CarryState state = CarryState::Waiting;
        engine::Vec2 returnPoint;
    };
    struct Note {
        std::shared_ptr<engine::Sprite> sprite;
        int type = 1;
        bool placed = false;
    };

    // --- set-up (BillPayView.cpp) --------------------------------------------
    void createCustomer();
    void createCounter();
    void createBursts();
    void runIdleLoop();

    // --- scanning (BillPayView.cpp) ---------------------------------------------
    bool touchGoods(engine::Vec2 point);
    void dragGood(engine::Vec2 point);
    void scanGood(int index);
    void updateDisplay();
    void restartItemBurst(engine::Vec2 position);

    // --- payment (BillPayViewPayment.cpp) ---------------------------------------
    void createNotes();
    void drawBill();
    void createPaymentObjects();
    void createCardMachine();
    void startPaymentPhase();
    bool touchKeys(engine::Vec2 point);
    bool touchPopup(engine::Vec2 point);
    bool touchNotes(engine::Vec2 point);
    void dragNote(engine::Vec2 point);
    void placeNote(int index);
    void finishCash();
    void pressKey(int key);
    void runStatusSequence();
    void insertCard();
    void deliverReceipt();
    void printBill();
    void deliverBill();
    // Shared carrying of the card, the receipt and the bill.
    bool pickUp(Carried& carried, engine::Vec2 point);
    void putBack(Carried& carried);
    bool inCustomerArea(engine::Vec2 position) const;

    // Scanning state.
    int goodsCount_ = 0;
    int beltIndex_ = -1;
    int selectedGood_ = -1;
    int scannedCount_ = 0;
    engine::Vec2 returnPoint_;
    std::vector<std::shared_ptr<engine::Sprite>> goods_;
    float runningTotal_ = 0;
    int priceIndex_ = 0;

    // The bill.
    int billTotal_ = 0;
    int tensDigit_ = 0, onesDigit_ = 0;
    std::array<float, 4> prices_{};

    // Payment state.
    bool paying_ = false;
    int paymentOption_ = 0;
    int paymentStep_ = 0;
    int pinDigits_ = 0;
    int notesPlaced_ = 0;
    int selectedNote_ = -1;
    bool notesCleared_ = false;
    std::vector<Note> notes_;
    std::array<engine::Vec2, 4> placesA_{}, placesB_{};
    Carried card_, receipt_, bill_;

    // Scene.
    std::shared_ptr<engine::Sprite> background_;
    std::shared_ptr<engine::Skeleton> customer_;
    std::shared_ptr<engine::Layer> beltLayer_;
    std::shared_ptr<engine::Sprite> belt_, counter_, register_, scanner_, scannerLight_;
    std::shared_ptr<engine::Node> scanPoint_, customerArea_, cardSlot_;
    std::array<std::shared_ptr<engine::Node>, 4> compartments_;
    std::shared_ptr<engine::Label> display_;
    std::shared_ptr<engine::ParticleSystem> itemBurst_, finishBurst_;
    std::shared_ptr<engine::Layer> popup_, machine_;
    std::shared_ptr<engine::Sprite> cashButton_, cardButton_;
    std::shared_ptr<engine::Sprite> darkOverlay_, printout_, cardInMachine_;
    std::array<std::shared_ptr<engine::Sprite>, 11> keys_;
    std::shared_ptr<engine::Label> statusText_, amountPrompt_, tensLabel_, onesLabel_, pinPrompt_;
    std::array<std::shared_ptr<engine::Label>, 4> stars_;
};

// The checkout's payment phase: the popup, the cash drawer, the card
// machine's keypad, the receipt and the bill, and how the checkout closes.
#include <algorithm>
#include <map>

#include "bill_pay_fixture.h"

namespace billpaytest {
namespace {

class BillPayPaymentTest : public BillPayFixture {};

using Calls = std::vector<std::string>;

TEST_F(BillPayPaymentTest, AWholeCheckoutInCashAndByCard) {
    struct Case {
        const char* name;
        int slot;
        int option;
        bool waitingBefore;
        Calls calls;
    };
    const Case cases[] = {
        // Handed over by a picking activity (its flag already cleared).
        {"shelf items, cash", 1, 1, false, {"Checkbuyer", "checkAd"}},
        {"vegetables, card", 0, 2, false, {"Checkbuyer", "checkAd"}},
        // Opened by the store for its waiting slot: served only now.
        {"store's slot 4, card", 4, 2, true, {"Checkbuyer", "checkAd"}},
        {"candy, cash", 6, 1, true, {"Checkbuyer", "checkAd"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(openCheckout(c.slot, 0, 0, kTablet, c.waitingBefore), nullptr);
        // The cases pass 0 as the total, so the amount in play has to be read back from the
        // checkout before the card digits can be checked.
        int total = stateInt("billTotal");
        playUntilPayment(c.option);
        if (c.option == 1) {
            sortNotes();
            EXPECT_EQ(stateInt("notesPlaced"), stateInt("notes"));
        } else {
            // Integer division and remainder split the two-digit total: 42 must show 4 in the tens
            // and 2 in the ones.
            EXPECT_EQ(text("TensDigit"), std::to_string(total / 10));
            EXPECT_EQ(text("OnesDigit"), std::to_string(total % 10));
            payByCard();
            handOver("CardReceipt");
        }
        // Paying alone must not serve the customer: the flag keeps its opening value until the
        // bill is handed over.
        EXPECT_EQ(isBuyer[c.slot], c.waitingBefore);
        handOverBillAndLeave();
        EXPECT_FALSE(isBuyer[c.slot]);
        // Whole lists are compared, so an extra, repeated or swapped store call fails too.
        EXPECT_EQ(store_->calls, c.calls);
        EXPECT_EQ(checkout(), nullptr);
        EXPECT_EQ(SelectedLevel, 0);
        std::vector<std::string> sounds;
        for (const engine::Json& e : events("sound", "play"))
            sounds.push_back(e.get("file").asString());
        // Each sound has to occur at least once; order and number of plays are left open.
        for (const char* file : {"Bill.mp3", "successparticle.mp3", "finishparticle.mp3"})
            EXPECT_NE(std::find(sounds.begin(), sounds.end(), file), sounds.end()) << file;
    }
}

TEST_F(BillPayPaymentTest, LeftEarlyTheSlotKeepsItsFlag) {
    struct Case {
        int slot;
        bool waiting;
        Calls calls;
    };
    // A handed-over customer was served already, so the store still sends
    // it out. (Opened for its own waiting slot, the checkout keeps the slot
    // pending like every store activity: activity_layer_test.cpp.)
    const Case cases[] = {{1, false, {"Checkbuyer", "checkAd"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        ASSERT_NE(openCheckout(c.slot, 0, 0, kTablet, c.waiting), nullptr);
        wait(2.5);
        tapNode(checkout()->hint()->previousButton());
        // Leaving goes through an alert: if the previous button raised none, there is nothing to
        // answer and the checks below would be meaningless.
        ASSERT_TRUE(session().answerAlert(-1));
        wait(0.1);
        EXPECT_EQ(checkout(), nullptr);
        EXPECT_EQ(isBuyer[c.slot], c.waiting);
        EXPECT_EQ(store_->calls, c.calls);
        EXPECT_EQ(SelectedLevel, 0);
    }
}

// Opens one checkout per total, checks where its notes wait, then tries each note in the wrong
// places before the right one. The type lists add up to their totals when types 1 to 4 count as
// 50, 10, 1 and 10: 82 is 50 + 10 + 10 + 1 + 1 + 10. Types 2 and 4 count the same, which is why 61
// has two valid lists.
TEST_F(BillPayPaymentTest, EachNoteFitsOnlyTheCompartmentOfItsType) {
    struct Case {
        int total;
        int secondNote;  // 61 only
        std::vector<int> types;
    };
    const Case cases[] = {
        {32, 0, {2, 2, 3, 3, 4}}, {42, 0, {2, 2, 3, 3, 4, 4}}, {61, 2, {1, 2, 3}},
        {61, 4, {1, 4, 3}},       {71, 0, {1, 2, 3, 4}},       {82, 0, {1, 2, 2, 3, 3, 4}},
    };
    // Types 1 and 2 wait at placesA, types 3 and 4 at placesB. Total 42 fills all four of placesB
    // with its types 3, 3, 4, 4.
    const std::vector<Vec2> placesA = {{807, 275}, {861, 242}, {812, 210}, {865, 190}};
    const std::vector<Vec2> placesB = {{808, 295}, {813, 218}, {865, 266}, {870, 195}};
    const std::map<int, std::pair<Vec2, float>> landing = {{1, {{192, 223}, 0.6f}},
                                                           {2, {{294, 228}, 0.6f}},
                                                           {3, {{387, 215}, 0.7f}},
                                                           {4, {{492, 223}, 0.7f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        ASSERT_NE(openCheckout(4, c.total, c.secondNote), nullptr);
        // Notes wait at scale 0 until cash is chosen.
        std::vector<int> types;
        // Collects the places already taken, so that two notes lying on the same spot fail.
        std::vector<Vec2> used;
        for (engine::Node* note : allNamed("Note")) {
            types.push_back(note->getTag());
            EXPECT_EQ(note->getScaleX(), 0);
            const auto& places = note->getTag() <= 2 ? placesA : placesB;
            EXPECT_NE(std::find(places.begin(), places.end(), note->getPosition()), places.end());
            EXPECT_EQ(std::find(used.begin(), used.end(), note->getPosition()), used.end());
            used.push_back(note->getPosition());
        }
        EXPECT_EQ(types, c.types);
        // The second argument is true only for a second note of type 4; both 0 and 2 pass false.
        EXPECT_EQ(BillPayView::notesFor(c.total, c.secondNote == 4).size(), c.types.size());

        playUntilPayment(1);
        EXPECT_EQ(dynamic_cast<engine::Sprite*>(named("Register"))->getTextureName(),
                  "BP_Machine2.png");
        // The loose notes are asked for anew each round, and the loop ends only because an
        // accepted note is no longer among them.
        while (!looseNotes().empty()) {
            engine::Node* note = looseNotes().back();
            int type = note->getTag();
            Vec2 home = note->getPosition();
            // Every other compartment and a point outside the drawer refuse it.
            std::vector<Vec2> refusals = {{700, 600}};
            for (int other = 1; other <= 4; ++other)
                if (other != type) refusals.push_back(compartmentCentre(other));
            // Four refusals per note: three foreign compartments and the outside point. Each must
            // restore the exact start position and full scale, or the next drag would begin
            // elsewhere.
            for (Vec2 to : refusals) {
                dragAbove(centreOf(note), to);
                EXPECT_EQ(note->getPosition(), home) << type;
                EXPECT_EQ(note->getScaleX(), 1);
            }
            int placed = stateInt("notesPlaced");
            drag(centreOf(note), compartmentCentre(type), 0.2);
            // The count rises on release, before the note has settled; its final position and
            // scale are read only after the wait below.
            EXPECT_EQ(stateInt("notesPlaced"), placed + 1);
            wait(0.35);
            // The last note is left out because completing the set makes the notes shrink to 0, so
            // its landing scale no longer holds.
            if (stateInt("notesPlaced") < stateInt("notes")) {
                EXPECT_EQ(note->getPosition(), landing.at(type).first);
                EXPECT_FLOAT_EQ(note->getScaleX(), landing.at(type).second);
            }
        }
        // The drawer closes, the notes go and the bill prints.
        wait(0.1);
        for (engine::Node* note : allNamed("Note"))
            EXPECT_EQ(note->getScaleX(), 0);
        EXPECT_EQ(dynamic_cast<engine::Sprite*>(named("Register"))->getTextureName(),
                  "BP_Machine1.png");
        EXPECT_TRUE(waitUntil([&] { return stateText("bill") == "available"; }, 1));
        EXPECT_EQ(named("Bill")->getScaleY(), 1);
    }
}

// Types a key sequence into a fresh card machine and checks where it stops. Steps 1 and 2 take the
// tens and ones digits, 3 an OK, 4 the four PIN digits, 5 another OK, and 6 is the dialing. A
// refused key changes nothing and does not reset progress: with 2 then 3, the 2 is ignored at step
// 1 and the 3 is accepted, which leaves step 2.
TEST_F(BillPayPaymentTest, TheKeypadTakesOnlyTheKeyOfEachStep) {
    // Total 32: the amount is 3 then 2. -1 stands for the OK key.
    constexpr int OK = -1;
    struct Case {
        const char* name;
        std::vector<int> keys;
        int step;
        int pinDigits;
    };
    const Case cases[] = {
        {"a wrong first digit", {2, 5}, 1, 0},
        {"OK before the amount", {OK}, 1, 0},
        {"OK after one digit", {3, OK}, 2, 0},
        {"the ones digit first", {2, 3}, 2, 0},
        {"the amount", {3, 2}, 3, 0},
        {"a digit instead of OK", {3, 2, 7}, 3, 0},
        {"amount confirmed", {3, 2, OK}, 4, 0},
        {"OK before the fourth PIN digit", {3, 2, OK, 5, 5, 5, OK}, 4, 3},
        {"any four digits", {3, 2, OK, 0, 0, 0, 0}, 5, 4},
        {"a fifth digit is not taken", {3, 2, OK, 1, 2, 3, 4, 5}, 5, 4},
        {"PIN confirmed", {3, 2, OK, 9, 8, 7, 6, OK}, 6, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(openCheckout(4, 32), nullptr);
        playUntilPayment(2);
        // Keys do nothing before the card is in.
        tapKey(3);
        EXPECT_EQ(stateInt("paymentStep"), 0);
        insertCard();
        // The expected digit is dimly visible from the start and turns fully opaque once its key
        // is accepted.
        EXPECT_EQ(named("TensDigit")->getOpacity(), 100);
        for (int key : c.keys)
            tapKey(key == OK ? BillPayView::kOkKey : key);
        EXPECT_EQ(stateInt("paymentStep"), c.step);
        EXPECT_EQ(stateInt("pinDigits"), c.pinDigits);
        // One star lights per accepted PIN digit, so three digits light stars 1 to 3. At step 6
        // all four are hidden again although pinDigits stays 4.
        for (int star = 1; star <= 4; ++star)
            EXPECT_EQ(named("PinStar" + std::to_string(star))->getOpacity(),
                      c.step < 6 && star <= c.pinDigits ? 255 : 0);
        if (c.step >= 2 && c.step <= 3) {
            EXPECT_EQ(named("TensDigit")->getOpacity(), 255);
        }
        if (c.step == 6) {
            EXPECT_EQ(text("StatusText"), "Dialing...");
        }
    }
}

TEST_F(BillPayPaymentTest, TheCardMachineRunsItsStatusAndShowsTheReceiptLast) {
    ASSERT_NE(openCheckout(4, 42), nullptr);
    playUntilPayment(2);
    // A card released away goes back and can be taken again.
    Vec2 home = named("Card")->getPosition();
    drag(centreOf(named("Card")), {300, 600}, 0.2);
    EXPECT_EQ(named("Card")->getPosition(), home);
    EXPECT_EQ(stateText("card"), "available");
    insertCard();
    for (int key : {4, 2, BillPayView::kOkKey, 1, 1, 1, 1})
        tapKey(key);
    tapNode(named("KeyOK"));
    // Seconds since the last OK.
    double okAt = session().time();
    // Waits until a moment counted from the OK, not for a fixed span, so the time used by the
    // drags in between does not add up. If 0.35 s have passed, waitTill(1.05) waits 0.7 s. Moments
    // must therefore be given in rising order.
    auto waitTill = [&](double at) { wait(okAt + at - session().time()); };
    struct Status {
        double at;
        const char* text;
    };
    // Each sample lies 0.05 s after a whole second, so a status that appears later than that is
    // caught showing the previous text.
    for (const Status& s :
         {Status{0.05, "Dialing..."}, Status{1.05, "Processing...\nPlease wait..."},
          Status{2.05, "Receiving..."}, Status{3.05, "Printing..."}}) {
        waitTill(s.at);
        EXPECT_EQ(text("StatusText"), s.text);
        // Until the card flow shows it, the receipt cannot be taken.
        handOver("CardReceipt");
        EXPECT_EQ(stateText("receipt"), "waiting");
        EXPECT_EQ(named("CardReceipt")->getOpacity(), 0);
    }
    // The two samples bracket the moment: the receipt has to become available between 6.2 and 6.4
    // s after the OK.
    waitTill(6.2);
    EXPECT_EQ(stateText("receipt"), "waiting");
    waitTill(6.4);
    EXPECT_EQ(stateText("receipt"), "available");
    EXPECT_EQ(named("CardReceipt")->getOpacity(), 255);
    EXPECT_EQ(text("StatusText"), "     Please     \n Insert Card");
    EXPECT_FALSE(named("MachinePrintout")->isVisible());
    EXPECT_FLOAT_EQ(named("CardMachine")->getScaleX(), 0.25f);
    // Handed over, the bill prints 0.3 s after it has shrunk.
    handOver("CardReceipt");
    EXPECT_EQ(stateText("receipt"), "delivered");
    handOverBillAndLeave();
    EXPECT_EQ(store_->calls, (Calls{"Checkbuyer", "checkAd"}));
}

TEST_F(BillPayPaymentTest, TheBillCanBeTakenOnlyOnceItHasPrinted) {
    ASSERT_NE(openCheckout(4, 71, 0, kTablet, true), nullptr);
    playUntilPayment(1);
    engine::Node* bill = named("Bill");
    Vec2 home = bill->getPosition();
    // Before and while printing, a drag from the bill takes nothing, and
    // neither does one from the invisible receipt of a cash payment.
    auto tryToTakeBill = [&] {
        // The box is read on every call because the bill grows while it prints; half its current
        // height keeps the touch on the visible part.
        engine::Rect box = bill->getWorldBoundingBox();
        session().touchDown({box.midX(), box.minY() + box.size.height / 2});
        step();
        session().touchMove(centreOf(named("CustomerArea")));
        session().touchUp(centreOf(named("CustomerArea")));
        EXPECT_EQ(bill->getPosition(), home);
    };
    tryToTakeBill();
    handOver("CardReceipt");
    // Leaves one note loose, so that the drop below starts the printing and the frame count begins
    // with it.
    sortNotes(1);
    engine::Node* last = looseNotes().back();
    drag(centreOf(last), compartmentCentre(last->getTag()), 0.1);
    int frames = 0;
    // Each try advances one frame, so the bill is grabbed at every stage of its growth. The limit
    // of 120 ends the loop if it never finishes, and more than 30 frames proves that it did not
    // appear at once.
    for (; bill->getScaleY() < 1 && frames < 120; ++frames)
        tryToTakeBill();
    EXPECT_GT(frames, 30);
    handOver("CardReceipt");
    EXPECT_EQ(stateText("receipt"), "waiting");
    EXPECT_TRUE(isBuyer[4]);
    ASSERT_TRUE(waitUntil([&] { return stateText("bill") == "available"; }, 2));
    EXPECT_EQ(bill->getScaleY(), 1);
    // Released away or cancelled, the printed bill comes back.
    for (bool cancel : {false, true}) {
        // A cancelled touch has to end like a release away from the customer; otherwise the bill
        // would stay where the finger left it.
        session().touchDown(centreOf(bill));
        step();
        session().touchMove({600, 300});
        step();
        if (cancel)
            session().touchCancel({600, 300});
        else
            session().touchUp({600, 300});
        step();
        EXPECT_EQ(bill->getPosition(), home);
        EXPECT_EQ(stateText("bill"), "available");
    }
    handOverBillAndLeave();
    EXPECT_EQ(store_->calls, (Calls{"Checkbuyer", "checkAd"}));
}

TEST_F(BillPayPaymentTest, ThePopupIgnoresTapsWhileItMoves) {
    ASSERT_NE(openCheckout(4, 82), nullptr);
    // Growing: a tap chooses nothing and presses nothing.
    ASSERT_TRUE(waitUntil([&] { return named("PaymentPopup")->getNumberOfRunningActions() > 0; }));
    // Six frames are about 0.1 s, well inside the popup's 0.3 s of growth.
    step(6);
    tapNode(named("CashButton"));
    step(3);
    EXPECT_FLOAT_EQ(named("CashButton")->getScaleX(), 1.0f);
    // Lets the popup settle before reading the payment, so an early tap that was merely delayed
    // would show up too.
    wait(2);
    EXPECT_EQ(stateText("payment"), "none");
    EXPECT_TRUE(popupReady());
    // Chosen: the other button does nothing while the popup leaves.
    tapNode(named("CashButton"));
    wait(0.4);
    EXPECT_FLOAT_EQ(named("CashButton")->getScaleX(), 1.0f);
    tapNode(named("CardButton"));
    wait(1.2);
    // The first choice stands, and the card machine keeps its small resting scale because the card
    // branch never began.
    EXPECT_EQ(stateText("payment"), "cash");
    EXPECT_FLOAT_EQ(named("CardButton")->getScaleX(), 0.6f);
    EXPECT_FLOAT_EQ(named("CardMachine")->getScaleX(), 0.25f);
    EXPECT_EQ(named("PaymentPopup")->getScaleX(), 0);
}

}  // namespace
}  // namespace billpaytest

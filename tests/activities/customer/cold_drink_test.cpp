// The cold-drink customer: the scene it builds, the notes and the display,
// the buttons, the dispensing and the hand-over, the guards against wrong
// and early touches, and leaving early.
#include <cmath>

#include "cold_drink_fixture.h"
#include "engine/media/Skeleton.h"

namespace colddrinktest {
namespace {

class ColdDrinkTest : public ColdDrinkFixture {};

// A plain test without the fixture, since displayText is called on the class and needs no layer.
TEST(ColdDrinkDisplay, TheDisplayShowsWholeUnitsWithTwoDigits) {
    EXPECT_EQ(ColdDrinkView::displayText(0), "00.00");
    EXPECT_EQ(ColdDrinkView::displayText(1), "01.00");
    EXPECT_EQ(ColdDrinkView::displayText(4), "04.00");
}

// Plays the paying part for all nine drinks. openDrinks launches a new store on each pass, so
// nothing is carried over from the drink before.
TEST_F(ColdDrinkTest, EachDrinkBringsAsManyNotesAsItCostsAndTheDisplayCountsThem) {
    // Indexed by drink number less one: drink 2 costs 4 and must bring four notes.
    const int prices[9] = {2, 4, 2, 3, 3, 2, 4, 3, 4};
    for (int wanted = 1; wanted <= 9; ++wanted) {
        SCOPED_TRACE(testing::Message() << "drink " << wanted);
        ASSERT_NE(openDrinks(wanted), nullptr);
        int price = prices[wanted - 1];
        auto* picture = sprite("WantedDrink");
        ASSERT_NE(picture, nullptr);
        // The picture carries its price as the node's tag.
        EXPECT_EQ(picture->getTag(), price);
        EXPECT_EQ(picture->getTextureName(), "CD_Drink" + std::to_string(wanted) + ".png");
        EXPECT_EQ(drink()->getTextureName(), picture->getTextureName());
        ASSERT_EQ(static_cast<int>(notes().size()), price);
        EXPECT_EQ(display(), "00.00");
        waitForNotes();
        engine::Node* tray = findByName("Tray");
        std::vector<std::string> shown;
        for (int k = 1; k <= price; ++k) {
            feedOne();
            // feedOne can fail only its own call; the test has to stop here itself.
            if (HasFatalFailure()) return;
            shown.push_back(display());
            // The tray stays until the last note is in.
            EXPECT_EQ(tray->getNumberOfRunningActions(), k == price ? 1 : 0);
        }
        // For a price of 3 this gives 01.00, 02.00 and 03.00: the display must have moved by one
        // whole unit at each note, not just ended on the right sum.
        std::vector<std::string> expected;
        for (int k = 1; k <= price; ++k)
            expected.push_back("0" + std::to_string(k) + ".00");
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(soundCount("NotePut.mp3"), price);
        for (engine::Sprite* note : notes()) {
            // Fed notes stay in the scene, so notes() still finds them. They vanish by their scale
            // of 0, not by their opacity, which is just one below full.
            EXPECT_EQ(note->getOpacity(), 254);
            EXPECT_FLOAT_EQ(note->getScaleX(), 0);
        }
        // The tray goes away down; the arrow points at the wanted button.
        wait(1.1);
        EXPECT_LT(tray->getPositionY(), 0);
        engine::Sprite* arrow = drinks()->hint()->arrow();
        // The arrow stands in the button's column and above it, so it points down at the drink to
        // press.
        EXPECT_FLOAT_EQ(arrow->getPositionX(), wantedButton()->getPositionX());
        EXPECT_GT(arrow->getPositionY(), wantedButton()->getPositionY());
    }
}

// Checks the layout first and the movements after it, at two moments: once the customer has walked
// in, and once the bubble and the tray have come.
TEST_F(ColdDrinkTest, TheSceneAndTheWalkInOnBothScreenClasses) {
    struct Case {
        const char* name;
        engine::Size size;
        float customerX;  // after the walk
        float backgroundScaleX;
    };
    // The phone class has the customer stop 70 further left and stretches the background, while
    // the layer itself keeps its scale of 1.
    const Case cases[] = {{"tablet", kTablet, 85, 1}, {"phone", kPhone, 15, 1.26f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColdDrinkView* layer = openDrinks(0, c.size);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(SelectedLevel, kColdDrinkView);
        EXPECT_FLOAT_EQ(layer->getScaleX(), 1);
        EXPECT_FLOAT_EQ(findByTexture("TV_Bg.jpg")->getScaleX(), c.backgroundScaleX);
        // Nine buttons, nine plates each with its price.
        const char* prices[9] = {"2.00", "4.00", "2.00", "3.00", "3.00",
                                 "2.00", "4.00", "3.00", "4.00"};
        for (int n = 1; n <= 9; ++n) {
            ASSERT_NE(button(n), nullptr);
            EXPECT_EQ(button(n)->getOpacity(), 255);
            engine::Node* plate = findByName("PricePlate" + std::to_string(n));
            ASSERT_NE(plate, nullptr);
            // Makes sure there is a child before front() is used on the list below.
            ASSERT_EQ(plate->getChildren().size(), 1u);
            auto* label = dynamic_cast<engine::Label*>(plate->getChildren().front().get());
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->getString(), prices[n - 1]);
            EXPECT_EQ(label->getFontFile(), "digital.ttf");
        }
        auto* customer = dynamic_cast<engine::Skeleton*>(findByClass("Skeleton"));
        ASSERT_NE(customer, nullptr);
        EXPECT_EQ(customer->getSkeletonName(), "Girls_New");
        // The walk begins left of the layer's edge. This must be read before time passes, as the
        // customer is already set to the Run animation.
        EXPECT_EQ(customer->getPosition(), (Vec2{-135, 200}));
        EXPECT_EQ(customer->getCurrentAnimationName(1), "Run");
        wait(1.05);
        EXPECT_FLOAT_EQ(customer->getPositionX(), c.customerX);
        EXPECT_EQ(customer->getCurrentAnimationName(1), "Idle");
        // The bubble grows, the notes come up with the tray and the hand
        // shows the way to the slot.
        wait(1.5);
        EXPECT_FLOAT_EQ(findByName("WantedBubble")->getScaleX(), 1);
        for (engine::Sprite* note : notes())
            EXPECT_GT(note->getPositionY(), 150);
        EXPECT_LT(drinks()->hint()->hand()->getPositionX(), 1000);
        // The drink exists from the beginning but has no size until it is dispensed.
        EXPECT_EQ(drink()->getScaleX(), 0);
        EXPECT_EQ(stateText("drink"), "machine");
    }
}

// Follows one play from the dispensed drink to the closed layer and checks when the customer
// counts as served.
TEST_F(ColdDrinkTest, ServedTheCustomerTakesTheDrinkAndTheNextButtonCloses) {
    ColdDrinkView* layer = openDrinks(4);
    ASSERT_NE(layer, nullptr);
    payAll();
    // Removes the sounds of the notes, so the list below holds only those of the button and the
    // machine.
    clearEvents();
    dispense();
    EXPECT_EQ(sounds(), (std::vector<std::string>{"TapSound.mp3", "ColdDrinkMachin.mp3"}));
    // The hint arrow is put away by moving it far outside the screen.
    EXPECT_EQ(layer->hint()->arrow()->getPosition(), (Vec2{10000, 10000}));
    EXPECT_EQ(display(), "00.00");
    EXPECT_FLOAT_EQ(findByName("WantedBubble")->getScaleX(), 0);
    EXPECT_EQ(drink()->getPosition(), (Vec2{533, 250}));
    // The drink lies on its side in the outlet.
    EXPECT_FLOAT_EQ(drink()->getRotation(), 90);
    // A pressed button drops from 255 to 254, which the player cannot see but the tests can use to
    // tell it from an unpressed one.
    EXPECT_EQ(wantedButton()->getOpacity(), 254);

    clearEvents();
    handOver();
    EXPECT_EQ(stateText("drink"), "handed");
    // The hand-over alone does not serve the customer: the store's flag is still set here and is
    // cleared while the customer takes the drink, within the 1.35 seconds waited below.
    EXPECT_TRUE(isBuyer[kSlot]);
    wait(0.35);
    auto* customer = dynamic_cast<engine::Skeleton*>(findByClass("Skeleton"));
    EXPECT_EQ(customer->getCurrentAnimationName(1), "Tap");
    EXPECT_EQ(findByName("SmallStars")->getPosition(), (Vec2{53, 355}));
    wait(1);
    EXPECT_FALSE(isBuyer[kSlot]);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"TapSound.mp3", "successparticle.mp3",
                                                  "finishparticle.mp3"}));
    engine::Sprite* next = layer->hint()->nextButton();
    // A single running action on the next button tells that it has come into play; the tap waits a
    // little longer so the button is where it is aimed at.
    ASSERT_TRUE(waitUntil([&] { return next->getNumberOfRunningActions() == 1; }, 2));
    wait(0.6);
    tapNode(next);
    step();
    EXPECT_EQ(drinks(), nullptr);
    // Checkbuyer comes first and appears only because the customer was served.
    EXPECT_EQ(store_->calls, (std::vector<std::string>{"Checkbuyer", "checkAd"}));
    EXPECT_EQ(SelectedLevel, 0);
}

// A wrong button has to survive any number of taps, while the right one must start the machine a
// single time.
TEST_F(ColdDrinkTest, AWrongButtonStaysPressableAndTheRightOnePressesOnce) {
    ASSERT_NE(openDrinks(2), nullptr);
    payAll();
    engine::Sprite* wrong = wrongButton();
    engine::Sprite* right = wantedButton();
    // Tapped again and again at every point of its pulse: each tap sounds,
    // and the pulse stays about the resting scale.
    clearEvents();
    // Tracks the lowest scale over all taps. If each tap shrank the button from the scale it had
    // at that moment, six taps would push it below 0.9.
    float smallest = 1;
    for (int tapCount = 0; tapCount < 6; ++tapCount) {
        tapNode(wrong);
        for (int frame = 0; frame < 17; ++frame) {
            step();
            smallest = std::min(smallest, wrong->getScaleX());
        }
    }
    EXPECT_EQ(soundCount("WrongTap.mp3"), 6);
    EXPECT_EQ(wrong->getOpacity(), 255);
    EXPECT_NEAR(smallest, 0.9f, 1e-4);
    EXPECT_EQ(stateText("drink"), "machine");
    // A whole pulse later it is back at rest, and it keeps pulsing.
    float largest = 0;
    // 61 frames are just over a second, enough for the pulse to pass its highest point at least
    // once.
    for (int frame = 0; frame < 61; ++frame) {
        step();
        largest = std::max(largest, wrong->getScaleX());
    }
    EXPECT_NEAR(largest, 1, 1e-4);
    // A new tap must replace the running pulse; stacked pulses would show here as more than one
    // action.
    EXPECT_EQ(wrong->getNumberOfRunningActions(), 1);

    clearEvents();
    tapNode(right);
    // The second tap comes while the first is being carried out, and the single machine and tap
    // sounds below show that it is ignored.
    tapNode(right);
    wait(1.5);
    EXPECT_EQ(soundCount("ColdDrinkMachin.mp3"), 1);
    EXPECT_EQ(soundCount("TapSound.mp3"), 1);
    EXPECT_EQ(stateText("drink"), "outlet");
    EXPECT_EQ(drink()->getPosition(), (Vec2{533, 250}));
    EXPECT_EQ(right->getNumberOfRunningActions(), 1);
    // The wrong one still answers after the drink is chosen.
    clearEvents();
    tapNode(wrong);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"WrongTap.mp3"}));
}

// Picks up a note or the drink, lets go over empty background and expects it back exactly as it
// was. A cancelled touch has to end like a release, or the object would stay held.
TEST_F(ColdDrinkTest, ReleasedAwayOrCancelledANoteOrTheDrinkGoesBack) {
    struct Case {
        const char* name;
        bool drink;   // the dispensed drink, else a note
        bool cancel;  // the system cancels the touch instead of a release
    };
    const Case cases[] = {{"note released", false, false},
                          {"note cancelled", false, true},
                          {"drink released", true, false},
                          {"drink cancelled", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drink 1 costs two notes, which is the sum expected when the play goes on at the end.
        ASSERT_NE(openDrinks(1), nullptr);
        waitForNotes();
        if (c.drink) {
            payAll();
            dispense();
        }
        engine::Sprite* held = c.drink ? drink() : noteOnTray();
        Vec2 before = held->getPosition();
        Vec2 from = centreOf(held);
        session().touchDown(from);
        // Moves in ten equal parts with a frame before each, so the layer sees a drag and not one
        // jump.
        for (int i = 1; i <= 10; ++i) {
            step();
            session().touchMove(from + (onScreen(kEmptySpot) - from) * (i / 10.0f));
        }
        if (c.drink) {
            EXPECT_EQ(stateText("drink"), "held");
            EXPECT_FLOAT_EQ(held->getRotation(), 0);
        } else {
            // heldNote is the note's index counted from zero, and -1 when none is held; the first
            // note on the tray is therefore 0.
            EXPECT_EQ(stateInt("heldNote"), 0);
            EXPECT_EQ(held->getTextureName(), "CD_CoinStand.png");
            // A note turns on its side while held, whereas the drink, lying in the outlet, is
            // turned upright. The expected rotations after the release are the other way round.
            EXPECT_FLOAT_EQ(held->getRotation(), 90);
        }
        if (c.cancel)
            session().touchCancel(onScreen(kEmptySpot));
        else
            session().touchUp(onScreen(kEmptySpot));
        step();
        EXPECT_EQ(held->getPosition(), before);
        EXPECT_FLOAT_EQ(held->getRotation(), c.drink ? 90 : 0);
        // The note changes its picture while held, so getting the old one back is part of
        // returning.
        EXPECT_EQ(held->getTextureName(), c.drink ? "CD_Drink1.png" : "BP_Note3.png");
        if (!c.drink) {
            EXPECT_EQ(held->getLocalZOrder(), 5);
            EXPECT_EQ(stateInt("heldNote"), -1);
        }
        // Nothing stays held: the play goes on from where it was.
        if (c.drink) {
            EXPECT_EQ(stateText("drink"), "outlet");
            handOver();
            EXPECT_EQ(stateText("drink"), "handed");
        } else {
            // Pays with all notes, the returned one included, which proves it can be picked up
            // again.
            payAll();
            EXPECT_EQ(stateInt("paid"), 2);
        }
    }
}

// Compares two plays of the same drink, one with the wrong touch and one that only waits.
// Animations run on in both, so a snapshot before and after a touch would differ even when the
// touch did nothing.
TEST_F(ColdDrinkTest, WrongAndEarlyTouchesChangeNothing) {
    using Step = std::function<void()>;
    struct Case {
        const char* name;
        Step reach;  // the moment of play
        Step act;    // the wrong touch
        // The one sound the touch may make, or null for silence. Picking up a note or the drink
        // sounds even if it is then dropped in the wrong place.
        const char* sound;
    };
    // After 1.8 seconds the notes are on their way but not yet at rest, so they must not be taken.
    auto noteSliding = [&] { wait(1.8); };
    auto notesReady = [&] { waitForNotes(); };
    auto paid = [&] { payAll(); };
    auto dispensing = [&] {
        payAll();
        tapNode(wantedButton());
        // Stops while the drink is falling: the button has been pressed, but the outlet has not
        // been reached.
        wait(1.15);
    };
    auto inOutlet = [&] {
        payAll();
        dispense();
    };
    // Looked up when the touch is made, because the notes are created anew each time the layer is
    // opened.
    auto firstNote = [&] { return centreOf(noteOnTray()); };
    const Case cases[] = {
        {"a note while it slides in", noteSliding,
         [&] { drag(firstNote(), onScreen(kMoneySlot), 0.2); }, nullptr},
        {"a drag that starts on nothing", notesReady,
         [&] { drag(onScreen(kEmptySpot), onScreen(kMoneySlot), 0.2); }, nullptr},
        {"a note dropped on the customer", notesReady,
         [&] { drag(firstNote(), onScreen(kHandCentre), 0.2); }, "TapSound.mp3"},
        {"a note dropped on the wanted button", notesReady,
         [&] { drag(firstNote(), centreOf(wantedButton()), 0.2); }, "TapSound.mp3"},
        {"the empty outlet", paid,
         [&] {
             drag(onScreen({533, 270}), onScreen(kHandCentre), 0.2);
         },
         nullptr},
        {"the drink while it drops", dispensing,
         [&] {
             drag(onScreen({533, 260}), onScreen(kHandCentre), 0.05);
         },
         nullptr},
        {"the right button again", dispensing, [&] { tapNode(wantedButton()); }, nullptr},
        {"the drink dropped on the slot", inOutlet,
         [&] { drag(centreOf(drink()), onScreen(kMoneySlot), 0.2); }, "TapSound.mp3"},
        {"a drag from nothing to the customer", inOutlet,
         [&] { drag(onScreen(kEmptySpot), onScreen(kHandCentre), 0.2); }, nullptr},
    };
    // What a touch could change in the play. A field added here takes part in the comparison by
    // itself, as the equality operator is the default one, but snapshot must fill it.
    struct Snapshot {
        std::vector<Vec2> notes;
        std::vector<int> noteZ, noteOpacity;
        std::vector<float> noteRotation;
        std::vector<std::string> notePictures;
        Vec2 drink, drinkScale;
        float drinkRotation = 0;
        int drinkOpacity = 0;
        std::vector<int> buttonOpacity;
        std::string display, drinkState;
        int paid = 0, heldNote = 0;
        bool waiting = false;
        bool operator==(const Snapshot&) const = default;
    };
    auto snapshot = [&] {
        Snapshot s;
        for (engine::Sprite* note : notes()) {
            s.notes.push_back(note->getPosition());
            s.noteZ.push_back(note->getLocalZOrder());
            s.noteOpacity.push_back(note->getOpacity());
            s.noteRotation.push_back(note->getRotation());
            s.notePictures.push_back(note->getTextureName());
        }
        s.drink = drink()->getPosition();
        s.drinkScale = {drink()->getScaleX(), drink()->getScaleY()};
        s.drinkRotation = drink()->getRotation();
        s.drinkOpacity = drink()->getOpacity();
        for (int n = 1; n <= 9; ++n)
            s.buttonOpacity.push_back(button(n)->getOpacity());
        s.display = display();
        s.drinkState = stateText("drink");
        s.paid = stateInt("paid");
        s.heldNote = stateInt("heldNote");
        s.waiting = isBuyer[kSlot];
        return s;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Snapshot control, touched;
        // The control play goes first. Both open drink 7, which openDrinks finds with the same
        // seed, so the random choices match as well.
        for (bool touch : {false, true}) {
            ASSERT_NE(openDrinks(7), nullptr);
            c.reach();
            // The steps of reach can fail inside their own helpers; going on would compare two
            // plays that did not get to the same moment.
            if (HasFatalFailure()) return;
            clearEvents();
            double before = session().time();
            if (touch) c.act();
            // The control run waits as long as the touch took.
            if (!touch) wait(0.25);
            step();
            if (touch) {
                std::vector<std::string> allowed;
                if (c.sound) allowed.push_back(c.sound);
                EXPECT_EQ(sounds(), allowed);
                // Brings both plays to the same length. The control takes 0.25 seconds and a
                // frame; here the frame is taken off the time spent, so a drag of 0.2 seconds is
                // followed by a wait of 0.05.
                wait(0.25 - (session().time() - before - 1.0 / 60));
            }
            // Lets running movements finish, and gives a wrongly accepted touch time to show its
            // effect.
            wait(2);
            (touch ? touched : control) = snapshot();
        }
        // This covers all fields but does not say which one differs; the comparisons after it
        // print the values of the most telling ones.
        EXPECT_TRUE(touched == control);
        EXPECT_EQ(touched.notes, control.notes);
        EXPECT_EQ(touched.drink, control.drink);
        EXPECT_EQ(touched.paid, control.paid);
        EXPECT_EQ(touched.drinkState, control.drinkState);
    }
}

// Leaves at later and later moments of the play. The customer goes on waiting until the drink has
// been taken, even if it has already been handed over.
TEST_F(ColdDrinkTest, LeftEarlyTheCustomerKeepsWaitingUnlessServed) {
    using Calls = std::vector<std::string>;
    struct Case {
        const char* name;
        // Stages add up: 2 pays and then dispenses, and 3 does both before handing over.
        int stage;  // 0 nothing done, 1 paid, 2 dispensed, 3 handed over
        double extraWait;
        bool backKey;  // served, the previous button is gone
        bool waiting;
        Calls calls;
    };
    const Case cases[] = {
        // Before paying it keeps waiting, like every store activity left
        // early (activity_layer_test.cpp).
        {"after paying", 1, 0, false, true, {"checkAd"}},
        {"with the drink in the outlet", 2, 0, false, true, {"checkAd"}},
        {"while the customer takes the drink", 3, 0.5, false, true, {"checkAd"}},
        {"once served", 3, 1.5, true, false, {"Checkbuyer", "checkAd"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColdDrinkView* layer = openDrinks();
        ASSERT_NE(layer, nullptr);
        wait(0.5);
        if (c.stage >= 1) payAll();
        if (c.stage >= 2) dispense();
        if (c.stage >= 3) handOver();
        // Separates the last two cases, which share a stage: half a second after the hand-over the
        // customer is still waiting, and after one and a half the flag has been cleared.
        wait(c.extraWait);
        if (c.backKey)
            back();
        else
            tapNode(layer->hint()->previousButton());
        // Both ways of leaving raise the same prompt, and the layer closes only after it is
        // answered.
        ASSERT_TRUE(session().answerAlert(-1));
        step();
        EXPECT_EQ(drinks(), nullptr);
        EXPECT_EQ(isBuyer[kSlot], c.waiting);
        EXPECT_EQ(store_->calls, c.calls);
        EXPECT_EQ(SelectedLevel, 0);
        // Nothing the layer had planned happens after it has gone.
        wait(3);
        // The flag and the calls are compared again after three seconds. In the case of the
        // customer still taking the drink, the serving was under way when the layer closed and
        // must not be completed afterwards.
        EXPECT_EQ(isBuyer[kSlot], c.waiting);
        EXPECT_EQ(store_->calls, c.calls);
    }
}

}  // namespace
}  // namespace colddrinktest

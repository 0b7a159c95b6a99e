#pragma once
// LevelScreen: the scene of one store day, seen from above: the sections, a
// street with passing cars, the manager and, later, the customers. The day
// runs in five store phases, never going back:
//
//   1 / 2  the clock popup, then cleaning dirt spots (1) or a wet floor (2)
//   3      the manager's two tasks (task marks)
//   4      the open sign, then two to four customers (think bubbles)
//   5      the closed sign, which leads to the day-change screen
//
// Every task is an activity layer opened over this scene (tag 555); while
// one is open the scene ignores its own touches. An activity closes back
// into the scene through Checkbuyer / CheckManager and checkAd.
//
// The play is split by phase over several sources of this one class:
//   LevelScreen.cpp           set-up, touch dispatch, input switches, day set
//   LevelScreenOpening.cpp    the clock and the cleaning (phases 1 and 2)
//   LevelScreenManager.cpp    task marks, manager tasks, navigation, returns
//   LevelScreenCustomers.cpp  the signs, customers' walks and their activities

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/EventListener.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "framework/ActivityLayer.h"
#include "framework/UniqueRandomSet.h"

struct StoreWalkStep;

namespace engine {
class Label;
class ParticleSystem;
class Skeleton;
}  // namespace engine

class LevelScreen : public engine::Layer, public StoreScreenHost {
  public:
    // Slots 0 to 6 of customers and manager tasks, plus the spare slot 7.
    static constexpr int kSlots = 7;
    // Task marks and think bubbles: one per slot.
    static constexpr int kMarks = 8;

    // The time shown on the clock's note: hours 0 to 23, minutes 0 to 59.
    struct LocalTime {
        int hours = 0;
        int minutes = 0;
    };
    using LocalTimeSource = std::function<LocalTime()>;
    // The device's local time by default; tests put a fixed time in.
    // An empty source restores the default.
    static void setLocalTimeSource(LocalTimeSource source);

    static std::shared_ptr<engine::Scene> createScene();
    static std::shared_ptr<LevelScreen> create();
    bool init() override;
    std::string className() const override { return "LevelScreen"; }
    // {"phase", "cleaned", "dirt", "clockShowing", "signShowing", "signFace",
    //  "touchEnabled", "keybackEnabled", "managerTasks" (pending slots),
    //  "customers" (the day's slots), "waiting" (slots still waiting)}
    engine::Json stateForDump() const override;
    void onExit() override;

    int storePhase() const { return phase_; }

    // The sale board shows the picture the sale-board task saved in the
    // writable folder, read from disk; without a readable one it keeps the
    // picture it has (the one shipped with the app at first). False then.
    bool ShowSaleBoardPicture();

    // Returns from the activities (StoreScreenHost).
    void Checkbuyer() override;
    void CheckManager() override;
    void checkAd() override;

    // The day random set: ten positions, all -1 before each draw.
    void random();
    void checkRandom();
    void createRandom(int position);

    void EnableTouch();
    void DisableTouch();
    void TouchMethod(float delay);
    void EnableKeyback();
    void DisableKeyback();

    void CarRunning();
    void CarRunning1();

    // Opening the store.
    void CleanToolCome();
    // Manager tasks.
    void ShowManagerActivities();
    void OpenManagerActivities();
    // Customers.
    void OpenShopNow();
    void OpenBuyerActivities();
    void DoorAction(bool open);

  private:
    static LocalTime localTime();

    // --- set-up pieces (in set-up order) ---------------------------------
    void createStreet();
    void createCars();
    void createNavigation();
    void createCalendar();
    void createManager();
    void createCleaning();
    void createSections();
    void createTaskMarks();
    void createThinkBubbles();
    void createClockPopup();
    void createSignPopup();
    void applyPhoneLayout();

    // --- touches ------------------------------------------------------------
    bool onTouchBegan(const engine::Touch& touch);
    void onTouchMoved(const engine::Touch& touch);
    void onTouchEnded(const engine::Touch& touch);
    void onKeyReleased(engine::KeyCode key);
    bool activityOpen() const;
    bool clockShowing() const;
    bool signShowing() const;

    void touchClock(engine::Vec2 point);
    void touchSign(engine::Vec2 point);
    bool touchNavigation(engine::Vec2 point);
    bool touchTaskMarks(engine::Vec2 point);
    bool touchCleaningTool(engine::Vec2 point);
    bool touchThinkBubbles(engine::Vec2 point);
    void touchSections(engine::Vec2 point);

    // --- shared play ----------------------------------------------------------
    void squashSection(engine::Sprite* section);
    engine::Sprite* sectionWithTag(int tag) const;
    void burstStarsAt(engine::Vec2 position);
    bool inDaySet(int slot) const;
    void drawDaySet(int count);

    // --- opening ---------------------------------------------------------------
    void dragCleaningTool(engine::Vec2 point);
    void releaseCleaningTool();
    void finishCleaning();

    // --- manager and navigation ----------------------------------------------------
    void chooseManagerTask(int slot, engine::Vec2 starPosition);
    void openMap(std::function<std::shared_ptr<engine::Node>()> makeMap);
    // Opens the registered class of the code over the store (x scale 1
    // when resetScaleX); with no class, the store's touches come back.
    void openRegisteredActivity(int code, bool resetScaleX);
    void goToTitle();

    // --- customers -----------------------------------------------------------------
    void chooseCustomer(int slot, engine::Vec2 starPosition);
    void walkIn(int slot, int order);
    void walkOut(int slot);
    // Runs the steps on the customer of the slot; see LevelScreenCustomers.cpp.
    void runWalk(int slot, const std::vector<StoreWalkStep>& steps);
    void arrive(int slot);
    void showSign(const char* face);

    int phase_ = 1;
    int cleaned_ = 0;
    UniqueRandomSet daySet_;

    std::shared_ptr<engine::Sprite> tool_;
    std::shared_ptr<engine::ParticleSystem> toolParticle_;
    std::vector<std::shared_ptr<engine::Sprite>> dirt_;
    engine::Vec2 toolHome_;
    int cleanSoundId_ = 0;
    bool soundLock_ = false;

    std::vector<std::shared_ptr<engine::Sprite>> sections_;
    std::vector<engine::Vec2> sectionRestScale_;
    std::array<std::shared_ptr<engine::Sprite>, kMarks> marks_;
    std::array<std::shared_ptr<engine::Sprite>, kMarks> bubbles_;
    std::array<std::shared_ptr<engine::Sprite>, kMarks> bubbleIcons_;
    std::array<std::shared_ptr<engine::Skeleton>, kSlots> customers_;
    // The customer has been sent out (its walk out runs once).
    std::array<bool, kSlots> served_{};
    std::array<std::string, 4> names_;

    std::shared_ptr<engine::Layer> signPopup_, clockPopup_;
    std::shared_ptr<engine::Sprite> sign_, signFace_;
    std::shared_ptr<engine::Sprite> clock_, note_;
    std::shared_ptr<engine::Label> timeLabel_;
    std::shared_ptr<engine::Skeleton> clockFigure_;
    bool clockClosed_ = false;

    std::shared_ptr<engine::ParticleSystem> stars_;
    std::shared_ptr<engine::Sprite> homeButton_, funZoneBubble_, funZoneHighlight_, shopBubble_,
        shopHighlight_;
    std::shared_ptr<engine::Sprite> background_, street_, leftDoor_, rightDoor_;
    std::shared_ptr<engine::Skeleton> cars_[2], manager_;

    std::shared_ptr<engine::TouchListener> touchListener_;
    std::shared_ptr<engine::KeyListener> keyListener_;
};

// The store scene's set-up, its touch dispatch, its input switches and the
// day random set. The play of each phase is in LevelScreenOpening.cpp,
// LevelScreenManager.cpp and LevelScreenCustomers.cpp.

#include "store/LevelScreen.h"

#include <algorithm>
#include <ctime>
#include <optional>

#include "app/AdHelper.h"
#include "app/AdNetwork.h"
#include "app/AppConfig.h"
#include "app/Globals.h"
#include "app/SharedFunctions.h"
#include "engine/Engine.h"
#include "engine/actions/Actions.h"
#include "engine/media/ParticleSystem.h"
#include "engine/media/Skeleton.h"
#include "engine/render/Image.h"
#include "engine/render/Texture.h"
#include "engine/scene/Director.h"
#include "engine/services/AudioService.h"
#include "engine/services/FileSystem.h"
#include "engine/services/RandomSource.h"
#include "engine/services/SettingsStore.h"
#include "engine/ui/Label.h"
#include "store/LevelScreenLayout.h"

using namespace engine;
using namespace store;

namespace {
// --- layout ------------------------------------------------------------------
constexpr Vec2 kStreetPosition{534.67f, 597.29f};
constexpr int kStreetZ = -2;
// The background, street and doors are stretched on the phone class, where
// the whole scene shrinks horizontally.
constexpr float kPhoneSceneScaleX = 0.8f;
// Nearly undoes the scene's shrink: 0.8 * 1.26 = 1.008, so the stretched parts keep about their
// full width.
constexpr float kPhoneStretchX = 1.26f;
constexpr Vec2 kPhoneLeftDoorPosition{432, 567};
constexpr Vec2 kPhoneRightDoorPosition{594, 567};

constexpr int kCarZ = -2;
constexpr Vec2 kCarStart{1300, 523}, kCarEnd{-500, 523};
// The negative x scale mirrors the car, which drives from right to left. The second car goes the
// other way, unmirrored.
constexpr Vec2 kCarScale{-0.5f, 0.5f};
constexpr Vec2 kCar1Start{-300, 474}, kCar1End{1500, 474};
constexpr Vec2 kCar1Scale{0.5f, 0.5f};
const char* const kCarSlots[3] = {"Car", "Car_2", "Car_3"};

constexpr Vec2 kCalendarPosition{152, 592};
constexpr Vec2 kDayLabelPosition{150, 602};
constexpr Vec2 kDayNumberPosition{164, 570};
constexpr float kDayLabelSize = 40, kDayNumberSize = 30;
constexpr float kCalendarRotation = -15;
constexpr Color4B kDayLabelColor{0, 0, 255, 255};
constexpr Color4B kDayNumberColor{0, 0, 0, 255};
constexpr const char* kCalendarFont = "Roboto-Black.ttf";

constexpr Vec2 kManagerPosition{300, 325};
constexpr float kManagerScale = 0.25f;
constexpr int kManagerZ = 1;
const char* const kManagerIdles[4] = {"Full_Happy", "Happy", "Idle", "Idle_EB"};

constexpr Vec2 kLeftDoorPosition{448.22f, 566.12f};
constexpr Vec2 kRightDoorPosition{580.1f, 567.45f};
constexpr Vec2 kGatePosition{510.58f, 428.64f};

const char* const kCustomerNames[4] = {"Girls_New", "NGirls_New", "Boy_New2", "NBoy_New2"};

// The day set: manager tasks of slots 0 to 6 at set-up; customers drawn
// again when the store opens. Slot k is in the draw when one of the first
// ten positions holds it.
constexpr int kDaySetPositions = 10;
// Two of the seven slots become manager tasks.
constexpr int kManagerTasksPerDay = 2;
constexpr int kSlotMinimum = 0, kSlotMaximum = 6;
constexpr int kCheckoutSlot = 4;

// The squash of a tapped section, as factors of its resting scale.
constexpr float kSquashWideX = 1.1f, kSquashWideY = 0.85f;
constexpr float kSquashTallX = 0.85f, kSquashTallY = 1.1f;
// Marks the squash action, so that squashSection can stop it without touching other actions of the
// section.
constexpr int kSquashTag = 0x5a5a;

// --- timings -----------------------------------------------------------------
constexpr float kFullAdDelay = 0.5f;
constexpr float kCarDriveSeconds = 4;
constexpr float kCarMinimumWait = 3;
constexpr float kManagerQueueInterval = 2;
constexpr float kKeybackDelay = 2;
constexpr float kSquashWideSeconds = 0.15f, kSquashTallSeconds = 0.2f, kSquashBackSeconds = 0.15f;

RandomSource& randomSource() {
    return Engine::current()->random();
}
AudioService& audio() {
    return Engine::current()->audio();
}

// Shared by all store scenes and created on first use. It starts empty, which means the device
// clock.
LevelScreen::LocalTimeSource& localTimeSource() {
    static LevelScreen::LocalTimeSource source;
    return source;
}

LevelScreen::LocalTime deviceLocalTime() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // If the conversion fails, the result is a default LocalTime.
    if (!localtime_r(&now, &local)) return {};
    return {local.tm_hour, local.tm_min};
}
}  // namespace

// The source stays in force for later scenes as well. Pass an empty function to return to the
// device clock.
void LevelScreen::setLocalTimeSource(LocalTimeSource source) {
    localTimeSource() = std::move(source);
}

LevelScreen::LocalTime LevelScreen::localTime() {
    return localTimeSource() ? localTimeSource()() : deviceLocalTime();
}

std::shared_ptr<Scene> LevelScreen::createScene() {
    return sceneWith(LevelScreen::create());
}

std::shared_ptr<LevelScreen> LevelScreen::create() {
    return makeNode<LevelScreen>();
}

// Builds the scene from back to front, and several steps depend on earlier ones. The phase is
// chosen before the day set is drawn, because the draw's filter reads it. applyPhoneLayout comes
// after the parts it rescales have been created. Touch works at once, while the back key follows
// after two seconds.
bool LevelScreen::init() {
    if (!Layer::init()) return false;
    // A game that was open when the last store scene went must not leave
    // this one's back key dead.
    SelectedLevel = 0;
    // The scene scales about the window's centre (the phone-class shrink).
    Size win = Engine::current()->director().getWinSize();
    // With the anchor in the middle, shrinking a 1000-wide scene to 0.8 leaves 100 free on each
    // side instead of 200 on the right.
    setAnchorPoint({0.5f, 0.5f});
    setPosition(win.width / 2, win.height / 2);
    // Customers never include the checkout, which only follows a picking
    // activity.
    daySet_.setDisallowed(
        [this](int value) { return phase_ == kPhaseCustomers && value == kCheckoutSlot; });

    adPlugin().hide("home");
    adPlugin().show("top_banner");
    scheduleOnce([] { AdHelper::showFullAd(); }, kFullAdDelay, "fullAd");

    cleaned_ = 0;
    // An even number starts the day with dirt spots, an odd one with the wet floor.
    phase_ = (randomSource().next() % 2 == 0) ? kPhaseDirtSpots : kPhaseWetFloor;

    createStreet();
    // Shuffling a copy of the list gives all four names in random order, with no name twice.
    std::copy(std::begin(kCustomerNames), std::end(kCustomerNames), names_.begin());
    randomSource().shuffle(names_.begin(), names_.end());
    createCars();
    createNavigation();
    background_ = createBackground(this, "Level_BG.png");
    createCalendar();
    createManager();
    createCleaning();
    createSections();

    // The phase is still a cleaning one, so the filter above doesn't apply and the checkout can
    // become a manager task.
    drawDaySet(kManagerTasksPerDay);
    // Copied out because the set is drawn again for the customers, which would otherwise overwrite
    // the manager's tasks.
    for (int k = 0; k < kMarks; ++k)
        isDanger[k] = inDaySet(k);
    createTaskMarks();
    createThinkBubbles();
    createSignPopup();
    createClockPopup();

    // One star system serves the whole scene. It is stopped right away so that nothing shows until
    // burstStarsAt restarts it.
    stars_ = ParticleSystem::create("smallstarexpor.plist");
    addChild(stars_, kStarZ);
    stars_->stopSystem();

    applyPhoneLayout();

    touchListener_ = TouchListener::create();
    touchListener_->setSwallowTouches(true);
    touchListener_->onTouchBegan = [this](const Touch& t) { return onTouchBegan(t); };
    touchListener_->onTouchMoved = [this](const Touch& t) { onTouchMoved(t); };
    touchListener_->onTouchEnded = [this](const Touch& t) { onTouchEnded(t); };
    // A touch the system cancels lets go of the cleaning tool like an end.
    touchListener_->onTouchCancelled = [this](const Touch& t) { onTouchEnded(t); };
    addEventListener(touchListener_);
    scheduleOnce([this] { EnableKeyback(); }, kKeybackDelay, "enableKeyback");
    return true;
}

void LevelScreen::createStreet() {
    street_ = createSprite(this, "Level_Road.jpg", kStreetPosition, kStreetZ);
}

void LevelScreen::createCars() {
    for (auto& car : cars_) {
        car = Skeleton::createWithFiles("Car.json", "Car.atlas");
        car->setName("Car");
        addChild(car, kCarZ);
        car->setAnimation(1, "Run", true);
    }
    // Each car keeps itself going from here on, so these are called just once.
    CarRunning();
    CarRunning1();
}

namespace {
// One pass of a car across the street, then a wait of 3 to 5 whole seconds
// and the next pass (`again`).
void driveCar(Skeleton* car, Vec2 start, Vec2 end, Vec2 scale, std::function<void()> again) {
    // Exactly one body stays visible. With a draw of 8, 8 % 3 = 2, so Car_3 is shown. A slot the
    // skeleton lacks is skipped.
    uint32_t body = randomSource().next() % 3;
    for (uint32_t i = 0; i < 3; ++i)
        if (auto* slot = car->findSlot(kCarSlots[i])) slot->setOpacity(i == body ? 1.0f : 0.0f);
    // Ends any earlier pass before the car jumps back to its start, so that two moves can't
    // compete.
    car->stopAllActions();
    car->setPosition(start);
    car->setScale(scale.x, scale.y);
    float wait = kCarMinimumWait + static_cast<float>(randomSource().next() % 3);
    // The body and the wait are drawn anew for each pass, so the sequence ends by calling `again`
    // rather than repeating itself. A pass takes 4 s plus the wait, 7 to 9 s in all.
    car->runAction(Sequence::create({MoveTo::create(kCarDriveSeconds, end), DelayTime::create(wait),
                                     CallBack::create(std::move(again))}));
}
}  // namespace

void LevelScreen::CarRunning() {
    driveCar(cars_[0].get(), kCarStart, kCarEnd, kCarScale, [this] { CarRunning(); });
}

void LevelScreen::CarRunning1() {
    driveCar(cars_[1].get(), kCar1Start, kCar1End, kCar1Scale, [this] { CarRunning1(); });
}

void LevelScreen::createCalendar() {
    // Moves the whole calendar left by iWidth, so the picture and both labels must subtract the
    // same shift to stay together.
    Vec2 shift{static_cast<float>(iWidth), 0};
    createSprite(this, "Level_Calender.png", kCalendarPosition - shift, kNavigationZ);

    auto day = Label::createWithTTF("Day", kCalendarFont, kDayLabelSize);
    // The day is read when the scene is built. A later change of the setting doesn't reach this
    // label by itself.
    auto number =
        Label::createWithTTF(Label::format("%d", Engine::current()->settings().getInt(kKeyDay)),
                             kCalendarFont, kDayNumberSize);
    // Without a label the calendar still appears, just without that text.
    if (day) {
        day->setTextColor(kDayLabelColor);
        day->setPosition(kDayLabelPosition - shift);
        day->setRotation(kCalendarRotation);
        addChild(day, kNavigationZ);
    }
    if (number) {
        number->setTextColor(kDayNumberColor);
        number->setPosition(kDayNumberPosition - shift);
        number->setRotation(kCalendarRotation);
        number->setName("DayNumber");
        addChild(number, kNavigationZ);
    }
}

void LevelScreen::createManager() {
    manager_ = Skeleton::createWithFiles("Front_M_2.json", "Front_M_2.atlas");
    manager_->setName("Manager");
    manager_->setPosition(kManagerPosition);
    manager_->setScale(kManagerScale);
    addChild(manager_, kManagerZ);
    manager_->setAnimation(1, "Idle", false);
    // The first "Idle" plays once, then every 2 s one of the four idles is queued behind whatever
    // is playing. Masking with 3 keeps the index within kManagerIdles.
    manager_->runAction(RepeatForever::create(Sequence::create(
        {DelayTime::create(kManagerQueueInterval), CallBack::create([m = manager_.get()] {
             m->addAnimation(1, kManagerIdles[randomSource().next() & 3], false, 0);
         })})));
}

// Fills sections_ and sectionRestScale_ side by side: entry i of one belongs to entry i of the
// other. squashSection relies on this, so add or remove entries in both.
void LevelScreen::createSections() {
    sections_.clear();
    sectionRestScale_.clear();
    for (const StoreSection& s : kStoreSections) {
        auto section = createSprite(this, s.file, s.position, s.z);
        section->setScale(s.scale);
        // touchSections subtracts the base again to get the slot. A section without a manager task
        // gets tag 0.
        section->setTag(s.managerSlot >= 0 ? kManagerTagBase + s.managerSlot : 0);
        section->setName(s.managerClass);
        sections_.push_back(section);
        sectionRestScale_.push_back({s.scale, s.scale});
    }
    leftDoor_ = createSprite(this, "Level_door.png", kLeftDoorPosition);
    leftDoor_->setName("LeftDoor");
    // The right door is the left one's picture mirrored by a negative x scale.
    rightDoor_ = createSprite(this, "Level_door.png", kRightDoorPosition, -1.0f, 1.0f);
    rightDoor_->setName("RightDoor");
    createSprite(this, "Level_gat.png", kGatePosition);
    // The picture of an earlier day (or an earlier run) stays on the board.
    ShowSaleBoardPicture();
}

// Returns false and leaves the board as it is when the sections haven't been created or no
// readable picture exists. Both are normal, for example before a picture was ever saved.
bool LevelScreen::ShowSaleBoardPicture() {
    if (sections_.size() <= static_cast<size_t>(kSaleBoardSection)) return false;
    std::string path = Engine::current()->files().writablePath(kSharePictureName);
    // Read past the texture cache, which may hold an older picture by name.
    std::optional<Image> picture = loadImageFile(path);
    if (!picture) return false;
    // The texture takes over the image data, so `picture` must not be used after this.
    sections_[kSaleBoardSection]->setTexture(TextureCache::fromImage(path, std::move(*picture)));
    return true;
}

void LevelScreen::applyPhoneLayout() {
    if (!isIphone) return;
    // Shrinks everything in the scene. The background, street and doors are then widened one by
    // one so they still fill the view.
    setScaleX(kPhoneSceneScaleX);
    background_->setScaleX(kPhoneStretchX);
    street_->setScaleX(kPhoneStretchX);
    leftDoor_->setScaleX(kPhoneStretchX);
    leftDoor_->setPosition(kPhoneLeftDoorPosition);
    // The minus sign keeps the door mirrored. A positive value would turn it to face the wrong
    // way.
    rightDoor_->setScaleX(-kPhoneStretchX);
    rightDoor_->setPosition(kPhoneRightDoorPosition);
}

// --- touches -----------------------------------------------------------------

bool LevelScreen::activityOpen() const {
    // An activity counts as open as long as a child with this tag exists, so there is no separate
    // flag to keep in step.
    return getChildByTag(kActivityTag) != nullptr;
}

bool LevelScreen::signShowing() const {
    // The sign is hidden by an x scale of 0, not by its visibility. Code that hides it in another
    // way would leave it catching touches.
    return signPopup_ && signPopup_->getScaleX() != 0;
}

// Offers the touch to one layer of the scene after another: open activity, sign, clock,
// navigation, the current phase, and last the sections. While an activity is open the touch isn't
// claimed, so it can go on to the activity's own listener. In all other cases it is claimed, which
// is also what makes the later move and end events arrive.
bool LevelScreen::onTouchBegan(const Touch& touch) {
    if (activityOpen()) return false;
    Vec2 point = convertToNodeSpace(touch.getLocation());
    // While the sign or the clock shows, it gets every touch, even one beside it, so nothing
    // behind it can be tapped.
    if (signShowing()) {
        touchSign(point);
        return true;
    }
    if (clockShowing()) {
        touchClock(point);
        return true;
    }
    if (touchNavigation(point)) return true;
    // A phase handler that finds nothing at the point returns false, and the touch goes on to the
    // sections.
    switch (phase_) {
        case kPhaseManager:
            if (touchTaskMarks(point)) return true;
            break;
        case kPhaseDirtSpots:
        case kPhaseWetFloor:
            if (touchCleaningTool(point)) return true;
            break;
        case kPhaseCustomers:
            if (touchThinkBubbles(point)) return true;
            break;
        default:
            break;
    }
    touchSections(point);
    return true;
}

void LevelScreen::onTouchMoved(const Touch& touch) {
    // Checked again here because an activity can open between the start of a touch and its next
    // event.
    if (activityOpen()) return;
    dragCleaningTool(convertToNodeSpace(touch.getLocation()));
}

void LevelScreen::onTouchEnded(const Touch& /*touch*/) {
    if (activityOpen()) return;
    releaseCleaningTool();
}

void LevelScreen::touchSections(Vec2 point) {
    Sprite* section = nullptr;
    for (auto& s : sections_) {
        // A section that is still moving is passed over, so tapping it again during its squash has
        // no effect unless another section lies at the same point.
        if (s->getNumberOfRunningActions() == 0 && hits(s.get(), point)) {
            section = s.get();
            break;
        }
    }
    if (!section) return;
    // During cleaning the sections don't react, not even with a sound.
    if (phase_ != kPhaseManager && phase_ != kPhaseCustomers) return;

    // The same tag is read against a different base in each phase. A tag of base + 3 gives slot 3,
    // and a result outside the slots becomes kNoSlot, which keeps it from being used as an array
    // index.
    int base = phase_ == kPhaseManager ? kManagerTagBase : kCustomerTagBase;
    int slot = section->getTag() - base;
    if (slot < 0 || slot >= kSlots) slot = kNoSlot;
    if (slot != kNoSlot) {
        // The task must be open and its mark fully opaque, so a mark that is faded out or still
        // fading doesn't start anything.
        if (phase_ == kPhaseManager && isDanger[slot] && marks_[slot]->getOpacity() == 255) {
            chooseManagerTask(slot, section->getPosition());
            return;
        }
        // Likewise, a customer can be chosen only while the thought bubble has some size.
        if (phase_ == kPhaseCustomers && isBuyer[slot] && bubbles_[slot]->getScaleX() != 0) {
            chooseCustomer(slot, section->getPosition());
            return;
        }
    }
    // Reached when there is nothing to choose here: the section just answers with a sound and a
    // squash.
    audio().playEffect(kTapSound);
    squashSection(section);
}

// --- shared play -------------------------------------------------------------

void LevelScreen::squashSection(Sprite* section) {
    if (!section) return;
    // Used for a sprite that isn't in sections_.
    Vec2 rest{1, 1};
    for (size_t i = 0; i < sections_.size(); ++i)
        if (sections_[i].get() == section) rest = sectionRestScale_[i];
    // Always from the resting scale, so a squash that starts during another
    // never leaves the section deformed.
    section->stopActionByTag(kSquashTag);
    section->setScale(rest.x, rest.y);
    // A section resting at 0.5 goes to 0.55 by 0.425, then to 0.425 by 0.55, then back to 0.5, in
    // 0.5 s altogether.
    auto squash = Sequence::create({
        EaseBounceOut::create(
            ScaleTo::create(kSquashWideSeconds, rest.x * kSquashWideX, rest.y * kSquashWideY)),
        EaseBounceIn::create(
            ScaleTo::create(kSquashTallSeconds, rest.x * kSquashTallX, rest.y * kSquashTallY)),
        EaseBounceOut::create(ScaleTo::create(kSquashBackSeconds, rest.x, rest.y)),
    });
    squash->setTag(kSquashTag);
    section->runAction(squash);
}

// Returns the first match in list order, or null if no section has the tag, so callers must check.
Sprite* LevelScreen::sectionWithTag(int tag) const {
    for (auto& s : sections_)
        if (s->getTag() == tag) return s.get();
    return nullptr;
}

// Moves the one shared star system, so a new burst cuts off an earlier one that is still running.
void LevelScreen::burstStarsAt(Vec2 position) {
    stars_->setPosition(position);
    stars_->resetSystem();
    audio().playEffect(kSuccessSound);
}

// --- input switches ----------------------------------------------------------

void LevelScreen::EnableTouch() {
    if (touchListener_) touchListener_->setEnabled(true);
}

void LevelScreen::DisableTouch() {
    if (touchListener_) touchListener_->setEnabled(false);
}

// Blocks touches for `delay` seconds and then switches them on again, whether or not they were on
// before.
void LevelScreen::TouchMethod(float delay) {
    DisableTouch();
    scheduleOnce([this] { EnableTouch(); }, delay, "touchMethod");
}

// Creates the listener on the first call and reuses it afterwards, so a key press is never handled
// twice.
void LevelScreen::EnableKeyback() {
    if (!keyListener_) {
        keyListener_ = KeyListener::create();
        keyListener_->onKeyReleased = [this](KeyCode key) { onKeyReleased(key); };
        addEventListener(keyListener_);
    }
    keyListener_->setEnabled(true);
}

void LevelScreen::DisableKeyback() {
    if (keyListener_) keyListener_->setEnabled(false);
}

// --- day random set ----------------------------------------------------------

void LevelScreen::random() {
    daySet_.random();
}
void LevelScreen::checkRandom() {
    daySet_.checkRandom();
}
void LevelScreen::createRandom(int position) {
    daySet_.createRandom(position);
}

// The old values are wiped before drawing, or inDaySet could still find slots of the previous
// draw. -1 lies outside the range 0 to 6, so a position that holds it matches no slot.
void LevelScreen::drawDaySet(int count) {
    daySet_.setRange(count, kSlotMinimum, kSlotMaximum);
    daySet_.fill(-1);
    random();
}

// The position doesn't matter: with 5 and 1 in the first two places, slots 1 and 5 are both in the
// set.
bool LevelScreen::inDaySet(int slot) const {
    for (int p = 0; p < kDaySetPositions; ++p)
        if (daySet_.value(p) == slot) return true;
    return false;
}

// --- lifecycle ---------------------------------------------------------------

void LevelScreen::onExit() {
    // A cleaning sound still looping when the scene goes would never stop.
    if (cleanSoundId_ != 0) {
        audio().stopEffect(cleanSoundId_);
        // Zero means that no cleaning sound is playing, so a second exit doesn't stop it again.
        cleanSoundId_ = 0;
    }
    Layer::onExit();
}

Json LevelScreen::stateForDump() const {
    Json state = Json::object();
    state["phase"] = phase_;
    state["cleaned"] = cleaned_;
    state["dirt"] = static_cast<int>(dirt_.size());
    state["clockShowing"] = clockShowing();
    state["signShowing"] = signShowing();
    state["signFace"] = signFace_ ? signFace_->getTextureName() : std::string();
    state["touchEnabled"] = touchListener_ && touchListener_->isEnabled();
    state["keybackEnabled"] = keyListener_ && keyListener_->isEnabled();
    Json tasks = Json::array(), waiting = Json::array(), customers = Json::array();
    // The three lists are independent of each other, so one slot can appear in several of them.
    for (int k = 0; k < kSlots; ++k) {
        if (isDanger[k]) tasks.push(k);
        if (customers_[k]) customers.push(k);
        if (isBuyer[k]) waiting.push(k);
    }
    state["managerTasks"] = tasks;
    state["customers"] = customers;
    state["waiting"] = waiting;
    return state;
}

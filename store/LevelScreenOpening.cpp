// Opening the store (phases 1 and 2): the clock popup, then the cleaning
// tool dragged over every piece of dirt. The last piece leads to the
// manager's tasks.
//
// Opacity marks: the clock 255 untouched, 254 tapped; the tool 250 not yet
// usable, 255 ready, 254 held, 253 done; a piece of dirt 255 dirty, other
// values cleaned.

#include <span>

#include "app/Globals.h"
#include "app/SharedFunctions.h"
#include "engine/Engine.h"
#include "engine/actions/Actions.h"
#include "engine/media/ParticleSystem.h"
#include "engine/media/Skeleton.h"
#include "engine/scene/Director.h"
#include "engine/services/AudioService.h"
#include "engine/ui/Label.h"
#include "store/LevelScreen.h"
#include "store/LevelScreenLayout.h"

using namespace engine;
using namespace store;

namespace {
// --- layout ------------------------------------------------------------------
constexpr float kDimmerScale = 2;
constexpr Vec2 kClockBackPosition{505, 341};
constexpr Vec2 kNotePosition{513, 510};
constexpr Vec2 kTimeLabelPosition{38, 177};  // inside the note
constexpr int kTimeLabelZ = 300;
constexpr float kTimeLabelSize = 25;
constexpr Color4B kTimeLabelColor{0, 0, 0, 255};
constexpr Vec2 kClockFigurePosition{512, 200};
// The clock reacts inside this rectangle of the popup.
constexpr Rect kClockTapArea{448, 465, 578 - 448, 665 - 465};
// The stroke is in the popup's coordinates, since the hand is added to the popup. It starts inside
// the tap area (y 563, between 465 and 665) and ends just below it.
constexpr Vec2 kClockHandFrom{566, 563}, kClockHandTo{566, 463};
constexpr int kClockHandZ = 10;
// Takes the note from y 510 down to 352. The return move negates this same vector, so the two stay
// matched when it changes.
constexpr Vec2 kNoteDrop{0, -158};

// These states live in the opacity and are compared for equality, so setting or fading the opacity
// of the clock, the tool or a piece of dirt elsewhere would also change its state.
constexpr uint8_t kClockUntouched = 255, kClockTapped = 254;
constexpr uint8_t kToolArriving = 250, kToolReady = 255, kToolHeld = 254, kToolDone = 253;
constexpr uint8_t kDirty = 255, kCleaned = 254;

constexpr int kToolZ = 10;
constexpr int kDirtZ = 1;
constexpr int kToolHandZ = 1000;
// Relative to the start of each kind: the first tool comes to rest at x 960 (1460 - 500), the
// second at x 906.
constexpr Vec2 kToolArrival{-500, 0};

// The particle position is relative to the tool, which becomes its parent; the hand's two points
// are in the store layer's coordinates.
struct CleaningKind {
    const char* tool;
    Vec2 start;
    const char* particle;
    Vec2 particlePosition;
    int particleZ;
    Vec2 handFrom, handTo;
};
constexpr CleaningKind kDirtSpotsKind{
    "Level_DirtTool1.png", {1460, 347}, "CleanTool.plist", {43, 36}, 100, {1016, 267}, {730, 122}};
constexpr CleaningKind kWetFloorKind{
    "Level_DirtTool2.png", {1406, 365}, "waterSplash2.plist", {100, 0}, -1,
    {1000, 275},           {696, 144}};

struct DirtPiece {
    const char* file;
    Vec2 tablet;
    Vec2 phone;
    // Moved iWidth to the left on the phone class instead.
    bool nearLeftEdge = false;
};
// The number of rows decides when cleaning ends: nine here, eight for the wet patches. A piece
// placed where the tool's reach cannot get to it would keep the phase from finishing.
constexpr DirtPiece kDirtSpots[] = {
    {"Level_Dirt1.png", {351.85f, 128.19f}, {351.85f, 128.19f}},
    {"Level_Dirt2.png", {424.13f, 343.61f}, {424.13f, 343.61f}},
    {"Level_Dirt3.png", {611.21f, 216.06f}, {611.21f, 216.06f}},
    {"Level_Dirt4.png", {691.99f, 58.74f}, {691.99f, 58.74f}},
    {"Level_Dirt5.png", {99.58f, 21.89f}, {99.58f, 21.89f}},
    {"Level_Dirt6.png", {129.34f, 269.91f}, {129.34f, 269.91f}},
    {"Level_Dirt7.png", {693.48f, 153.62f}, {693.48f, 153.62f}},
    {"Level_Dirt8.png", {691.99f, 328.02f}, {691.99f, 328.02f}},
    {"Level_Dirt9.png", {48.56f, 197.63f}, {48.56f, 197.63f}},
};
constexpr DirtPiece kWetPatches[] = {
    {"Level_WaterDirt1.png", {720, 180.62f}, {720, 180.62f}},
    {"Level_WaterDirt2.png", {500.66f, 386.13f}, {500.66f, 386.13f}},
    {"Level_WaterDirt3.png", {293.74f, 61.57f}, {293.74f, 61.57f}},
    {"Level_WaterDirt2.png", {305.16f, 285.42f}, {305.16f, 285.42f}},
    {"Level_WaterDirt3.png", {93.99f, 257.08f}, {93.99f, 257.08f}},
    {"Level_WaterDirt3.png", {98, 153}, {98, 153}, true},
    {"Level_WaterDirt2.png", {962, 254}, {1071, 312}},
    {"Level_WaterDirt1.png", {681, 83}, {1074, 141}},
};

// Where a move of the tool cleans, from the tool's lower-left corner.
constexpr float kSpotReach = 100;                       // square of +-100
constexpr float kPatchReachX = 200, kPatchReachY = 50;  // band x +200, y +-50

// --- timings -----------------------------------------------------------------
constexpr float kClockPopupDelay = 0.5f, kClockPopupSeconds = 0.25f;
constexpr float kClockHandSeconds = 1;
constexpr float kNoteMoveSeconds = 0.5f;
constexpr float kNoteShownSeconds = 2.5f;
constexpr float kClockStaySeconds = 3;
constexpr float kClockCloseSeconds = 0.25f;
// Must stay longer than kClockCloseSeconds: the popup shrinks in an action of its own that the
// note's sequence does not wait for, and the tool should set off only after the popup is gone.
constexpr float kToolComeDelay = 0.3f;
constexpr float kToolMoveSeconds = 0.5f;
constexpr float kToolHandSeconds = 1;
constexpr float kSpotCleanSeconds = 0.3f;
constexpr float kPatchFadeSeconds = 0.3f;
constexpr float kWetSoundLockSeconds = 0.6f;
constexpr float kToolLeaveDelay = 0.3f, kToolLeaveSeconds = 0.5f, kMarksDelay = 1;

AudioService& audio() {
    return Engine::current()->audio();
}

// Every phase other than the wet floor gives the dirt spots kind, so the result is only meaningful
// while phase_ still names a cleaning phase; finishCleaning moves it on.
const CleaningKind& kindOf(int phase) {
    return phase == kPhaseWetFloor ? kWetFloorKind : kDirtSpotsKind;
}

// A hand that shows a stroke from `from` to `to` over and over.
void addHandHint(Node* parent, Vec2 from, Vec2 to, float seconds, int z) {
    auto hand = createSprite(parent, "CommonHandHint.png", from, z);
    hand->setTag(kHandHintTag);
    hand->runAction(RepeatForever::create(
        Sequence::create({Place::create(from), MoveTo::create(seconds, to)})));
}
}  // namespace

// --- clock ---------------------------------------------------------------------

void LevelScreen::createClockPopup() {
    Size win = Engine::current()->director().getWinSize();
    Vec2 centre{win.width / 2, win.height / 2};
    clockPopup_ = Layer::create();
    clockPopup_->setName("ClockPopup");
    // Grows and shrinks about the window's centre.
    clockPopup_->setAnchorPoint({0.5f, 0.5f});
    clockPopup_->setPosition(centre);
    // At scale 0 the popup is invisible and touchClock ignores taps; they start to count once the
    // growing begins, half a second later.
    clockPopup_->setScale(0);
    addChild(clockPopup_, kPopupZ);

    createSprite(clockPopup_.get(), "Black.png", centre, kDimmerScale);
    clock_ = createSprite(clockPopup_.get(), "ClockPopup.png", centre);
    clock_->setName("Clock");
    clock_->setOpacity(kClockUntouched);
    createSprite(clockPopup_.get(), "Level_ClockBack.png", kClockBackPosition);
    note_ = createSprite(clockPopup_.get(), "Level_Slip.png", kNotePosition);
    note_->setName("TimeNote");

    // The time is read once, while the popup is built, so the note shows that moment and not the
    // moment of the tap.
    LocalTime now = localTime();
    timeLabel_ = Label::createWithTTF(Label::format("%d:%d", now.hours, now.minutes),
                                      "Roboto-Black.ttf", kTimeLabelSize);
    if (timeLabel_) {
        timeLabel_->setTextColor(kTimeLabelColor);
        timeLabel_->setPosition(kTimeLabelPosition);
        timeLabel_->setOpacity(0);
        timeLabel_->setName("TimeLabel");
        note_->addChild(timeLabel_, kTimeLabelZ);
    }

    clockFigure_ = Skeleton::createWithFiles("18-35.json", "18-35.atlas");
    clockFigure_->setPosition(kClockFigurePosition);
    clockPopup_->addChild(clockFigure_);
    clockFigure_->setAnimation(1, "1", true);

    clockPopup_->runAction(Sequence::create({
        DelayTime::create(kClockPopupDelay),
        ScaleTo::create(kClockPopupSeconds, 1),
        CallBack::create([this] {
            // A clock tapped while the popup was still growing needs no hint.
            if (clock_->getOpacity() == kClockUntouched)
                addHandHint(clockPopup_.get(), kClockHandFrom, kClockHandTo, kClockHandSeconds,
                            kClockHandZ);
        }),
    }));
}

// True from the creation of the popup until its closing shrink has ended, so also during the
// seconds in which the note moves. The popup stays in the scene at scale 0; only the flag tells
// that it is finished.
bool LevelScreen::clockShowing() const {
    return clockPopup_ && !clockClosed_;
}

// Needs an existing popup, as the pointer is used unchecked; clockShowing() tells whether there is
// one. The clock accepts a single tap.
void LevelScreen::touchClock(Vec2 point) {
    if (clockPopup_->getScaleX() == 0 || clock_->getOpacity() != kClockUntouched) return;
    // Going through world space undoes the popup's current scale, so the fixed tap area also fits
    // while the popup grows: at half scale, 10 units on the layer count as 20 in the popup.
    Vec2 inPopup = clockPopup_->convertToNodeSpace(convertToWorldSpace(point));
    if (!kClockTapArea.containsPoint(inPopup)) return;

    clockPopup_->removeChildByTag(kHandHintTag);
    // Set before the note starts to move: it blocks a second tap, and it stops the opening
    // sequence from adding the hand if the popup is still growing.
    clock_->setOpacity(kClockTapped);
    audio().playEffect(kTapSound);
    audio().playEffect("Slip.mp3");
    // One sequence on the note times the rest of the opening: 0.5 s down, 2.5 s shown, 0.5 s back,
    // 3 s of waiting and 0.3 s for the close, so the tool sets off about 6.8 s after the tap.
    note_->runAction(Sequence::create({
        MoveBy::create(kNoteMoveSeconds, kNoteDrop),
        CallBack::create([this] {
            if (timeLabel_) timeLabel_->setOpacity(255);
            clockFigure_->setAnimation(1, "4", false);
            clockFigure_->addAnimation(1, "1", true, 0);
        }),
        DelayTime::create(kNoteShownSeconds),
        CallBack::create([] { audio().playEffect("effect_open.mp3"); }),
        MoveBy::create(kNoteMoveSeconds, Vec2{-kNoteDrop.x, -kNoteDrop.y}),
        DelayTime::create(kClockStaySeconds),
        CallBack::create([this] {
            clockPopup_->runAction(
                Sequence::create({ScaleTo::create(kClockCloseSeconds, 0),
                                  CallBack::create([this] { clockClosed_ = true; })}));
        }),
        DelayTime::create(kToolComeDelay),
        CallBack::create([this] { CleanToolCome(); }),
    }));
}

// --- cleaning --------------------------------------------------------------------

void LevelScreen::createCleaning() {
    // Tool, particle and dirt all follow from phase_, so it must already hold the cleaning phase
    // to be played.
    const CleaningKind& kind = kindOf(phase_);
    tool_ = createSprite(this, kind.tool, kind.start, kToolZ);
    tool_->setName("CleaningTool");
    tool_->setOpacity(kToolArriving);
    toolParticle_ = ParticleSystem::create(kind.particle);
    toolParticle_->setPosition(kind.particlePosition);
    tool_->addChild(toolParticle_, kind.particleZ);
    // Keeps the particles quiet until resetSystem starts them, on pick-up for dirt spots and on
    // each cleaned patch for the wet floor.
    toolParticle_->stopSystem();

    dirt_.clear();
    bool wet = phase_ == kPhaseWetFloor;
    // The two tables differ in length and so in type; the spans give both branches one common
    // type.
    for (const DirtPiece& piece :
         wet ? std::span<const DirtPiece>(kWetPatches) : std::span<const DirtPiece>(kDirtSpots)) {
        Vec2 position = isIphone ? piece.phone : piece.tablet;
        // The shift depends on iWidth alone, not on isIphone: with an iWidth of 0 the patch stays
        // at x 98.
        if (piece.nearLeftEdge) position.x -= static_cast<float>(iWidth);
        auto sprite = createSprite(this, piece.file, position, kDirtZ);
        sprite->setName("Dirt");
        sprite->setOpacity(kDirty);
        dirt_.push_back(sprite);
    }
}

void LevelScreen::CleanToolCome() {
    // Only a tool still waiting off to the side is brought in; one that is ready, held or done
    // stays where it is.
    if (tool_->getOpacity() != kToolArriving) return;
    const CleaningKind& kind = kindOf(phase_);
    tool_->runAction(Sequence::create({
        MoveBy::create(kToolMoveSeconds, kToolArrival),
        CallBack::create([this, from = kind.handFrom, to = kind.handTo] {
            addHandHint(this, from, to, kToolHandSeconds, kToolHandZ);
            // Set only at the end of the slide, so the tool cannot be picked up on its way and its
            // resting place is what touchCleaningTool remembers.
            tool_->setOpacity(kToolReady);
        }),
    }));
}

bool LevelScreen::touchCleaningTool(Vec2 point) {
    if (tool_->getOpacity() != kToolReady || !hits(tool_.get(), point)) return false;
    if (getChildByTag(kHandHintTag)) removeChildByTag(kHandHintTag);
    // This sound loops until it is stopped by its id, either on release or after the last spot. An
    // id of 0 means that there is nothing to stop.
    if (phase_ == kPhaseDirtSpots) cleanSoundId_ = audio().playEffect("clean2.mp3", true);
    audio().playEffect(kTapSound);
    tool_->setOpacity(kToolHeld);
    // Must be stored before the first drag moves the tool, because releaseCleaningTool puts it
    // back here.
    toolHome_ = tool_->getPosition();
    if (phase_ == kPhaseDirtSpots) toolParticle_->resetSystem();
    return true;
}

// Cleaning happens on moves only, and each move cleans at most one piece: the first dirty one in
// table order whose position, not its box, lies within reach.
void LevelScreen::dragCleaningTool(Vec2 point) {
    if (!tool_ || tool_->getOpacity() != kToolHeld) return;
    tool_->setPosition(point);
    Size size = tool_->getContentSize();
    Vec2 corner = point - Vec2{size.width / 2, size.height / 2};
    bool spots = phase_ == kPhaseDirtSpots;
    // For a 200 by 100 tool dragged to (500, 300) the corner is (400, 250). Spots are then cleaned
    // in x 300 to 500, y 150 to 350; wet patches in x 400 to 600, y 200 to 300.
    Rect reach =
        spots ? Rect{corner.x - kSpotReach, corner.y - kSpotReach, 2 * kSpotReach, 2 * kSpotReach}
              : Rect{corner.x, corner.y - kPatchReachY, kPatchReachX, 2 * kPatchReachY};

    Sprite* piece = nullptr;
    for (auto& d : dirt_) {
        if (d->getOpacity() == kDirty && reach.containsPoint(d->getPosition())) {
            piece = d.get();
            break;
        }
    }
    if (!piece) return;

    if (spots) {
        // The spot shrinks towards where the corner is now; it does not follow the tool as it
        // moves on.
        piece->runAction(Spawn::create(
            {ScaleTo::create(kSpotCleanSeconds, 0), MoveTo::create(kSpotCleanSeconds, corner)}));
        // Marked at once, not when the shrinking ends, or the next move would find the same spot
        // and count it twice.
        piece->setOpacity(kCleaned);
    } else {
        // At most one splash sound per 0.6 s; patches cleaned in between are still cleaned and
        // counted, but silently.
        if (!soundLock_) {
            soundLock_ = true;
            audio().playEffect("clean2.mp3");
            scheduleOnce([this] { soundLock_ = false; }, kWetSoundLockSeconds, "soundLock");
        }
        toolParticle_->resetSystem();
        piece->setOpacity(kCleaned);
        piece->runAction(FadeOut::create(kPatchFadeSeconds));
    }
    // Reached once per piece, since a cleaned one is not found again. The ninth spot or eighth
    // patch ends the phase while the finger is still down.
    if (++cleaned_ == static_cast<int>(dirt_.size())) finishCleaning();
}

// Does nothing once the tool is done, so lifting the finger after the last piece neither sends the
// tool home nor disturbs its exit.
void LevelScreen::releaseCleaningTool() {
    if (!tool_ || tool_->getOpacity() != kToolHeld) return;
    if (phase_ == kPhaseDirtSpots) {
        if (cleanSoundId_ != 0) audio().stopEffect(cleanSoundId_);
        cleanSoundId_ = 0;
        toolParticle_->stopSystem();
    }
    tool_->setPosition(toolHome_);
    tool_->setOpacity(kToolReady);
}

void LevelScreen::finishCleaning() {
    // Remembered before phase_ changes below, because the callback that stops the looping sound
    // runs when phase_ already names the manager phase.
    bool spots = phase_ == kPhaseDirtSpots;
    // Takes the tool out of the held state, so further drags no longer pull it back while it
    // leaves.
    tool_->setOpacity(kToolDone);
    phase_ = kPhaseManager;
    // Twice the window's width carries the tool past the right edge from wherever it was let go.
    // The marks become visible about 1.8 s after the last piece (0.3 + 0.5 + 1).
    float away = 2 * Engine::current()->director().getWinSize().width;
    tool_->runAction(Sequence::create({
        DelayTime::create(kToolLeaveDelay),
        CallBack::create([this, spots] {
            if (spots) {
                if (cleanSoundId_ != 0) audio().stopEffect(cleanSoundId_);
                cleanSoundId_ = 0;
                toolParticle_->stopSystem();
            }
            // Read only now, before the exit move, so the stars burst at the middle of the tool's
            // lower edge where it stopped.
            Vec2 at = tool_->getPosition();
            burstStarsAt({at.x, at.y - tool_->getContentSize().height / 2});
        }),
        MoveBy::create(kToolLeaveSeconds, Vec2{away, 0}),
        DelayTime::create(kMarksDelay),
        CallBack::create([this] { ShowManagerActivities(); }),
    }));
}

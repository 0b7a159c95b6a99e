/*
 * Draws three broken toys at random from a shelf and lets the player repair them one at a time on
 * a table: one is sewn, one is fitted with parts, one is wiped. A tap goes through TouchBegan to
 * takeToTable, which moves the toy and raises its tools; TouchMoved then feeds dragPart,
 * moveNeedle or rub until ToyFix, SilaaiDone or cleaningDone finds the work finished. These start
 * repairEffects and have sendBack return the toy, and Check then renews the hints or ends the
 * task. Progress is kept in the nodes themselves: opacity marks held tools, sewn stitches, filled
 * places and a busy table, and a tag marks a repaired toy.
 */
#include "activities/manager/ToyView.h"

#include <cmath>
#include <cstdio>

#include "app/Globals.h"
#include "app/SharedFunctions.h"
#include "engine/Engine.h"
#include "engine/actions/Actions.h"
#include "engine/media/ParticleSystem.h"
#include "engine/media/Skeleton.h"
#include "engine/scene/Director.h"
#include "engine/services/AudioService.h"
#include "engine/services/RandomSource.h"
#include "framework/HintAnimation.h"

using namespace engine;

// Sections: layout and timings; set-up; hints; touches; the three repairs;
// the way back and the completion.

namespace {
// --- shelf -------------------------------------------------------------------
struct ShelfKind {
    int first;  // shelf index of its first copy
    int count;
};
// Kinds 1 to 6 at index kind - 1; the copies follow each other on the shelf.
constexpr ShelfKind kKinds[6] = {{0, 3}, {3, 2}, {5, 3}, {8, 2}, {10, 3}, {13, 2}};
// Must keep the order and counts of kKinds, since the index here is also the index in shelf_. Kind
// 3, for example, has first 5 and count 3, so it owns entries 5 to 7.
constexpr Vec2 kShelfPlaces[ToyView::kShelfToys] = {
    {374, 679}, {466, 681}, {561, 689},  // kind 1
    {770, 688}, {888, 688},              // kind 2
    {344, 522}, {439, 524}, {532, 524},  // kind 3
    {789, 527}, {894, 525},              // kind 4
    {318, 378}, {425, 383}, {543, 384},  // kind 5
    {802, 387}, {891, 387},              // kind 6
};
constexpr int kShelfFrontZ = 2;

// --- repair toys ---------------------------------------------------------------
// Shelf scale, table place (at scale 1), for sewing, fitting, cleaning.
constexpr Vec2 kShelfScales[ToyView::kRepairs] = {{0.5f, 0.5f}, {0.38f, 0.4f}, {0.6f, 0.6f}};
// kStitchPoints and kCheckpointPoints are layer coordinates measured for the toys lying at these
// places at scale 1. Moving a toy here means moving its points too.
constexpr Vec2 kTablePlaces[ToyView::kRepairs] = {{545, 408}, {567, 402}, {564, 395}};
constexpr int kOnTableZ = 6;
constexpr int kBackOnShelfZ = 1;
// Children, in the toy's own coordinates.
constexpr Vec2 kCutPlace{186, 116};
constexpr Vec2 kStitchPlaces[ToyView::kStitches] = {{143, 132}, {162, 126}, {177, 118},
                                                    {199, 108}, {218, 100}, {236, 96}};
constexpr Vec2 kPartPlaces[ToyView::kParts] = {{36.5f, 191}, {240, 53}, {92, 56}};
constexpr int kPartPlaceZ = -1;
// The opacity of a part place is also its state: 150 is open and can take its part, 255 is filled.
// partsPlaced() and dragPart() compare against these exact values.
constexpr uint8_t kPlaceShowsTheWay = 150;
constexpr uint8_t kPlaceFilled = 255;
// The stitch points of the sewing toy on the table, in layer coordinates.
constexpr Vec2 kStitchPoints[ToyView::kStitches] = {{528, 383}, {545, 377}, {560, 367},
                                                    {582, 358}, {602, 350}, {622, 349}};
// Where the towel wipes the cleaning toy on the table, in the order tested.
constexpr Vec2 kCheckpointPoints[ToyView::kCheckpoints] = {
    {520, 365}, {519, 313}, {567, 291}, {627, 295}, {659, 340}, {650, 402}, {645, 456},
    {601, 488}, {549, 482}, {570, 461}, {614, 458}, {570, 414}, {617, 412}, {559, 377},
    {597, 376}, {634, 373}, {541, 340}, {588, 324}, {633, 341}, {553, 313}, {624, 321},
};

// --- tools (start 500 below their working places) ---------------------------------
constexpr Vec2 kToolLift{0, 500};
constexpr Vec2 kPartsDown[ToyView::kParts] = {{120, -323}, {205, -327}, {306, -321}};
constexpr Vec2 kTrayDown{212, -324};
constexpr Vec2 kTowelDown{212, -308};
// Equals kTowelDown plus kToolLift (-308 + 500 = 192). A towel let go is set down here, so the
// later move by -500 brings it back to its start.
constexpr Vec2 kTowelUp{212, 192};
constexpr Vec2 kNeedleHolderDown{206, -283};
constexpr int kPartZ = 7;
constexpr int kHeldPartZ = 8;
constexpr int kTrayZ = 5;
constexpr int kToolZ = 8;
// The brush's box decides which stitch or checkpoint is reached, so these two scales set how
// precise the player has to be in sewing and in cleaning.
constexpr float kSewingBrushScale = 0.3f;
constexpr float kCleaningBrushScale = 1.0f;
constexpr int kBrushZ = -1;

// --- other objects -------------------------------------------------------------------
constexpr Vec2 kTablePosition{617.51f, 347.69f};
constexpr float kCharacterX = 162;
constexpr float kCharacterY = 2;
// The dimming lies above the shelf toys (at most 2) and below the toy on the table (6) and the
// tools (7 and 8). The tray shares its 5 but is added later, so it is drawn over it.
constexpr int kGateZ = 5;
constexpr float kGateScale = 2;
constexpr int kDirtLayerZ = 7;
constexpr float kPhoneStretchX = 1.26f;
// Far outside the screen. A parked sprite stays visible and in the layer, yet no finger and no box
// test reaches it.
constexpr Vec2 kParked{10000, 10000};
constexpr float kStampRotationBase = 50;
constexpr uint32_t kStampRotationRange = 311;

// --- hint arrows -----------------------------------------------------------------------
struct Arrow {
    Vec2 position;
    float angle;
    int direction;
};
// One arrow for each copy the sewing toy can be, at index sewingCopy_ - 1; kPartsArrows works the
// same way with partsCopy_.
constexpr Arrow kSewingArrows[3] = {{{280, 712}, -90, HintAnimation::ARROW_RIGHT},
                                    {{406, 712}, -90, HintAnimation::ARROW_RIGHT},
                                    {{625, 678}, 90, HintAnimation::ARROW_RIGHT}};
constexpr Arrow kPartsArrows[2] = {{{700, 712}, -90, HintAnimation::ARROW_RIGHT},
                                   {{990, 712}, 90, HintAnimation::ARROW_RIGHT}};
constexpr Vec2 kCleaningArrowAbove{0, 100};

// --- timings ------------------------------------------------------------------------------
constexpr float kFirstHintDelay = 2.0f;
constexpr float kHintAfterCheck = 0.5f;
constexpr float kToySeconds = 0.3f;
constexpr float kToolDelay = 0.3f;
constexpr float kToolSeconds = 0.3f;
constexpr float kTowelFrameSeconds = 0.01f;
constexpr float kTowelSoundGap = 0.6f;
constexpr float kStitchHalfSeconds = 0.15f;
constexpr float kStitchTilt = 30;
constexpr float kSilaaiDoneDelay = 1.0f;
// Check counts repaired tags, so this has to outlast the way to sendBack, which sets the tag.
// Cleaning takes longest: 0.3 s for the towel to go home and 0.3 s to sink, then 0.3 s for the
// toy's flight, 0.9 s in all.
constexpr float kCheckDelay = 1.0f;

// --- files -------------------------------------------------------------------------------
constexpr const char* kBackgroundFile = "TV_Bg.jpg";
constexpr const char* kTableFile = "TV_Table.png";
constexpr const char* kSewingToyFile = "TV_BigToy1.png";
constexpr const char* kPartsToyFile = "TV_BigToy2.png";
constexpr const char* kCutFile = "TV_Cut.png";
constexpr const char* kStitchFile = "TV_Doro.png";
constexpr const char* kGateFile = "Black.png";
constexpr const char* kTrayFile = "TV_Plate.png";
constexpr const char* kTowelFile = "TV_Towel1.png";
constexpr const char* kTowelHeldFile = "TV_Towel2.png";
constexpr const char* kNeedleHolderFile = "TV_PlateNiddle.png";
constexpr const char* kNeedleFile = "TV_Niddle.png";
constexpr const char* kBrushFile = "BurnSprite.png";
constexpr const char* kTapSound = "TapSound.mp3";
constexpr const char* kPutBackSound = "PutBack.mp3";
constexpr const char* kFitSound = "ToyFix.mp3";
constexpr const char* kStitchSound = "Silaai.mp3";
constexpr const char* kTowelSound = "TowelSfx.mp3";
constexpr const char* kRepairedSound = "effect_rate.mp3";

// Indexed by repair, in the same order as kShelfScales, kTablePlaces and the broken array of
// drawBrokenToys.
const char* const kRepairNames[ToyView::kRepairs] = {"SewingToy", "PartsToy", "CleaningToy"};

// The pattern must hold exactly one %d. "TV_BigToy2%d.png" with 1 gives "TV_BigToy21.png". A
// result over 31 characters would be cut short.
std::string numbered(const char* pattern, int number) {
    char name[32];
    std::snprintf(name, sizeof name, pattern, number);
    return name;
}

AudioService& audio() {
    return Engine::current()->audio();
}

uint32_t nextRandom() {
    return Engine::current()->random().next();
}

// A node takes a touch when it is shown at a size (a node at scale 0 keeps
// a zero-size box that still holds its own position) and its box holds the
// point, in its parent's coordinates.
bool hits(const Node* node, Vec2 point) {
    return node && node->isVisible() && node->getScaleX() != 0 && node->getScaleY() != 0 &&
           node->getBoundingBox().containsPoint(point);
}

Json point(Vec2 p) {
    Json out = Json::array();
    out.push(p.x);
    out.push(p.y);
    return out;
}
}  // namespace

ToyView::ToyView()
    : ActivityLayer({.code = kToyView,
                     .overlayZ = 10000,
                     .randomCount = 0,
                     .pop = PopKind::Manager,
                     .shrinkOnPhone = true}) {}

std::shared_ptr<ToyView> ToyView::create() {
    return makeNode<ToyView>();
}

std::shared_ptr<Scene> ToyView::createScene() {
    return sceneWith(create());
}

// Adds the progress of the three repairs to the shared fields. The checkpoints are those still to
// be wiped, as [x, y] pairs in layer coordinates.
Json ToyView::stateForDump() const {
    Json state = ActivityLayer::stateForDump();
    state["tableFree"] = tableFree();
    state["selectedPart"] = selectedPart_;
    state["stitches"] = stitchesShown();
    state["partsPlaced"] = partsPlaced();
    Json left = Json::array();
    for (Vec2 p : checkpoints_)
        left.push(point(p));
    state["checkpoints"] = left;
    state["repaired"] = repairedCount();
    return state;
}

// --- set-up --------------------------------------------------------------------------------

bool ToyView::buildActivity() {
    background_ = createBackground(this, kBackgroundFile);
    // Starts iWidth to the left of x 162.
    character_ = ManagerCharacter::create(
        this, {kCharacterX - static_cast<float>(iWidth), kCharacterY}, ManagerCharacter::kScale);
    createSprite(this, kTableFile, kTablePosition);
    createShelf();
    // Needs shelf_ filled, and sets the cleaning kind and the shelf places that createRepairToys()
    // reads next.
    drawBrokenToys();
    createRepairToys();
    createTools();
    createDirtLayer();
    effects_.create(this);
    if (isIphone) background_->setScaleX(kPhoneStretchX);
    scheduleOnce([this] { ShowHint(); }, kFirstHintDelay, "ShowHint");
    return true;
}

void ToyView::createShelf() {
    for (int kind = 1; kind <= 6; ++kind) {
        for (int copy = 0; copy < kKinds[kind - 1].count; ++copy) {
            int index = kKinds[kind - 1].first + copy;
            auto toy = createSprite(this, numbered("TV_Toy%d.png", kind), kShelfPlaces[index]);
            toy->setName(std::to_string(kind));
            // Pushed in the order of kKinds, so the position in shelf_ equals index. The z-order
            // and opacity changes in drawBrokenToys() rely on that.
            shelf_.push_back(toy);
        }
    }
}

// The sewing toy is a copy of kind 1, the parts toy one of kind 2, and the toy to clean one of
// kinds 3 to 6, so the three can't fall on the same shelf place. The draws come from one random
// source, so their order decides which toys a given sequence picks.
void ToyView::drawBrokenToys() {
    sewingCopy_ = 1 + static_cast<int>(nextRandom() % 3);
    partsCopy_ = 1 + static_cast<int>(nextRandom() % 2);
    int r = static_cast<int>(nextRandom() % 4);
    // With r = 1 the kind is 4, and its entry is kKinds[3] = {8, 2}, so the toy to clean is shelf
    // index 8 or 9.
    cleaningKind_ = r + 3;
    const ShelfKind& kind = kKinds[r + 2];
    cleaningIndex_ = kind.first + static_cast<int>(nextRandom() % kind.count);

    // Toys right of (and below) the toy to clean stand in front of it, and
    // the kind-1 copies right of the sewing toy in front of that.
    for (int i = cleaningIndex_ + 1; i < kShelfToys; ++i)
        shelf_[i]->setLocalZOrder(kShelfFrontZ);
    int sewingIndex = kKinds[0].first + sewingCopy_ - 1;
    // The count can serve as the end index here because kind 1 starts at shelf index 0.
    for (int i = sewingIndex + 1; i < kKinds[0].count; ++i)
        shelf_[i]->setLocalZOrder(kShelfFrontZ);
    int partsIndex = kKinds[1].first + partsCopy_ - 1;

    const int broken[kRepairs] = {sewingIndex, partsIndex, cleaningIndex_};
    for (int repair = 0; repair < kRepairs; ++repair) {
        // The shelf copy stays in place but unseen; the repair toy made later stands at the same
        // spot and returns to it when repaired.
        shelf_[broken[repair]]->setOpacity(0);
        shelfPlaces_[repair] = kShelfPlaces[broken[repair]];
    }
}

void ToyView::createRepairToys() {
    const std::string files[kRepairs] = {kSewingToyFile, kPartsToyFile,
                                         numbered("TV_BigToy%d.png", cleaningKind_)};
    for (int repair = 0; repair < kRepairs; ++repair) {
        toys_[repair] = createSprite(this, files[repair], shelfPlaces_[repair],
                                     kShelfScales[repair].x, kShelfScales[repair].y);
        toys_[repair]->setName(kRepairNames[repair]);
    }

    Sprite* sewing = toys_[kSewing].get();
    cut_ = createSprite(sewing, kCutFile, kCutPlace);
    for (int i = 0; i < kStitches; ++i) {
        stitches_[i] = createSprite(sewing, kStitchFile, kStitchPlaces[i]);
        stitches_[i]->setName("Stitch" + std::to_string(i + 1));
        // Opacity 0 means not sewn and 255 sewn. moveNeedle() and stitchesShown() read the
        // stitch's state from it.
        stitches_[i]->setOpacity(0);
    }

    for (int i = 0; i < kParts; ++i) {
        places_[i] = createSprite(toys_[kFitting].get(), numbered("TV_BigToy2%d.png", i + 1),
                                  kPartPlaces[i], kPartPlaceZ);
        places_[i]->setName("PartPlace" + std::to_string(i + 1));
        // Shown while its part is held, to point the way. Once filled it stays visible and becomes
        // part of the toy's picture.
        places_[i]->setVisible(false);
        places_[i]->setOpacity(kPlaceShowsTheWay);
    }

    Sprite* cleaning = toys_[kCleaning].get();
    Size size = cleaning->getContentSize();
    // The picture follows the drawn kind and is centred on the toy, in the toy's own coordinates.
    // captureDirt() later copies it from this position.
    dirt_ = createSprite(cleaning, numbered("TV_Dirt%d.png", cleaningKind_),
                         {size.width / 2, size.height / 2});
    dirt_->setName("Dirt");
}

void ToyView::createTools() {
    // The tools start below the screen, out of reach, and wait there until bringUpTools() lifts
    // the ones a repair needs.
    for (int i = 0; i < kParts; ++i) {
        parts_[i] = createSprite(this, numbered("TV_BigToy2%d.png", i + 1), kPartsDown[i], kPartZ);
        parts_[i]->setName("Part" + std::to_string(i + 1));
    }
    Size win = Engine::current()->director().getWinSize();
    gate_ = createSprite(this, kGateFile, {win.width / 2, win.height / 2}, kGateZ);
    gate_->setScale(kGateScale);
    gate_->setVisible(false);
    gate_->setOpacity(kGateFree);
    gate_->setName("Dimming");

    tray_ = createSprite(this, kTrayFile, kTrayDown, kTrayZ);
    tray_->setName("Tray");
    towel_ = createSprite(this, kTowelFile, kTowelDown, kToolZ);
    towel_->setName("Towel");
    needleHolder_ = createSprite(this, kNeedleHolderFile, kNeedleHolderDown, kToolZ);
    needleHolder_->setName("NeedleHolder");
    needle_ = createSprite(this, kNeedleFile, kParked, kToolZ);
    // The position is now the needle's upper left corner. moveNeedle() and sewStitch() calculate
    // their offsets from that corner.
    needle_->setAnchorPoint({0, 1});
    needle_->setName("Needle");
}

void ToyView::createDirtLayer() {
    // A working copy of the 21 points; Towel() takes points out of it as they are wiped.
    checkpoints_.assign(std::begin(kCheckpointPoints), std::end(kCheckpointPoints));
    Size win = Engine::current()->director().getWinSize();
    // The creation can fail, which is why the code that draws into the dirt layer tests it first.
    dirtLayer_ = RenderTexture::create(static_cast<int>(win.width), static_cast<int>(win.height));
    if (dirtLayer_) {
        dirtLayer_->setPosition(win.width / 2, win.height / 2);
        dirtLayer_->setName("DirtLayer");
        addChild(dirtLayer_, kDirtLayerZ);
    }
    // Two sprites of one picture share the work. brush_ sits in the layer and supplies the box for
    // the hit tests; stamp_ has no parent and is just rendered into the dirt layer, where its
    // blend mode rubs pixels out.
    brush_ = createSprite(this, kBrushFile, kParked, kBrushZ);
    brush_->setBlendFunc(BlendFunc::erase());
    brush_->setName("Brush");
    stamp_ = Sprite::create(kBrushFile);
    stamp_->setBlendFunc(BlendFunc::erase());
}

// --- hints ---------------------------------------------------------------------------------

void ToyView::ShowHint() {
    // While a toy is on the table its tools are the hint; the arrows come
    // back after its repair.
    if (!tableFree()) return;
    if (toys_[kSewing]->getTag() != kRepairedTag) {
        // For sewingCopy_ 2 this is the arrow at (406, 712), above the second toy of the top row.
        const Arrow& a = kSewingArrows[sewingCopy_ - 1];
        hint()->arrowShow(a.position, a.angle, a.direction, 0);
    }
    if (toys_[kFitting]->getTag() != kRepairedTag) {
        const Arrow& a = kPartsArrows[partsCopy_ - 1];
        hint()->arrowShow(a.position, a.angle, a.direction, 0);
    }
    if (toys_[kCleaning]->getTag() != kRepairedTag)
        hint()->arrowShow(shelfPlaces_[kCleaning] + kCleaningArrowAbove, 0,
                          HintAnimation::ARROW_DOWN, 0);
}

// The arrows are stopped and moved off the screen, not removed. Without the stop, a running move
// could carry an arrow back into view.
void ToyView::HideHint() {
    for (Sprite* arrow : hint()->extraArrows()) {
        arrow->stopAllActions();
        arrow->setPosition(kParked);
    }
}

// --- touches ---------------------------------------------------------------------------------

bool ToyView::TouchBegan(const Touch& touch) {
    Vec2 point = convertToNodeSpace(touch.getLocation());
    // Both points start at the finger, so the first stroke of the towel doesn't draw a line from
    // where the last touch ended.
    previousTouch_ = currentTouch_ = point;

    // A towel that is still sliding is refused: its move would go on against the finger. Opacity
    // kHeld is what TouchMoved and TouchEnded later recognise it by.
    if (hits(towel_.get(), point) && towel_->getNumberOfRunningActions() == 0 &&
        towel_->getOpacity() == kAtRest) {
        audio().playEffect(kTapSound);
        towel_->setOpacity(kHeld);
        Animation frame;
        frame.frames = {kTowelHeldFile};
        frame.delayPerUnit = kTowelFrameSeconds;
        towel_->runAction(Animate::create(frame));
        return true;
    }
    if (hits(needleHolder_.get(), point) && needleHolder_->getNumberOfRunningActions() == 0 &&
        needleHolder_->getOpacity() == kAtRest) {
        audio().playEffect(kTapSound);
        needleHolder_->setOpacity(kHeld);
        return true;
    }
    // A part still sliding up with the tray is not taken: its home would be
    // a point on the way.
    for (int i = 0; i < kParts && selectedPart_ == kNoPart; ++i) {
        // The loop condition stops the search at the first part taken, so overlapping parts aren't
        // picked up together. selectedPart_ counts from 1, while the arrays count from 0.
        Sprite* part = parts_[i].get();
        if (!hits(part, point) || part->getNumberOfRunningActions() != 0) continue;
        audio().playEffect(kTapSound);
        selectedPart_ = i + 1;
        // Kept so that TouchEnded can put the part back if it is dropped anywhere but on its
        // place.
        partHome_ = part->getPosition();
        part->setLocalZOrder(kHeldPartZ);
        places_[i]->setVisible(true);
    }
    for (int repair = 0; repair < kRepairs; ++repair) {
        Sprite* toy = toys_[repair].get();
        // One toy at a time, and a repaired one is not taken again.
        if (!hits(toy, point) || !tableFree() || toy->getTag() == kRepairedTag) continue;
        takeToTable(repair);
        break;
    }
    return true;
}

// One thing follows the finger per move: a held part comes first, then the needle, then the towel.
void ToyView::TouchMoved(const Touch& touch) {
    currentTouch_ = convertToNodeSpace(touch.getLocation());
    if (selectedPart_ != kNoPart)
        dragPart(currentTouch_);
    else if (needleHolder_->getOpacity() == kHeld)
        moveNeedle(currentTouch_);
    else if (towel_->getOpacity() == kHeld)
        rub(currentTouch_);
}

// Returns whatever is still held to its resting place. A part already fitted, or a tool whose
// repair has just finished, is no longer marked as held and is left alone.
void ToyView::TouchEnded(const Touch& /*touch*/) {
    // An id of 0 means that no towel sound is known to be running.
    if (towelSoundId_ != 0) audio().stopEffect(towelSoundId_);
    towelSoundId_ = 0;
    if (selectedPart_ != kNoPart) {
        int i = selectedPart_ - 1;
        parts_[i]->setPosition(partHome_);
        parts_[i]->setLocalZOrder(kPartZ);
        places_[i]->setVisible(false);
        selectedPart_ = kNoPart;
    } else if (towel_->getOpacity() == kHeld) {
        towel_->setOpacity(kAtRest);
        // Ends the short picture change begun in TouchBegan, so that it can't put the held picture
        // back after the texture is reset below.
        towel_->stopAllActions();
        towel_->setPosition(kTowelUp);
        towel_->setTexture(kTowelFile);
    } else if (needleHolder_->getOpacity() == kHeld) {
        needleHolder_->setOpacity(kAtRest);
        // A needle still sewing is parked when its stitch is done.
        if (needle_->getNumberOfRunningActions() == 0) needle_->setPosition(kParked);
    }
}

// --- to the table ----------------------------------------------------------------------------

void ToyView::takeToTable(int repair) {
    HideHint();
    audio().playEffect(kTapSound);
    // Marks the table as taken before the toy moves. It stays so until sendBack() has landed the
    // toy on the shelf.
    gate_->setOpacity(kGateBusy);
    gate_->setVisible(true);
    Sprite* toy = toys_[repair].get();
    toy->setLocalZOrder(kOnTableZ);
    audio().playEffect(kPutBackSound);
    std::vector<std::shared_ptr<Action>> steps = {Spawn::create({
        ScaleTo::create(kToySeconds, 1),
        MoveTo::create(kToySeconds, kTablePlaces[repair]),
    })};
    // Has to follow the flight: the copy takes over the toy's position and scale, and the erasing
    // works on the toy lying still at full size.
    if (repair == kCleaning) steps.push_back(CallBack::create([this] { captureDirt(); }));
    toy->runAction(Sequence::create(steps));
    bringUpTools(repair);
}

void ToyView::bringUpTools(int repair) {
    // The tool waits 0.3 s while the toy flies to the table, then rises for 0.3 s, so it can be
    // picked up about 0.6 s after the tap.
    auto lift = [](Sprite* tool) {
        tool->runAction(Sequence::create(
            {DelayTime::create(kToolDelay), MoveBy::create(kToolSeconds, kToolLift)}));
    };
    switch (repair) {
        case kSewing:
            // The one brush_ serves sewing and cleaning, so its size is set anew for the repair at
            // hand.
            brush_->setScale(kSewingBrushScale);
            lift(needleHolder_.get());
            break;
        case kFitting:
            for (auto& part : parts_)
                lift(part.get());
            break;
        case kCleaning:
            brush_->setScale(kCleaningBrushScale);
            lift(towel_.get());
            break;
    }
    lift(tray_.get());
}

// Paints a dirty copy of the toy into the dirt layer, which lies just above the toy. Rubbing the
// copy away uncovers the real toy below.
void ToyView::captureDirt() {
    if (!dirtLayer_) return;
    // The copy is drawn in this layer's own coordinates, where the dirt
    // layer shows it: it lines up with the toy whatever shrinks the screen
    // (the phone class's store scene) above this layer.
    Sprite* toy = toys_[kCleaning].get();
    auto copy = Sprite::createWithTexture(toy->getTexture());
    copy->setPosition(toy->getPosition());
    copy->setScale(toy->getScaleX(), toy->getScaleY());
    auto dirt = Sprite::createWithTexture(dirt_->getTexture());
    dirt->setPosition(dirt_->getPosition());
    copy->addChild(dirt);
    dirtLayer_->begin();
    dirtLayer_->render(copy.get());
    dirtLayer_->end();
    // The dirt now lives in the dirt layer alone. Left visible, it would still show through
    // wherever the copy is rubbed out.
    dirt_->setOpacity(0);
}

// --- fitting -----------------------------------------------------------------------------------

void ToyView::dragPart(Vec2 point) {
    Sprite* part = parts_[selectedPart_ - 1].get();
    part->setPosition(point);
    for (int i = 0; i < kParts; ++i) {
        Sprite* place = places_[i].get();
        if (!part->getBoundingBox().containsPoint(inLayer(place))) continue;
        // Since just the held part's place and the filled ones are visible, a part fits nowhere
        // but its own place. With part 2 held, an open place 1 is hidden and a filled place 1 has
        // opacity 255; both are passed over.
        if (place->getOpacity() != kPlaceShowsTheWay || !place->isVisible()) continue;
        place->setOpacity(kPlaceFilled);
        part->setPosition(kParked);
        // Ends the drag with the finger still down. Otherwise TouchEnded would bring the part back
        // to its home and hide the place just filled.
        selectedPart_ = kNoPart;
        audio().playEffect(kFitSound);
        ToyFix();
        return;
    }
}

// Called after each part fitted, and goes on once all the places are filled. The tray sinks first
// and the toy leaves when it is down; the parts are parked already and need no move.
void ToyView::ToyFix() {
    if (partsPlaced() < kParts) return;
    tray_->runAction(Sequence::create({
        MoveBy::create(kToolSeconds, kToolLift * -1),
        CallBack::create([this] { sendBack(kFitting); }),
    }));
    repairEffects(kFitting);
}

// --- sewing ------------------------------------------------------------------------------------

void ToyView::moveNeedle(Vec2 point) {
    // The needle sews its stitch before it follows the finger again.
    if (needle_->getNumberOfRunningActions() != 0) return;
    Size size = needle_->getContentSize();
    // Centres the needle on the finger, as its anchor is the upper left corner. A needle of 40 by
    // 80 with the finger at (500, 300) is placed at (480, 340).
    needle_->setPosition(point.x - size.width / 2, point.y + size.height / 2);
    // The brush goes to that corner of the needle, not to the finger, so it is the corner that has
    // to reach a stitch.
    brush_->setPosition(needle_->getPosition());
    for (int i = 0; i < kStitches; ++i) {
        if (!brush_->getBoundingBox().containsPoint(inLayer(stitches_[i].get()))) continue;
        // The stitches can be sewn in any order, but one sewn before doesn't start the needle
        // again.
        if (stitches_[i]->getOpacity() != 0) continue;
        sewStitch(i);
        return;
    }
}

// Runs the needle through two short strokes. For a stitch of 20 by 12 at (528, 383) it goes from
// (518, 386) to (548, 374), then from (518, 377) to (538, 389), in 0.3 s. The two turns of 30
// degrees cancel out, so the needle ends upright. While this runs, moveNeedle() ignores the
// finger.
void ToyView::sewStitch(int stitch) {
    audio().playEffect(kStitchSound);
    Vec2 p = kStitchPoints[stitch];
    Size s = stitches_[stitch]->getContentSize();
    needle_->runAction(Sequence::create({
        Place::create({p.x - s.width / 2, p.y + s.height / 4}),
        Spawn::create({RotateBy::create(kStitchHalfSeconds, -kStitchTilt),
                       MoveBy::create(kStitchHalfSeconds, {1.5f * s.width, -s.height})}),
        Place::create({p.x - s.width / 2, p.y - s.height / 2}),
        Spawn::create({MoveBy::create(kStitchHalfSeconds, {s.width, s.height}),
                       RotateBy::create(kStitchHalfSeconds, kStitchTilt)}),
        CallBack::create([this, stitch] {
            stitches_[stitch]->setOpacity(255);
            // Let go while it sewed: back to its holder now.
            if (needleHolder_->getOpacity() != kHeld) needle_->setPosition(kParked);
            // Asked for after each stitch; SilaaiDone() itself finds out whether it was the last
            // one.
            scheduleOnce([this] { SilaaiDone(); }, kSilaaiDoneDelay, "SilaaiDone");
        }),
    }));
}

void ToyView::SilaaiDone() {
    if (stitchesShown() < kStitches) return;
    // Takes the needle out of the player's hand even if the finger is still down, so that further
    // moves don't pull it back from its parking place.
    needleHolder_->setOpacity(kAtRest);
    needle_->setPosition(kParked);
    needleHolder_->runAction(MoveBy::create(kToolSeconds, kToolLift * -1));
    tray_->runAction(Sequence::create({
        MoveBy::create(kToolSeconds, kToolLift * -1),
        CallBack::create([this] { sendBack(kSewing); }),
    }));
    // Hides the thread together with the cut, so the toy looks whole. It also brings
    // stitchesShown() back to 0, so a further SilaaiDone() call returns at its first line.
    for (auto& stitch : stitches_)
        stitch->setOpacity(0);
    cut_->setOpacity(0);
    repairEffects(kSewing);
}

// --- cleaning ----------------------------------------------------------------------------------

void ToyView::rub(Vec2 point) {
    towel_->setPosition(point);
    // The brush still stands where the last stroke left it, as Towel() moves it afterwards. The
    // flag limits the sound to one start per 0.6 s.
    if (!towelSoundPlaying_ &&
        brush_->getBoundingBox().intersectsRect(toys_[kCleaning]->getBoundingBox())) {
        towelSoundPlaying_ = true;
        towelSoundId_ = audio().playEffect(kTowelSound);
        scheduleOnce([this] { towelSoundPlaying_ = false; }, kTowelSoundGap, "towelSound");
    }
    Towel();
}

// Rubs out the line from the previous touch point to the current one, then checks off at most one
// checkpoint. Quick moves leave no gaps, because the line is stamped at steps of one unit.
void ToyView::Towel() {
    if (dirtLayer_) {
        Vec2 from = previousTouch_, to = currentTouch_;
        float d = from.distance(to);
        dirtLayer_->begin();
        // From (500, 300) to (503, 304) d is 5, giving five stamps, the one at l = 3 at (501.8,
        // 302.4). The end point is left to the next stroke. With d = 0 the loop doesn't run, so
        // nothing is divided by zero.
        for (float l = 0; l < d; l += 1) {
            Vec2 at = from + (to - from) * (l / d);
            // A whole angle from 50 to 360 degrees, so that the repeated stamp doesn't leave a
            // regular pattern.
            stamp_->setRotation(kStampRotationBase +
                                static_cast<float>(nextRandom() % kStampRotationRange));
            stamp_->setPosition(at);
            // Keeps the test box with the stamp; after the loop it stands at the last one, and the
            // checkpoint test below uses that spot.
            brush_->setPosition(at);
            dirtLayer_->render(stamp_.get());
        }
        dirtLayer_->end();
    }
    previousTouch_ = currentTouch_;

    // One checkpoint at most per stroke, however long.
    Rect box = brush_->getBoundingBox();
    for (auto it = checkpoints_.begin(); it != checkpoints_.end(); ++it) {
        if (!box.containsPoint(*it)) continue;
        checkpoints_.erase(it);
        // Also needed because erase() makes the iterator invalid.
        break;
    }
    // Cleaning is finished once no more than this number of the 21 checkpoints is left, so the
    // player need not find each one.
    if (static_cast<int>(checkpoints_.size()) > kCheckpointsLeftWhenClean) return;
    cleaningDone();
}

void ToyView::cleaningDone() {
    if (towelSoundId_ != 0) audio().stopEffect(towelSoundId_);
    towelSoundId_ = 0;
    // Wipes away what is left of the dirty copy, so the whole clean toy shows.
    if (dirtLayer_) dirtLayer_->clear({0, 0, 0, 0});
    // The finger is usually still down here. With the towel at rest, TouchMoved stops rubbing and
    // TouchEnded doesn't break off the moves started below.
    towel_->setOpacity(kAtRest);
    towel_->stopAllActions();
    towel_->setTexture(kTowelFile);
    // The towel first returns from the finger to its raised place, so that the move by -500 ends
    // at kTowelDown. The tray sinks alongside it, and the toy leaves after 0.6 s.
    towel_->runAction(Sequence::create({
        MoveTo::create(kToolSeconds, kTowelUp),
        CallBack::create(
            [this] { tray_->runAction(MoveBy::create(kToolSeconds, kToolLift * -1)); }),
        MoveBy::create(kToolSeconds, kToolLift * -1),
        CallBack::create([this] { sendBack(kCleaning); }),
    }));
    repairEffects(kCleaning);
}

// --- back to the shelf ---------------------------------------------------------------------------

void ToyView::repairEffects(int repair) {
    if (ParticleSystem* stars = effects_.smallStars()) {
        stars->setPosition(toys_[repair]->getPosition());
        stars->resetSystem();
    }
    audio().playEffect(kRepairedSound);
    // The delay gives the toy time to be tagged and land before the repairs are counted.
    scheduleOnce([this] { Check(); }, kCheckDelay, "Check");
}

// Returns a repaired toy to its shelf place and size. The dimming goes at once, but the table
// counts as free only after the landing, so no second toy is taken during the flight.
void ToyView::sendBack(int repair) {
    gate_->setVisible(false);
    Sprite* toy = toys_[repair].get();
    toy->setTag(kRepairedTag);
    // The cleaned toy keeps its place in front until it has landed, and drops behind its
    // neighbours in the callback.
    if (repair != kCleaning) toy->setLocalZOrder(kBackOnShelfZ);
    audio().playEffect(kPutBackSound);
    Vec2 scale = kShelfScales[repair];
    toy->runAction(Sequence::create({
        Spawn::create({ScaleTo::create(kToySeconds, scale.x, scale.y),
                       MoveTo::create(kToySeconds, shelfPlaces_[repair])}),
        CallBack::create([this, repair] {
            if (repair == kCleaning) toys_[repair]->setLocalZOrder(kBackOnShelfZ);
            gate_->setOpacity(kGateFree);
            effects_.success(toys_[repair]->getPosition());
        }),
    }));
}

// Runs after each repair. The hint is asked for even after the last one; with three repaired tags
// ShowHint() then has no arrow to show.
void ToyView::Check() {
    scheduleOnce([this] { ShowHint(); }, kHintAfterCheck, "ShowHint");
    if (repairedCount() == kRepairs) effects_.finish(this);
}

// --- reading the play
// ------------------------------------------------------------------------------

Vec2 ToyView::inLayer(const Node* child) const {
    // The position is relative to the toy, so it goes through world space into this layer. That
    // keeps the result right at any position or scale of the toy; the child must have a parent.
    const Node* toy = child->getParent();
    return convertToNodeSpace(toy->convertToWorldSpace(child->getPosition()));
}

// The null test lets the count run before set-up, when the arrays are still empty; the two counts
// below do the same.
int ToyView::stitchesShown() const {
    int n = 0;
    for (const auto& stitch : stitches_)
        if (stitch && stitch->getOpacity() == 255) ++n;
    return n;
}

int ToyView::partsPlaced() const {
    int n = 0;
    for (const auto& place : places_)
        if (place && place->getOpacity() == kPlaceFilled) ++n;
    return n;
}

int ToyView::repairedCount() const {
    int n = 0;
    for (const auto& toy : toys_)
        if (toy && toy->getTag() == kRepairedTag) ++n;
    return n;
}

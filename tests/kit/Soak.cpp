// The soak's driver. Sections:
//   [random]    the soak's own seeded source
//   [script]    the observer that writes what the session is given
//   [driver]    reading the screen, the way forward on each screen, the
//               random bursts, the invariants
//   [soak]      the run and what a build should reach
#include "kit/Soak.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <iterator>

#include "app/AdNetwork.h"
#include "app/AndroidBridge.h"
#include "app/AppDelegate.h"
#include "app/Globals.h"
#include "engine/Engine.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/services/SettingsStore.h"
#include "framework/ActivityLayer.h"
#include "framework/ActivityRegistry.h"
#include "framework/HintAnimation.h"
#include "kit/DaySolver.h"
#include "menus/LevelMapBase.h"
#include "store/LevelScreen.h"
#include "store/LevelScreenLayout.h"

namespace kit {

using engine::Node;
using engine::Vec2;

namespace {

// --- tuning -------------------------------------------------------------------------
// The chance that the next step is a random burst rather than a step of the
// way forward, and how many events a burst holds at most.
constexpr double kBurstChance = 0.25;
constexpr int kBurstEvents = 6;
// Weights of the kinds of random input.
enum class Kind {
    TapNode,
    TapPoint,
    Drag,
    LooseTouch,
    HeldTouch,
    Back,
    Switch,
    Answer,
    Ad,
    Wait,
    Count
};
constexpr int kKindWeights[] = {30, 8, 18, 6, 4, 8, 4, 6, 8, 8};
// In the store itself the back key and the home button lead to the title and
// lose the day: random input leaves them out there (the soak's own trips
// home, for a new draw or at kHomeChance, use them).
constexpr int kStoreBackWeight = 0;
// A level map leaves the back key to the store, so there too it is rare.
constexpr int kMapBackWeight = 1;
// Out of the exit prompts it answers at random, the soak quits at one in
// this many (the run ends there).
constexpr int kQuitOneIn = 40;
// Out of the ad outcomes, one in this many takes the network away for the
// rest of the run.
constexpr int kOfflineOneIn = 60;
// In the store, the chance of a visit to a level map, of the home button.
constexpr double kMapChance = 0.005, kMapChanceUnseen = 0.3, kHomeChance = 0.003;
// On a map, the chance of the back button instead of a game.
constexpr double kMapBackChance = 0.3;
// Of the steps that open a pending task or a waiting customer, the share
// played as the day solver's whole step.
constexpr double kWholeStepChance = 0.5;
// Of the days whose draw holds a task that is not built, the share played
// as far as they go.
constexpr double kPlayDeadDrawChance = 0.15;
// A screen state unchanged this long with the soak's way forward taken all
// along is a game with no way forward.
constexpr double kStuckSeconds = 240;
// After this long the soak gives up on the day and goes home.
constexpr double kGiveUpSeconds = 90;
// SelectedLevel holding a code with no activity open this long is a fault.
constexpr double kStrayCodeSeconds = 5;

// --- [random] -----------------------------------------------------------------------

// SplitMix64: small, fast and the same on every platform.
class SoakRandom {
  public:
    explicit SoakRandom(uint64_t seed) : state_(seed ^ 0x50a4c0ffee5eedULL) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<uint64_t>(n)); }
    double uniform() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
    bool chance(double p) { return uniform() < p; }
    float between(float low, float high) {
        return low + static_cast<float>(uniform()) * (high - low);
    }

  private:
    uint64_t state_;
};

// --- [script] -----------------------------------------------------------------------

// Takes the session's script lines (each input, after a wait for the frames
// since the line before) to the script's stream and counts the events.
class ScriptWriter {
  public:
    explicit ScriptWriter(std::ostream* out) : out_(out) {}

    void line(const std::string& text) {
        write(text);
        if (text[0] != '#' && text.rfind("wait ", 0) != 0) ++events_;
    }
    void comment(const std::string& text) { write("# " + text); }
    int events() const { return events_; }

  private:
    void write(const std::string& text) {
        if (!out_) return;
        *out_ << text << '\n';
        out_->flush();
    }

    std::ostream* out_;
    int events_ = 0;
};

Node* openLayerOf(const Node* node) {
    return node ? node->getChildByTag(kActivityTag) : nullptr;
}

}  // namespace

// --- [driver] -----------------------------------------------------------------------

class Soak::Driver {
  public:
    Driver(GameSession& session, const SoakOptions& options, SoakResult& result)
        : session_(session),
          options_(options),
          result_(result),
          day_(session),
          random_(options.seed),
          writer_(options.script) {}

    void run() {
        std::string size = std::to_string(static_cast<int>(options_.size.width)) + "x" +
                           std::to_string(static_cast<int>(options_.size.height));
        std::string seed = std::to_string(options_.seed);
        writer_.comment("zestora-soak seed " + seed + " on " + size +
                        "; replay: zestora-run --size " + size + " --seed " + seed + " THIS_FILE");
        session_.recordScript([this](const std::string& line) { writer_.line(line); });
        session_.onFrame([this] { onFrame(); });
        firstDay_ = lastDay_ = settingsDay();
        progressAt_ = session_.time();
        onFrame();
        try {
            while (writer_.events() < options_.events && result_.fault.empty()) {
                if (!session_.isRunning()) {
                    result_.appEnded = true;
                    break;
                }
                if (random_.chance(kBurstChance))
                    burst();
                else
                    stepForward();
                checkInvariants();
            }
        } catch (const std::exception& error) {
            result_.fault = std::string("exception: ") + error.what();
        }
        session_.flushScript();
        session_.recordScript({});
        session_.onFrame({});
        result_.events = writer_.events();
        result_.frames = session_.frame();
    }

  private:
    // --- reading the screen -------------------------------------------------------------
    engine::Scene* scene() const { return session_.engine().director().getRunningScene(); }
    LevelScreen* store() const {
        engine::Scene* running = scene();
        if (!running || running->getChildren().empty()) return nullptr;
        return dynamic_cast<LevelScreen*>(running->getChildren().front().get());
    }
    // The topmost open layer over the store: a map, an activity, or a game
    // over a map.
    Node* topLayer() const {
        Node* top = nullptr;
        for (Node* at = openLayerOf(store()); at; at = openLayerOf(at))
            top = at;
        return top;
    }
    int settingsDay() const { return session_.engine().settings().getInt(kKeyDay); }
    RecordingAndroidBridge* bridge() const { return recordingAndroidBridge(); }
    bool dialogOpen() const { return bridge() && !bridge()->openDialogs().empty(); }
    bool storeTouchable() const {
        LevelScreen* screen = store();
        return screen && screen->stateForDump().get("touchEnabled").asBool();
    }

    // What the screen is, as the report names it; also the progress mark.
    std::string screenNow() const {
        std::string name = day_.sceneName();
        if (LevelScreen* screen = store()) {
            name += " phase " + std::to_string(screen->storePhase());
            for (Node* at = openLayerOf(screen); at; at = openLayerOf(at))
                name += " > " + at->className();
        }
        return name;
    }

    // Every frame: what is reached, and whether the screen moved on.
    void onFrame() {
        engine::Scene* running = scene();
        if (!running) return;
        std::string sceneName = day_.sceneName();
        result_.reached.insert(sceneName);
        if (LevelScreen* screen = store()) {
            result_.reached.insert("LevelScreen phase " + std::to_string(screen->storePhase()));
            if (settingsDay() > firstDay_) result_.reached.insert("next day");
            for (Node* at = openLayerOf(screen); at; at = openLayerOf(at))
                result_.reached.insert(at->className());
        }
        int dayNow = settingsDay();
        if (dayNow > lastDay_) ++result_.days;
        if (dayNow < lastDay_ && result_.fault.empty())
            result_.fault = "the day went back from " + std::to_string(lastDay_) + " to " +
                            std::to_string(dayNow);
        lastDay_ = dayNow;
        ++framesSinceProgressCheck_;
        if (framesSinceProgressCheck_ >= 30) {
            framesSinceProgressCheck_ = 0;
            std::string mark = screenNow() + " day " + std::to_string(dayNow) + pendingMark();
            if (mark != progressMark_) {
                progressMark_ = mark;
                progressAt_ = session_.time();
            }
        }
    }

    // The day's pending work, so that a task done or a customer served is
    // progress too.
    std::string pendingMark() const {
        std::string mark;
        for (int k = 0; k < LevelScreen::kSlots; ++k)
            mark += isDanger[k] ? 'd' : (isBuyer[k] ? 'b' : '.');
        return mark;
    }

    // --- the way forward ---------------------------------------------------------------
    void stepForward() {
        if (!session_.isRunning()) return;
        // Close what is open first.
        if (auto* network = simulatedAdNetwork(); network && network->isFullScreenOpen()) {
            session_.closeFullScreenAd();
            return;
        }
        if (dialogOpen()) {
            answerOwnDialog();
            return;
        }
        if (session_.time() - std::max(progressAt_, gaveUpAt_) > kGiveUpSeconds && giveUp()) return;
        std::string name = day_.sceneName();
        if (options_.trace)
            *options_.trace << session_.time() << ' ' << writer_.events() << ' ' << screenNow()
                            << " tasks " << pendingMark() << '\n';
        if (name == "MainScreen") {
            detour(day_.enterStore());
        } else if (name == "LevelScreen") {
            Node* top = topLayer();
            if (auto* activity = dynamic_cast<ActivityLayer*>(top))
                playActivity(activity);
            else if (auto* map = dynamic_cast<LevelMapBase*>(top))
                playMap(map);
            else if (top)
                day_.wait(0.5);
            else
                playStore();
        } else {
            // The day change and scene fades run by themselves.
            day_.wait(0.5);
        }
    }

    void detour(const std::string& fault) {
        if (fault.empty()) return;
        ++result_.solverDetours;
        if (options_.trace) *options_.trace << "  off the solver's path: " << fault << '\n';
    }

    // The exit prompt is kept; an activity left by random input is left.
    void answerOwnDialog() {
        const auto& open = bridge()->openDialogs().back();
        bool leaveConfirmation = open.title.empty();
        Node* top = topLayer();
        bool leave = leaveConfirmation && top && isDirty(top);
        session_.answerAlert(leave ? -1 : -2);
        day_.wait(0.2);
    }

    // Nothing has moved on for long: leave what is open, then go home.
    bool giveUp() {
        gaveUpAt_ = session_.time();
        if (day_.sceneName() != "LevelScreen") return false;
        if (Node* top = topLayer()) {
            markDirty(top);
            session_.back();
            day_.wait(0.3);
            return true;
        }
        if (Node* home = day_.findByName("HomeButton")) {
            day_.tapNode(home);
            day_.wait(1);
            return true;
        }
        return false;
    }

    void playStore() {
        LevelScreen* screen = store();
        if (!storeTouchable()) {
            day_.wait(0.25);
            return;
        }
        if (deadDraw(screen)) return goHome();
        bool unseenMap = !result_.reached.count("LevelScreen2") ||
                         !result_.reached.count("LevelScreen3") || unseenGame() >= 0;
        // The maps and home once the store is open for its tasks (the clock
        // and the cleaning keep the touches for themselves).
        bool open = screen->storePhase() >= store::kPhaseManager;
        if (open && random_.chance(unseenMap ? kMapChanceUnseen : kMapChance)) {
            bool funZone = !result_.reached.count("LevelScreen2")   ? true
                           : !result_.reached.count("LevelScreen3") ? false
                                                                    : random_.chance(0.5);
            if (Node* bubble = day_.findByName(funZone ? "FunZoneBubble" : "ShopBubble")) {
                day_.tapNode(bubble);
                day_.wait(1);
                return;
            }
        }
        if (open && random_.chance(kHomeChance)) {
            if (Node* home = day_.findByName("HomeButton")) {
                day_.tapNode(home);
                day_.wait(1);
                return;
            }
        }
        switch (screen->storePhase()) {
            case store::kPhaseDirtSpots:
            case store::kPhaseWetFloor:
                return playOpening();
            case store::kPhaseManager:
                return playManager();
            case store::kPhaseCustomers:
                return playCustomers();
            default:
                return playClosing();
        }
    }

    // The closed sign: the day solver's whole step through the night, or
    // only the tap, so that the day change gets random input too.
    void playClosing() {
        if (random_.chance(kWholeStepChance)) return detour(day_.closeDay());
        engine::Json state = day_.storeState();
        Node* sign = day_.findByName("Sign");
        if (!sign || !state.get("signShowing").asBool() ||
            state.get("signFace").asString() != "Open2.png")
            return day_.wait(0.5);
        day_.wait(0.2);
        day_.tapNode(sign);
        day_.wait(0.5);
    }

    // A day whose draw holds a task that is not built has no way to its
    // end: most such days are left at once for a new draw (the store comes
    // back with one), the others played as far as they go.
    bool deadDraw(LevelScreen* screen) {
        if (decidedStore_.lock().get() == screen) return leaveDraw_;
        decidedStore_ = screen->shared_from_this();
        bool dead = false;
        for (int slot : day_.storeSlots("managerTasks"))
            dead = dead || !DaySolver::isBuiltManagerSlot(slot);
        leaveDraw_ = dead && !random_.chance(kPlayDeadDrawChance);
        return leaveDraw_;
    }

    // The same for the customers, once they are drawn.
    bool deadCustomers() {
        LevelScreen* screen = store();
        std::vector<int> drawn = day_.storeSlots("customers");
        if (drawn.empty()) return false;
        if (customersDecidedStore_.lock().get() == screen) return leaveCustomers_;
        customersDecidedStore_ = screen->shared_from_this();
        bool dead = false;
        for (int slot : drawn)
            dead = dead || !DaySolver::isBuiltCustomerSlot(slot);
        leaveCustomers_ = dead && !random_.chance(kPlayDeadDrawChance);
        return leaveCustomers_;
    }

    void playOpening() {
        engine::Json state = day_.storeState();
        if (state.get("clockShowing").asBool()) {
            if (Node* popup = day_.findByName("ClockPopup"); popup && popup->getScaleX() == 1)
                return detour(day_.cleanFloor());
        } else if (Node* tool = day_.findByName("CleaningTool");
                   tool && tool->getOpacity() == 255) {
            std::string fault = day_.cleanDirt();
            detour(fault);
            if (fault.empty()) day_.wait(1.9);
            return;
        }
        day_.wait(0.5);
    }

    // A slot whose activity is built, preferring one whose class the soak
    // has not reached yet; -1 for none.
    int chooseSlot(const std::vector<int>& slots, int (*codeOf)(int)) {
        std::vector<int> built, unseen;
        for (int slot : slots) {
            const ActivityEntry* entry = ActivityRegistry::find(codeOf(slot));
            if (!entry) continue;
            built.push_back(slot);
            if (!result_.reached.count(entry->className)) unseen.push_back(slot);
        }
        if (!unseen.empty()) return unseen[static_cast<size_t>(random_.below(unseen.size()))];
        if (!built.empty()) return built[static_cast<size_t>(random_.below(built.size()))];
        return -1;
    }

    void playManager() {
        std::vector<int> pending = day_.storeSlots("managerTasks");
        int slot = chooseSlot(pending, managerActivityCode);
        if (slot < 0) {
            // Only tasks that are not built are left: this day has no way on.
            // The store comes back with a new draw.
            return pending.empty() ? day_.wait(0.5) : goHome();
        }
        bool solvable = DaySolver::hasSolver(managerActivityCode(slot));
        if (solvable && random_.chance(kWholeStepChance)) return detour(day_.doManagerTask(slot));
        Node* mark = day_.findByName("TaskMark" + std::to_string(slot));
        if (!mark) return day_.wait(0.5);
        // Right of the mark's centre, as the day solver taps it.
        engine::Rect box = mark->getWorldBoundingBox();
        day_.tap({box.midX() + box.size.width / 4, box.midY()});
        day_.wait(0.6);
    }

    void playCustomers() {
        engine::Json state = day_.storeState();
        if (state.get("signShowing").asBool() && state.get("signFace").asString() == "Open1.png")
            return detour(day_.openShop());
        if (deadCustomers()) return goHome();
        std::vector<int> waiting = day_.storeSlots("waiting");
        int slot = chooseSlot(waiting, customerActivityCode);
        if (slot < 0) return waiting.empty() ? day_.wait(0.5) : goHome();
        Node* bubble = day_.findByName("ThinkBubble" + std::to_string(slot));
        if (!bubble || bubble->getScaleX() <= 0) return day_.wait(0.5);
        if (DaySolver::hasSolver(customerActivityCode(slot)) && random_.chance(kWholeStepChance))
            return detour(day_.serveCustomer(slot, nextPayment()));
        day_.tapNode(bubble);
        day_.wait(0.6);
    }

    Payment nextPayment() { return payments_++ % 2 == 0 ? Payment::Cash : Payment::Card; }

    // The back key leads home once the store listens for it; the home
    // button slides in later.
    void goHome() {
        if (day_.storeState().get("keybackEnabled").asBool() && SelectedLevel == 0) {
            session_.back();
            day_.wait(0.5);
        } else if (Node* home = day_.findByName("HomeButton")) {
            day_.tapNode(home);
            day_.wait(1);
        } else {
            day_.wait(0.5);
        }
    }

    // A registered fun-zone game not reached yet (its map icon index), or -1.
    int unseenGame() const {
        for (int i = 0; i < LevelMapBase::kIconCount; ++i) {
            const ActivityEntry* entry = ActivityRegistry::find(LevelMapBase::kFirstGameCode + i);
            if (entry && !result_.reached.count(entry->className)) return i;
        }
        return -1;
    }

    void playMap(LevelMapBase* map) {
        if (!map->stateForDump().get("touchEnabled").asBool()) return day_.wait(0.25);
        std::vector<int> games;
        for (int i = 0; i < LevelMapBase::kIconCount; ++i)
            if (ActivityRegistry::find(LevelMapBase::kFirstGameCode + i)) games.push_back(i);
        int unseen = unseenGame();
        if (games.empty() || (unseen < 0 && random_.chance(kMapBackChance))) {
            if (Node* back = map->backButton()) day_.tapNode(back);
            return day_.wait(1);
        }
        int index = unseen >= 0 ? unseen : games[static_cast<size_t>(random_.below(games.size()))];
        if (engine::Sprite* icon = map->icon(index)) day_.tapNode(icon);
        day_.wait(1);
    }

    // An open activity: solved while no random input has reached it, else
    // finished through its next button or left through the back key.
    void playActivity(ActivityLayer* activity) {
        // The layer and its scene stay alive while the solver holds them,
        // even if the game removes them meanwhile.
        std::shared_ptr<Node> keepLayer = activity->shared_from_this();
        std::shared_ptr<Node> keepScene = scene()->shared_from_this();
        engine::Sprite* next = activity->hint() ? activity->hint()->nextButton() : nullptr;
        bool nextReady = next && next->isVisible() && next->getNumberOfRunningActions() == 1;
        int code = activity->traits().code;
        bool solvable = code == kBillPayView || DaySolver::hasSolver(code);
        if (nextReady) {
            day_.wait(0.6);
            day_.tapNode(next);
            day_.wait(0.2);
            return;
        }
        if (isDirty(activity) || !solvable) {
            // Leaving asks first; the answer comes in the next step.
            HintAnimation* hint = activity->hint();
            if (hint && hint->keyListener() && hint->keyListener()->isEnabled()) {
                session_.back();
                day_.wait(0.2);
            } else {
                day_.wait(0.5);
            }
            return;
        }
        std::string fault = code == kBillPayView ? day_.solveCheckout(activity, nextPayment())
                                                 : day_.solveOpenActivity(code, activity);
        if (!fault.empty()) {
            detour(fault);
            markDirty(activity);
            return;
        }
        if (!activity->getParent()) return;
        // Done: the next button (or the layer's own hand-over) follows.
        day_.waitUntil(
            [&] {
                return !activity->getParent() ||
                       (next && next->isVisible() && next->getNumberOfRunningActions() == 1);
            },
            3);
        if (activity->getParent() && next && next->isVisible() &&
            next->getNumberOfRunningActions() == 1) {
            day_.wait(0.6);
            day_.tapNode(next);
            day_.wait(0.2);
        }
    }

    bool isDirty(const Node* layer) const {
        for (const auto& weak : dirty_)
            if (auto alive = weak.lock(); alive && alive.get() == layer) return true;
        return false;
    }
    void markDirty(Node* layer) {
        if (isDirty(layer)) return;
        // Layers gone are forgotten.
        std::erase_if(dirty_, [](const std::weak_ptr<Node>& weak) { return weak.expired(); });
        dirty_.push_back(layer->shared_from_this());
    }

    // --- random input ----------------------------------------------------------------------
    // A visible node of the running scene with a box on the screen.
    Node* randomNode() {
        engine::Size win = session_.engine().director().getWinSize();
        bool onStore = store() && !topLayer();
        auto nodes = day_.findAll([&](const Node& n) {
            if (!n.isVisible() || n.getOpacity() == 0) return false;
            if (onStore && n.getName() == "HomeButton") return false;
            engine::Rect box = n.getWorldBoundingBox();
            return box.size.width > 0 && box.size.height > 0 && box.midX() >= 0 &&
                   box.midX() <= win.width && box.midY() >= 0 && box.midY() <= win.height;
        });
        return nodes.empty() ? nullptr : nodes[static_cast<size_t>(random_.below(nodes.size()))];
    }
    Vec2 randomPoint() {
        engine::Size win = session_.engine().director().getWinSize();
        return {random_.between(-10, win.width + 10), random_.between(-10, win.height + 10)};
    }
    Vec2 randomTarget() {
        Node* node = random_.chance(0.6) ? randomNode() : nullptr;
        return node ? DaySolver::centreOf(node) : randomPoint();
    }
    Kind randomKind() {
        int weights[static_cast<int>(Kind::Count)];
        std::copy(std::begin(kKindWeights), std::end(kKindWeights), weights);
        if (store() && !dynamic_cast<ActivityLayer*>(topLayer()))
            weights[static_cast<int>(Kind::Back)] = topLayer() ? kMapBackWeight : kStoreBackWeight;
        int total = 0;
        for (int w : weights)
            total += w;
        int pick = random_.below(total);
        for (int k = 0; k < static_cast<int>(Kind::Count); ++k) {
            if (pick < weights[k]) return static_cast<Kind>(k);
            pick -= weights[k];
        }
        return Kind::Wait;
    }

    void burst() {
        int count = 1 + random_.below(kBurstEvents);
        for (int i = 0; i < count && session_.isRunning(); ++i) {
            int before = writer_.events();
            inject(randomKind());
            result_.randomEvents += writer_.events() - before;
        }
        // Whatever is open now has had input the solvers do not expect.
        if (Node* top = topLayer()) markDirty(top);
    }

    void inject(Kind kind) {
        switch (kind) {
            case Kind::TapNode: {
                Node* node = randomNode();
                Vec2 at = node ? DaySolver::centreOf(node) : randomPoint();
                session_.tap(at + Vec2{random_.between(-4, 4), random_.between(-4, 4)});
                return day_.wait(random_.between(0, 0.5f));
            }
            case Kind::TapPoint:
                session_.tap(randomPoint());
                return day_.wait(0.1);
            case Kind::Drag:
                session_.drag(randomTarget(), randomTarget(), random_.between(0.05f, 0.8f));
                return day_.wait(random_.between(0, 0.3f));
            case Kind::LooseTouch: {
                // A finger that wanders and lifts without a plan.
                Vec2 at = randomTarget();
                session_.touchDown(at);
                for (int moves = random_.below(8); moves > 0; --moves) {
                    day_.wait(random_.between(0, 0.1f));
                    at = at + Vec2{random_.between(-80, 80), random_.between(-80, 80)};
                    session_.touchMove(at);
                }
                session_.touchUp(random_.chance(0.7) ? at : randomPoint());
                return;
            }
            case Kind::HeldTouch: {
                // A finger resting on the screen while something else
                // happens: a key, a switch, a dialog answer, an ad.
                session_.touchDown(randomTarget());
                static constexpr Kind kMeanwhile[] = {Kind::Back, Kind::Switch, Kind::Answer,
                                                      Kind::Ad, Kind::Wait};
                Kind meanwhile = kMeanwhile[random_.below(std::size(kMeanwhile))];
                if (meanwhile == Kind::Back && store() && !topLayer()) meanwhile = Kind::Wait;
                inject(meanwhile);
                session_.touchUp(randomTarget());
                return;
            }
            case Kind::Back:
                session_.back();
                return day_.wait(random_.between(0, 0.4f));
            case Kind::Switch:
                session_.enterBackground();
                day_.wait(random_.between(0, 3));
                session_.enterForeground();
                return;
            case Kind::Answer:
                return answerAtRandom();
            case Kind::Ad:
                return adAtRandom();
            case Kind::Wait:
                return day_.wait(random_.between(0, 1.5f));
            case Kind::Count:
                return;
        }
    }

    void answerAtRandom() {
        bool exitPrompt = dialogOpen() && bridge()->openDialogs().back().title == "Exit";
        int button;
        if (exitPrompt)
            button = random_.below(kQuitOneIn) == 0 ? -1 : (random_.chance(0.5) ? -2 : 0);
        else
            button = -2 + random_.below(3);  // -2 cancel, -1 return, 0 other
        session_.answerAlert(button);
        day_.wait(random_.between(0, 0.3f));
    }

    void adAtRandom() {
        switch (random_.below(6)) {
            case 0:
                session_.setRewardedAdAvailable(true);
                break;
            case 1:
                session_.setRewardedAdAvailable(false);
                break;
            case 2:
                session_.deliverAdReward();
                break;
            case 3:
                session_.holdFullScreenAds();
                break;
            case 4:
                session_.closeFullScreenAd();
                break;
            default:
                if (random_.below(kOfflineOneIn / 6) == 0)
                    session_.setAdsOnline(false);
                else
                    session_.closeFullScreenAd();
        }
        day_.wait(random_.between(0, 0.3f));
    }

    // --- invariants ------------------------------------------------------------------------
    void checkInvariants() {
        if (!result_.fault.empty() || !session_.isRunning()) return;
        if (session_.time() - progressAt_ > kStuckSeconds) {
            result_.fault = "no way forward for " +
                            std::to_string(static_cast<int>(kStuckSeconds)) + " s on " +
                            screenNow();
            return;
        }
        // SelectedLevel names the open activity. A code with no such activity
        // may be an opening or a closing in flight: only one that stays is a
        // fault.
        if (codeIsOpen()) return;
        int code = SelectedLevel;
        for (int frame = 0; frame < static_cast<int>(kStrayCodeSeconds * 60); ++frame) {
            session_.stepFrame();
            if (codeIsOpen()) return;
        }
        result_.fault = "SelectedLevel " + std::to_string(code) + " names no open activity for " +
                        std::to_string(static_cast<int>(kStrayCodeSeconds)) + " s on " +
                        screenNow();
    }
    bool codeIsOpen() const {
        if (SelectedLevel == 0) return true;
        for (Node* at = openLayerOf(store()); at; at = openLayerOf(at))
            if (auto* activity = dynamic_cast<ActivityLayer*>(at);
                activity && activity->traits().code == SelectedLevel)
                return true;
        return false;
    }

    GameSession& session_;
    const SoakOptions& options_;
    SoakResult& result_;
    DaySolver day_;
    SoakRandom random_;
    ScriptWriter writer_;
    std::vector<std::weak_ptr<Node>> dirty_;
    std::weak_ptr<Node> decidedStore_, customersDecidedStore_;
    bool leaveDraw_ = false, leaveCustomers_ = false;
    int firstDay_ = 0, lastDay_ = 0;
    int payments_ = 0;
    std::string progressMark_;
    double progressAt_ = 0, gaveUpAt_ = 0;
    int framesSinceProgressCheck_ = 0;
};

// --- [soak] --------------------------------------------------------------------------------

Soak::Soak(SoakOptions options) : options_(std::move(options)) {}
Soak::~Soak() = default;

SoakResult Soak::run() {
    SessionOptions session;
    session.frameSize = options_.size;
    session.seed = options_.seed;
    session.writableFolder = options_.dataFolder;
    session_ = std::make_unique<GameSession>(session);
    SoakResult result;
    if (!session_->launch()) {
        result.fault = "the game does not launch";
        return result;
    }
    Driver(*session_, options_, result).run();
    return result;
}

std::vector<std::string> Soak::reachableScreens() {
    std::vector<std::string> screens = {
        "MainScreen",          "LevelScreen",         "LevelScreen phase 1",
        "LevelScreen phase 2", "LevelScreen phase 3", "LevelScreen phase 4",
        "LevelScreen phase 5", "DayChangeScreen",     "next day",
        "LevelScreen2",        "LevelScreen3",
    };
    for (int code = kActivityNone + 1; code <= kFruitView; ++code)
        if (const ActivityEntry* entry = ActivityRegistry::find(code))
            screens.push_back(entry->className);
    return screens;
}

std::string Soak::screenClass(engine::Size size) {
    return screenClassFor(size).isIphone ? "phone" : "tablet";
}

}  // namespace kit

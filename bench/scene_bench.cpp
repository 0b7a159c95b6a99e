// The frame step and the tree's drawing visit at 1x, 10x and 100x the node
// count of the busiest scene the game shows (the store: 198 nodes, four
// levels deep, about one node in seven with actions or schedules). The
// synthetic store has shelves of item sprites in mixed z-orders, items with
// endless actions, shelves whose schedules start short actions on other
// items (so nodes gain and lose timers) and a few per-frame schedules.
//
// Goal: the cost per node at 10x at most 1.2 times, and at 100x at most
// 1.5 times, the cost per node at 1x. Each size reports ns_per_node; the
// larger ones also ratio_to_1x (against the 1x run just before them), and
// every size the heap the tree holds (tree_kib) and the nodes with timers
// (timer_nodes: the step visits only those, one node in seven at every size).
//
// Warm runs (the goal) step or draw frame after frame with nothing else in
// between, so the 1x tree (about 100 KiB) stays in the core's own caches
// while the 100x tree (about 9 MiB) is read from the shared last-level cache
// or memory every frame. The cold runs empty the caches before every frame,
// as a frame's rasterising does in the game: there every size reads its
// tree from memory, and their ratio is the growth of the code itself.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "engine/Engine.h"
#include "engine/actions/Actions.h"
#include "engine/render/Image.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Texture.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

namespace {

using namespace engine;

constexpr int kShelvesPerUnit = 6;
constexpr int kItemsPerShelf = 18;
constexpr int kDecoratedItems = 3;  // items 0..2 of a shelf carry decorations
constexpr int kDecorationsPerItem = 4;
constexpr int kLoosePerUnit = 10;
constexpr int kNodesPerUnit =
    kShelvesPerUnit * (1 + kItemsPerShelf + kDecoratedItems * kDecorationsPerItem) + kLoosePerUnit;
constexpr double kFrame = 1.0 / 60;

struct BenchEngine {
    std::string folder;
    std::unique_ptr<Engine> engine;
    BenchEngine() {
        char pattern[] = "/tmp/zestora-scene-bench-XXXXXX";
        folder = mkdtemp(pattern) ? pattern : "/tmp";
        EngineOptions options;
        options.assetRoot = defaultAssetRoot();
        options.writableFolder = folder;
        engine = std::make_unique<Engine>(options);
    }
    ~BenchEngine() {
        engine.reset();
        std::error_code ignored;
        if (folder != "/tmp") std::filesystem::remove_all(folder, ignored);
    }
};

std::shared_ptr<Sprite> sprite(const std::shared_ptr<Texture>& texture, float x, float y) {
    auto s = Sprite::createWithTexture(texture);
    s->setPosition(x, y);
    return s;
}

// Scene, store layer, then units of the store's shape; returns the node count.
int buildStore(Scene& scene, int units, const std::shared_ptr<Texture>& texture) {
    auto store = Layer::create();
    scene.addChild(store);
    int nodes = 2;
    for (int u = 0; u < units; ++u) {
        for (int s = 0; s < kShelvesPerUnit; ++s) {
            auto shelf = Node::create();
            shelf->setContentSize({300, 80});
            shelf->setPosition(float(40 + 160 * s), float(100 + (u % 8) * 80));
            store->addChild(shelf, s % 3 - 1);
            ++nodes;
            std::vector<Node*> items;
            for (int i = 0; i < kItemsPerShelf; ++i) {
                auto item = sprite(texture, float(i * 16), 20);
                // Mixed z-orders in an order of addition that is not sorted.
                shelf->addChild(item, (i * 7) % 5 - 1, i);
                ++nodes;
                if (i < kDecoratedItems) {
                    for (int d = 0; d < kDecorationsPerItem; ++d) {
                        item->addChild(sprite(texture, float(d * 4), 8), d % 2);
                        ++nodes;
                    }
                }
                if (i == 0 || i == 9) {
                    item->runAction(RepeatForever::create(
                        Sequence::create(MoveBy::create(1, {5, 0}), MoveBy::create(1, {-5, 0}))));
                } else if (i == 4) {
                    item->runAction(RepeatForever::create(RotateBy::create(2, 360)));
                }
                items.push_back(item.get());
            }
            // Every half second a short action on the next plain item: nodes
            // gain timers and lose them again as the actions end.
            auto next = std::make_shared<int>(0);
            Node* rawShelf = shelf.get();
            shelf->schedule(
                [rawShelf, next](float) {
                    Node* item = rawShelf->getChildByTag(10 + (*next)++ % 8);
                    if (item) item->runAction(ScaleTo::create(0.25f, 1.1f));
                },
                0.5f + 0.05f * float(s), "restock");
        }
        for (int l = 0; l < kLoosePerUnit; ++l) {
            auto loose = sprite(texture, float(50 * l), 600);
            Node* raw = loose.get();
            if (l < 2)
                raw->schedule([raw](float dt) { raw->setPositionX(raw->getPositionX() + dt); }, 0,
                              "drift");
            store->addChild(loose, (l * 3) % 4);
            ++nodes;
        }
    }
    return nodes;
}

struct Store {
    BenchEngine host;
    int nodes = 0;
    size_t heapBytes = 0;
    explicit Store(int units) {
        auto texture =
            std::make_shared<Texture>("bench.png", std::make_shared<Image>(16, 16), false);
        size_t heapBefore = mallinfo2().uordblks;
        auto scene = Scene::create();
        nodes = buildStore(*scene, units, texture);
        host.engine->director().runWithScene(scene);
        // Past the first restocking: every kind of timer is running.
        for (int i = 0; i < 90; ++i)
            host.engine->director().step(kFrame);
        size_t heapAfter = mallinfo2().uordblks;
        heapBytes = heapAfter > heapBefore ? heapAfter - heapBefore : 0;
    }
};

// Nodes with actions or schedules: the ones the frame step visits.
int countTimerNodes(const Node& node) {
    int count = node.hasTimers() ? 1 : 0;
    for (auto& child : node.getChildren())
        count += countTimerNodes(*child);
    return count;
}

enum Caches { kWarm, kCold };

// Reads a buffer twice the size of the last-level cache, so that nothing of
// the tree is left in any cache (nor its pages in the TLB).
void emptyCaches() {
    static std::vector<unsigned char> buffer(64u << 20, 1);
    unsigned sum = 0;
    for (size_t i = 0; i < buffer.size(); i += 64)
        sum += buffer[i];
    benchmark::DoNotOptimize(sum);
}

// Per-node cost of the last 1x run of each benchmark (step, draw) and cache
// state, for the ratios.
double lastUnitCost[2][2] = {{0, 0}, {0, 0}};

// Node visits per timed batch of a warm run: enough that reading the clock
// costs nothing beside the work, few enough that a run holds many batches.
constexpr int kNodesPerBatch = 40000;
// Frames of a cold run (each one timed on its own).
constexpr int kColdFrames = 150;

// The machine is shared: a batch that another process pre-empted or whose
// caches it emptied costs more than the work in it. The median of the
// batches is the figure (ns_per_node); the mean of the whole run, which
// those batches inflate, is reported next to it (ns_per_node_mean).
template <typename Body>
void runPerNode(benchmark::State& state, int which, Caches caches, Body body) {
    int units = static_cast<int>(state.range(0));
    Store store(units);
    Director& director = store.host.engine->director();
    const int batch = caches == kCold ? 1 : std::max(1, kNodesPerBatch / store.nodes);
    std::vector<double> batchSeconds;
    double totalSeconds = 0;
    while (state.KeepRunningBatch(batch)) {
        if (caches == kCold) emptyCaches();
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < batch; ++i)
            body(director);
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        batchSeconds.push_back(seconds);
        totalSeconds += seconds;
    }
    if (batchSeconds.empty()) return;
    auto middle = batchSeconds.begin() + batchSeconds.size() / 2;
    std::nth_element(batchSeconds.begin(), middle, batchSeconds.end());
    double perNode = *middle * 1e9 / (double(batch) * store.nodes);
    double meanPerNode = totalSeconds * 1e9 / (double(state.iterations()) * store.nodes);
    state.counters["nodes"] = store.nodes;
    state.counters["timer_nodes"] = countTimerNodes(*director.getRunningScene());
    state.counters["tree_kib"] = double(store.heapBytes) / 1024;
    state.counters["ns_per_node"] = perNode;
    state.counters["ns_per_node_mean"] = meanPerNode;
    double& unit = lastUnitCost[which][caches];
    if (units == 1) {
        unit = perNode;
        if (caches == kCold) state.SetLabel("control: caches emptied before every frame");
    } else if (unit > 0) {
        state.counters["ratio_to_1x"] = perNode / unit;
        if (caches == kWarm)
            state.SetLabel(units == 10 ? "goal ratio <= 1.2" : "goal ratio <= 1.5");
        else
            state.SetLabel("control: caches emptied before every frame");
    }
}

// Not inlined, so that a profiler can count what one frame costs.
[[gnu::noinline]] void stepFrame(Director& director) {
    director.step(kFrame);
}

void BM_SceneStep(benchmark::State& state) {
    runPerNode(state, 0, kWarm, stepFrame);
}
BENCHMARK(BM_SceneStep)->Arg(1)->Arg(10)->Arg(100);

void BM_SceneStepCold(benchmark::State& state) {
    runPerNode(state, 0, kCold, stepFrame);
}
BENCHMARK(BM_SceneStepCold)->Arg(1)->Arg(10)->Arg(100)->Iterations(kColdFrames);

// The tree's visit into the draw list; the rasteriser is measured elsewhere.
[[gnu::noinline]] void drawFrame(Director& director, RenderQueue& queue) {
    director.getRunningScene()->visit(queue, queue.designToPixel());
    benchmark::DoNotOptimize(queue.size());
    queue.clear();
    benchmark::ClobberMemory();
}

void drawFrames(benchmark::State& state, Caches caches) {
    RenderQueue queue;
    queue.setDesignToPixel(Affine{1, 0, 0, -1, 0, 768});
    runPerNode(state, 1, caches, [&queue](Director& director) { drawFrame(director, queue); });
}

void BM_SceneDraw(benchmark::State& state) {
    drawFrames(state, kWarm);
}
BENCHMARK(BM_SceneDraw)->Arg(1)->Arg(10)->Arg(100);

void BM_SceneDrawCold(benchmark::State& state) {
    drawFrames(state, kCold);
}
BENCHMARK(BM_SceneDrawCold)->Arg(1)->Arg(10)->Arg(100)->Iterations(kColdFrames);

}  // namespace

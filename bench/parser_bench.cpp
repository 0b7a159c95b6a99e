// Loader costs on large inputs: a skeleton file of a few megabytes whose
// timelines name many bones (each name found once per timeline), and a dump
// read back.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/base/Json.h"
#include "engine/media/SkeletonData.h"

namespace {

// Every animation turns every bone once.
std::string manyBoneSkeleton(int bones, int animations) {
    std::string text = R"({"bones": [{"name": "root"})";
    for (int i = 0; i < bones; ++i)
        text += R"(, {"name": "b)" + std::to_string(i) + R"(", "parent": "root"})";
    text += R"(], "animations": {)";
    for (int a = 0; a < animations; ++a) {
        text += (a ? ", \"a" : "\"a") + std::to_string(a) + "\": {\"bones\": {";
        for (int i = 0; i < bones; ++i) {
            if (i) text += ", ";
            text += "\"b" + std::to_string(i) + R"(": {"rotate": [{"angle": 12.25}]})";
        }
        text += "}}";
    }
    text += "}}";
    return text;
}

void skeletonParse(benchmark::State& state) {
    const std::string text =
        manyBoneSkeleton(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(engine::SkeletonData::parseJson(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(skeletonParse)->Args({64, 4})->Args({4000, 40})->Unit(benchmark::kMillisecond);

void jsonDumpAndParse(benchmark::State& state) {
    engine::Json doc = engine::Json::array();
    for (int i = 0; i < 20000; ++i) {
        engine::Json entry = engine::Json::object();
        entry["t"] = i / 60.0;
        entry["name"] = "node" + std::to_string(i);
        doc.push(std::move(entry));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(engine::Json::parse(doc.dump()));
}
BENCHMARK(jsonDumpAndParse)->Unit(benchmark::kMillisecond);

}  // namespace

// Record serialization through the field visitors, against nlohmann's own
// dump and parse of the same document (the peer: what the visitors add).
#include "platform/storage/JsonSerializer.h"

#include "TimePair.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

namespace {

// About the size and shape of a customization loadout.
struct Tuning {
    bool initialized = true;
    float frontCamber = -1.5f, rearCamber = -0.75f, frontSuspensionDistance = 0.2f, rearSuspensionDistance = 0.21f;
    engine::Color headlightColor{1, 1, 0.9f, 1}, wheelSmokeColor{0.8f, 0.8f, 0.8f, 0.5f};
    // Hands the visitor each field under its key. A field missing from this list would be missing
    // from the JSON and from the measured work.
    void Describe(engine::FieldVisitor& v) {
        engine::Visit(v, "initialized", initialized);
        engine::Visit(v, "frontCamber", frontCamber);
        engine::Visit(v, "rearCamber", rearCamber);
        engine::Visit(v, "frontSuspensionDistance", frontSuspensionDistance);
        engine::Visit(v, "rearSuspensionDistance", rearSuspensionDistance);
        engine::Visit(v, "headlightColor", headlightColor);
        engine::Visit(v, "wheelSmokeColor", wheelSmokeColor);
    }
};
struct Loadout {
    engine::Color paint{0.1f, 0.2f, 0.7f, 1};
    int spoiler = 2, siren = -1, wheel = 3, engineLevel = 4, handlingLevel = 1, brakeLevel = 2, speedLevel = 0;
    int decalIndexFront = -1, decalIndexBack = 1, decalIndexLeft = -1, decalIndexRight = -1, neonIndex = 2;
    Tuning customizationData;
    // The last entry is itself a record with a Describe, so one Loadout also covers nesting:
    // thirteen fields of its own, then the seven of Tuning beneath "customizationData".
    void Describe(engine::FieldVisitor& v) {
        engine::Visit(v, "paint", paint);
        engine::Visit(v, "spoiler", spoiler);
        engine::Visit(v, "siren", siren);
        engine::Visit(v, "wheel", wheel);
        engine::Visit(v, "engineLevel", engineLevel);
        engine::Visit(v, "handlingLevel", handlingLevel);
        engine::Visit(v, "brakeLevel", brakeLevel);
        engine::Visit(v, "speedLevel", speedLevel);
        engine::Visit(v, "decalIndexFront", decalIndexFront);
        engine::Visit(v, "decalIndexBack", decalIndexBack);
        engine::Visit(v, "decalIndexLeft", decalIndexLeft);
        engine::Visit(v, "decalIndexRight", decalIndexRight);
        engine::Visit(v, "neonIndex", neonIndex);
        engine::Visit(v, "customizationData", customizationData);
    }
};

using storagebench::TimePair;

void BM_ToJson(benchmark::State& state) {
    Loadout l;
    // Parsed from our own output, so the peer dumps the same keys and values. ordered_json keeps
    // keys in the order they were read, where plain json would sort them. The parse happens once,
    // outside the timing.
    const nlohmann::ordered_json doc = nlohmann::ordered_json::parse(engine::JsonSerializer::ToJson(l));
    // Ours starts from the struct's fields, while the peer writes out a tree that is already
    // built.
    TimePair(
        state, [&] { benchmark::DoNotOptimize(engine::JsonSerializer::ToJson(l)); },
        [&] { benchmark::DoNotOptimize(doc.dump()); });
}
// TimePair reports only our share through SetIterationTime, which counts only with UseManualTime.
// Without it the benchmark's time would include the peer's work.
BENCHMARK(BM_ToJson)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_FromJson(benchmark::State& state) {
    Loadout l;
    const std::string text = engine::JsonSerializer::ToJson(l);
    // Both sides read the same string, but the peer stops at the document tree, while ours goes on
    // to a filled Loadout.
    TimePair(
        state, [&] { benchmark::DoNotOptimize(engine::JsonSerializer::FromJson<Loadout>(text)); },
        [&] { benchmark::DoNotOptimize(nlohmann::ordered_json::parse(text)); });
}
BENCHMARK(BM_FromJson)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

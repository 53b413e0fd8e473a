// Objects, components and routines made and dropped during play: their storage
// is recycled, so a warm scene that keeps doing it leaves the heap alone, and
// recycling never lets an old handle see the newcomer.
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

using namespace engine;

namespace {

// Removes its own object a little later, as a one-shot effect does.
class Fuse : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "RecycledFuse"; }
    void Light(float seconds) { StartRoutine(Burn(seconds)); }

private:
    Routine Burn(float seconds) {
        co_await WaitForSeconds{seconds};
        Destroy(&sceneObject());
    }
};

class Marker : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "RecycledMarker"; }
    void Update() override { ++updates; }
    int updates = 0;
};

class Wide : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "RecycledWide"; }
    alignas(64) float lanes[16] = {};
};

struct RecycledStorage : ::testing::Test {
    Engine engine;
    void SetUp() override { Time::SetFixedDeltaTime(0.02f); }

    // Each call: a fused effect under a container, and a marker that loses its component first.
    void Spawn(SceneObject& container) {
        SceneObject* effect = SceneObject::Create("Effect");
        effect->transform().SetParent(&container.transform(), false);
        effect->AddComponent<Marker>();
        effect->AddComponent<Fuse>()->Light(0.1f);

        SceneObject* marker = SceneObject::Create("Marker");
        Destroy(marker->AddComponent<Marker>());
        Destroy(marker);
    }
};

} // namespace

TEST_F(RecycledStorage, MakingAndDestroyingEveryFrameAllocatesNothingOnceWarm) {
    SceneObject* container = SceneObject::Create("Effects");
    for (int i = 0; i < 20; ++i) {
        Spawn(*container);
        engine.Frame(0.02f);
    }
    const std::size_t objects = engine.scene().ObjectCount();

    testsupport::AllocationScope scope;
    for (int i = 0; i < 100; ++i) {
        Spawn(*container);
        engine.Frame(0.02f);
    }
    EXPECT_EQ(scope.Allocations(), 0u);
    EXPECT_EQ(engine.scene().ObjectCount(), objects) << "every effect still goes after its fuse";
    EXPECT_LT(container->transform().childCount(), 10);
}

TEST_F(RecycledStorage, AHandleToADestroyedObjectStaysNoneWhenItsStorageIsReused) {
    SceneObject* first = SceneObject::Create("First");
    Ref<SceneObject> firstObject(first);
    Ref<Marker> firstMarker(first->AddComponent<Marker>());
    Destroy(first);
    engine.Frame(0.02f);
    ASSERT_FALSE(firstObject);

    // The next object and component of the same sizes take the freed blocks.
    SceneObject* second = SceneObject::Create("Second");
    Marker* secondMarker = second->AddComponent<Marker>();
    engine.Frame(0.02f);
    EXPECT_FALSE(firstObject);
    EXPECT_FALSE(firstMarker);
    EXPECT_EQ(Ref<SceneObject>(second).Get(), second);
    EXPECT_EQ(Ref<Marker>(secondMarker).Get(), secondMarker);
    EXPECT_EQ(secondMarker->updates, 1) << "a fresh component, not the old one's state";
    EXPECT_EQ(second->name(), "Second");
}

TEST_F(RecycledStorage, OverAlignedComponentsKeepTheirAlignment) {
    for (int i = 0; i < 8; ++i) {
        Wide* w = SceneObject::Create("Wide")->AddComponent<Wide>();
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(w->lanes) % 64, 0u);
        if (i % 2) Destroy(&w->sceneObject());
        engine.Frame(0.02f);
    }
}

// Handles are copied and dropped on worker threads too (a task holding the
// object it works for); the record they share must stay until the last one
// goes, and say "gone" to each of them once the object is.
TEST_F(RecycledStorage, HandlesCopiedOnManyThreadsKeepTheirRecordUntilTheLastGoes) {
    SceneObject* target = SceneObject::Create("Target");
    const Ref<SceneObject> origin(target);
    std::vector<std::thread> workers;
    std::vector<Ref<SceneObject>> kept(4);
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&origin, &kept, w] {
            for (int i = 0; i < 20000; ++i) {
                Ref<SceneObject> copy = origin;
                Ref<SceneObject> moved = std::move(copy);
                moved = origin;
            }
            kept[static_cast<std::size_t>(w)] = origin;
        });
    for (auto& t : workers) t.join();
    for (const auto& k : kept) EXPECT_EQ(k.Get(), target);

    Destroy(target);
    engine.Frame(0.02f);
    EXPECT_FALSE(origin);
    for (const auto& k : kept) EXPECT_FALSE(k);
    // A newcomer in the freed storage is not what the old handles see.
    SceneObject* next = SceneObject::Create("Next");
    for (const auto& k : kept) EXPECT_NE(k.Get(), next);
    kept.clear();
    EXPECT_FALSE(origin);
}

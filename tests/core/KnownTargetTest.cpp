// A handle's last answer kept beside it: whatever happens to the target or the
// handle, the kept answer is the handle's own answer at that moment.
#include "platform/core/Engine.h"
#include "platform/core/KnownTarget.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"

#include <gtest/gtest.h>

#include <memory>

using namespace engine;

namespace {

class Part : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "KnownTargetPart"; }
};

// An object no scene owns (as assets are): freed directly, never marked destroyed.
class Loose : public Object {};

struct KnownTargetTest : ::testing::Test {
    Engine engine;
    void SetUp() override { Time::SetFixedDeltaTime(0.02f); }
};

} // namespace

TEST_F(KnownTargetTest, AnswersAsTheHandleDoesThroughDestroyReassignAndReuse) {
    SceneObject* a = SceneObject::Create("A");
    SceneObject* b = SceneObject::Create("B");
    Ref<Part> handle(a->AddComponent<Part>());
    Part* other = b->AddComponent<Part>();
    KnownTarget<Part> known;
    ObjectRef<Part> field(other);
    KnownTarget<Part> knownField;

    const auto same = [&](const char* after) {
        EXPECT_EQ(known.Read(handle), handle.Get()) << after;
        EXPECT_EQ(knownField.Read(field), field.Get()) << after;
    };
    same("first read");
    same("second read, nothing changed");

    handle.Reset(other);
    field.Assign(a->GetComponent<Part>()); // set from outside, as loading does
    same("handles pointed elsewhere");

    Destroy(a->GetComponent<Part>());
    same("destroy requested: still there until the frame ends");
    engine.Frame(0.02f);
    same("the field's target destroyed");
    EXPECT_EQ(knownField.Read(field), nullptr);

    // A new component takes the freed storage and, once the old record goes,
    // perhaps its record too: the kept answer must not carry over to it.
    field.Clear();
    same("field cleared");
    Part* newcomer = SceneObject::Create("C")->AddComponent<Part>();
    field.Assign(newcomer);
    same("field set to a newcomer in recycled storage");
    EXPECT_EQ(knownField.Read(field), newcomer);

    Destroy(b);
    engine.Frame(0.02f);
    same("the handle's object destroyed with its component");
    EXPECT_EQ(known.Read(handle), nullptr);

    handle.Reset();
    same("handle emptied");
}

TEST_F(KnownTargetTest, AnObjectFreedWithoutTheSceneIsSeenGone) {
    auto loose = std::make_unique<Loose>();
    Ref<Loose> handle(loose.get());
    KnownTarget<Loose> known;
    EXPECT_EQ(known.Read(handle), loose.get());
    loose.reset();
    EXPECT_EQ(handle.Get(), nullptr);
    EXPECT_EQ(known.Read(handle), nullptr);
}

// A handle whose target died, then pointed at an object that took the dead
// one's life record (nothing destroyed in between): the newcomer is answered.
TEST_F(KnownTargetTest, ARecordReusedAfterItsObjectDiedIsReadAgain) {
    auto first = std::make_unique<Loose>();
    const ObjectLife* firstLife = first->Life().get();
    Ref<Loose> handle(first.get());
    first.reset();
    KnownTarget<Loose> known;
    EXPECT_EQ(known.Read(handle), nullptr);

    handle.Reset(); // the last hold: the record is freed
    auto second = std::make_unique<Loose>();
    handle.Reset(second.get());
    EXPECT_EQ(second->Life().get(), firstLife) << "the pool hands the freed record out again";
    EXPECT_EQ(known.Read(handle), second.get());
}

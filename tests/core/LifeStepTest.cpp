// Life steps and execution order, observed by ticking a scene by hand.
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include <string>
#include <typeinfo>
#include <vector>

using namespace engine;

namespace {

std::vector<std::string> g_calls;

class Recorder : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "Recorder"; }
    std::string id = "?";
    bool disableSelfOnAwake = false;
    bool spawnOnEnable = false;

    void Awake() override {
        g_calls.push_back(id + ".Awake");
        if (disableSelfOnAwake) SetEnabled(false);
    }
    void OnEnable() override {
        g_calls.push_back(id + ".OnEnable");
        if (spawnOnEnable) {
            spawnOnEnable = false;
            auto* o = SceneObject::Create("spawned");
            o->AddComponent<Recorder>();
        }
    }
    void Start() override { g_calls.push_back(id + ".Start"); }
    void Update() override { g_calls.push_back(id + ".Update"); }
    void FixedUpdate() override { g_calls.push_back(id + ".FixedUpdate"); }
    void LateUpdate() override { g_calls.push_back(id + ".LateUpdate"); }
    void OnDisable() override { g_calls.push_back(id + ".OnDisable"); }
    void OnDestroy() override { g_calls.push_back(id + ".OnDestroy"); }
};

// Unloads the scene from its first step, as a start-up screen loading the
// next scene does.
class UnloadsOnStart : public Recorder {
public:
    static constexpr const char* TypeNameStatic() { return "UnloadsOnStart"; }
    static constexpr int kExecutionOrder = -10;
    Engine* engine = nullptr;
    void Start() override {
        Recorder::Start();
        engine->UnloadScene();
    }
};

// Unloads the scene from its physics step, in the middle of the walk.
class UnloadsOnFixedUpdate : public Recorder {
public:
    static constexpr const char* TypeNameStatic() { return "UnloadsOnFixedUpdate"; }
    Engine* engine = nullptr;
    void FixedUpdate() override {
        Recorder::FixedUpdate();
        engine->UnloadScene();
    }
};

// Destroys another object from its physics step, as a game rule removing a car does.
class DestroysOnFixedUpdate : public Recorder {
public:
    static constexpr const char* TypeNameStatic() { return "DestroysOnFixedUpdate"; }
    SceneObject* victim = nullptr;
    void FixedUpdate() override {
        Recorder::FixedUpdate();
        if (victim) Destroy(victim);
        victim = nullptr;
    }
};

class Early : public Recorder {
public:
    static constexpr const char* TypeNameStatic() { return "Early"; }
    static constexpr int kExecutionOrder = -10;
};

class Late : public Recorder {
public:
    static constexpr const char* TypeNameStatic() { return "Late"; }
    static constexpr int kExecutionOrder = 10;
};

class Idle : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "Idle"; }
};

// A subclass that keeps its base's name shares the base's type record, so
// whichever of the two registers first, the other runs steps that are not the
// record's class's. N keeps the two orders apart in the one type table.
template <int N>
class NamedBase : public Component {
public:
    static constexpr const char* TypeNameStatic() { return N == 0 ? "NamedBase0" : "NamedBase1"; }
    void FixedUpdate() override { g_calls.push_back("base.FixedUpdate"); }
    void Update() override { g_calls.push_back("base.Update"); }
    void LateUpdate() override { g_calls.push_back("base.LateUpdate"); }
};

template <int N>
class SameName : public NamedBase<N> {
public:
    void FixedUpdate() override { g_calls.push_back("sub.FixedUpdate"); }
    void Update() override { g_calls.push_back("sub.Update"); }
    void LateUpdate() override { g_calls.push_back("sub.LateUpdate"); }
};

// A base without a per-frame step, and a subclass keeping its name that adds one.
class QuietBase : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "QuietBase"; }
    void FixedUpdate() override { g_calls.push_back("quiet.FixedUpdate"); }
};

class AddsAnUpdate : public QuietBase {
public:
    void Update() override { g_calls.push_back("adds.Update"); }
};

struct LifeSteps : ::testing::Test {
    Engine engine;
    void SetUp() override {
        g_calls.clear();
        Time::SetFixedDeltaTime(0.02f);
    }
};

template <class T>
T* Add(SceneObject* o, const std::string& id) {
    // Added disabled-free: creation and enable run inside AddComponent, so the
    // id is set afterwards and the first calls read "?".
    T* c = o->AddComponent<T>();
    c->id = id;
    return c;
}

} // namespace

TEST_F(LifeSteps, CreationAndEnableRunInsideAddComponent) {
    auto* o = SceneObject::Create("a");
    o->AddComponent<Recorder>();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"?.Awake", "?.OnEnable"}));
}

TEST_F(LifeSteps, FrameOrderIsFixedThenUpdateThenLate) {
    auto* o = SceneObject::Create("a");
    Add<Recorder>(o, "r");
    g_calls.clear();
    engine.Frame(0.02f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r.Start", "r.FixedUpdate", "r.Update", "r.LateUpdate"}));
    g_calls.clear();
    engine.Frame(0.01f); // not enough for a physics step
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r.Update", "r.LateUpdate"}));
    g_calls.clear();
    engine.Frame(0.05f); // 0.06 accumulated: three steps
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "r.FixedUpdate"), 3);
}

TEST_F(LifeSteps, ExecutionOrderThenCreationOrder) {
    auto* o = SceneObject::Create("a");
    Add<Late>(o, "late");
    Add<Recorder>(o, "plain1");
    Add<Early>(o, "early");
    Add<Recorder>(o, "plain2");
    g_calls.clear();
    engine.Frame(0.0f);
    std::vector<std::string> updates;
    for (auto& c : g_calls)
        if (c.ends_with(".Update")) updates.push_back(c);
    EXPECT_EQ(updates, (std::vector<std::string>{"early.Update", "plain1.Update", "plain2.Update", "late.Update"}));
}

// Frames of making, destroying, disabling and re-enabling components of three
// execution orders: every frame the update calls must be exactly the enabled,
// live components by execution order, then creation order. Enough churn that
// destroyed and disabled entries pile up and get cleared out between frames.
TEST_F(LifeSteps, ChurnKeepsExecutionThenCreationOrder) {
    struct Live {
        SceneObject* object;
        Recorder* component;
        int order;
        int created;
        bool enabled = true;
    };
    std::vector<Live> live;
    std::uint32_t seed = 12345;
    const auto next = [&](std::uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    int created = 0;
    for (int frame = 0; frame < 80; ++frame) {
        for (std::uint32_t n = next(6); n > 0; --n) {
            SceneObject* o = SceneObject::Create("churn");
            const std::string id = "c" + std::to_string(created);
            Recorder* c = nullptr;
            int order = 0;
            switch (next(3)) {
            case 0: c = Add<Early>(o, id), order = -10; break;
            case 1: c = Add<Recorder>(o, id); break;
            default: c = Add<Late>(o, id), order = 10; break;
            }
            live.push_back({o, c, order, created++});
        }
        for (std::uint32_t n = next(5); n > 0 && !live.empty(); --n) {
            const std::size_t at = next(static_cast<std::uint32_t>(live.size()));
            Destroy(live[at].object);
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
        }
        for (std::uint32_t n = next(4); n > 0 && !live.empty(); --n) {
            Live& l = live[next(static_cast<std::uint32_t>(live.size()))];
            l.enabled = !l.enabled;
            l.component->SetEnabled(l.enabled);
        }
        std::vector<const Live*> expected;
        for (const Live& l : live)
            if (l.enabled) expected.push_back(&l);
        std::stable_sort(expected.begin(), expected.end(), [](const Live* a, const Live* b) { return a->order < b->order; });
        std::vector<std::string> want;
        for (const Live* l : expected) want.push_back("c" + std::to_string(l->created) + ".Update");

        g_calls.clear();
        engine.Frame(0.0f);
        std::vector<std::string> updates;
        for (auto& call : g_calls)
            if (call.ends_with(".Update")) updates.push_back(call);
        ASSERT_EQ(updates, want) << "frame " << frame;
    }
}

TEST_F(LifeSteps, DisableAndReenableRunsStepsEachTimeStartOnce) {
    auto* o = SceneObject::Create("a");
    auto* r = Add<Recorder>(o, "r");
    engine.Frame(0.0f);
    g_calls.clear();
    r->SetEnabled(false);
    r->SetEnabled(true);
    o->SetActive(false);
    o->SetActive(true);
    engine.Frame(0.0f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r.OnDisable", "r.OnEnable", "r.OnDisable", "r.OnEnable",
                                                 "r.Update", "r.LateUpdate"}));
}

TEST_F(LifeSteps, InactiveParentDefersCreationUntilActivated) {
    auto* parent = SceneObject::Create("parent");
    parent->SetActive(false);
    auto* child = SceneObject::Create("child");
    child->transform().SetParent(&parent->transform());
    child->AddComponent<Recorder>();
    EXPECT_TRUE(g_calls.empty());
    parent->SetActive(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"?.Awake", "?.OnEnable"}));
}

TEST_F(LifeSteps, ReentrantCreationSteps) {
    // A component that disables itself in its creation step never gets an enable step.
    auto* c = SceneObject::Create("c");
    c->SetActive(false);
    auto* d = c->AddComponent<Recorder>();
    d->id = "d";
    d->disableSelfOnAwake = true;
    c->SetActive(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"d.Awake"}));
    EXPECT_FALSE(d->enabled());

    // Creating other objects inside an enable step works and runs their steps at once.
    g_calls.clear();
    auto* e = SceneObject::Create("e");
    e->SetActive(false);
    auto* spawner = e->AddComponent<Recorder>();
    spawner->id = "s";
    spawner->spawnOnEnable = true;
    e->SetActive(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"s.Awake", "s.OnEnable", "?.Awake", "?.OnEnable"}));
    EXPECT_NE(engine.scene().FindObject("spawned"), nullptr);
}

TEST_F(LifeSteps, DestroyIsDeferredAndHandlesGoDead) {
    auto* parent = SceneObject::Create("parent");
    auto* child = SceneObject::Create("child");
    child->transform().SetParent(&parent->transform());
    auto* r = Add<Recorder>(child, "r");
    Ref<Recorder> handle(r);
    Ref<SceneObject> parentHandle(parent);
    engine.Frame(0.0f);
    g_calls.clear();

    Destroy(parent);
    // Still there until the frame ends, but inactive at once.
    EXPECT_TRUE(handle);
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_EQ(engine.scene().FindObject("child"), nullptr);
    engine.Frame(0.02f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r.OnDisable", "r.OnDestroy"}));
    EXPECT_FALSE(handle);
    EXPECT_FALSE(parentHandle);
    EXPECT_EQ(handle.Get(), nullptr);
    EXPECT_EQ(engine.scene().roots().size(), 0u);
}

// The object goes inactive at once, its children with it, while its components
// stay enabled until the frame ends: none of them takes another step, the ones
// later in the walk under way included.
TEST_F(LifeSteps, AnObjectDestroyedDuringAWalkTakesNoFurtherSteps) {
    auto* killer = Add<DestroysOnFixedUpdate>(SceneObject::Create("killer"), "k");
    auto* victim = SceneObject::Create("victim");
    Add<Recorder>(victim, "v");
    auto* child = SceneObject::Create("child");
    child->transform().SetParent(&victim->transform());
    Add<Recorder>(child, "c");
    engine.Frame(0.0f);
    g_calls.clear();

    killer->victim = victim;
    engine.Frame(0.02f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"k.FixedUpdate", "k.Update", "k.LateUpdate", "c.OnDisable",
                                                 "c.OnDestroy", "v.OnDisable", "v.OnDestroy"}));
    g_calls.clear();
    engine.Frame(0.02f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"k.FixedUpdate", "k.Update", "k.LateUpdate"}));
}

TEST_F(LifeSteps, DestroyingOneComponentKeepsTheObject) {
    auto* o = SceneObject::Create("a");
    auto* r = Add<Recorder>(o, "r");
    auto* idle = o->AddComponent<Idle>();
    Ref<Recorder> handle(r);
    Destroy(r);
    EXPECT_EQ(o->GetComponent<Recorder>(), nullptr);
    engine.Frame(0.0f);
    EXPECT_FALSE(handle);
    EXPECT_EQ(o->GetComponent<Idle>(), idle);
    EXPECT_EQ(o->components().size(), 1u);
}

TEST_F(LifeSteps, LookupScopes) {
    //  root
    //   +- a (Idle)
    //   |   +- a1 (Recorder, inactive object)
    //   +- b (Recorder)
    auto* root = SceneObject::Create("root");
    auto* a = SceneObject::Create("a");
    auto* a1 = SceneObject::Create("a1");
    auto* b = SceneObject::Create("b");
    a->transform().SetParent(&root->transform());
    b->transform().SetParent(&root->transform());
    a1->transform().SetParent(&a->transform());
    auto* idle = a->AddComponent<Idle>();
    auto* deep = Add<Recorder>(a1, "deep");
    auto* direct = Add<Recorder>(b, "direct");
    a1->SetActive(false);
    auto* onRoot = root->AddComponent<Idle>();

    EXPECT_EQ(onRoot->GetComponentInDirectChildren<Recorder>(), direct);
    EXPECT_EQ(onRoot->GetComponentInDirectChildren<Idle>(), idle); // the own object is not searched
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(false), direct);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(true), deep); // hierarchy order
    EXPECT_EQ(root->GetComponentsInChildren<Recorder>(true), (std::vector<Recorder*>{deep, direct}));
    EXPECT_EQ(root->GetComponentsInChildren<Recorder>(false), (std::vector<Recorder*>{direct}));
    EXPECT_EQ(deep->GetComponentInParent<Idle>(true), idle);
    EXPECT_EQ(engine.scene().FindFirstActive<Recorder>(), direct);
    EXPECT_EQ(root->transform().Find("a/a1"), &a1->transform());
}

TEST_F(LifeSteps, ReparentingKeepsWorldOrLocalPose) {
    auto* p = SceneObject::Create("p");
    p->transform().SetPosition({10, 0, 0});
    p->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    auto* c = SceneObject::Create("c");
    c->transform().SetPosition({1, 2, 3});
    c->transform().SetParent(&p->transform(), true);
    EXPECT_TRUE(c->transform().position() == Vector3(1, 2, 3));
    auto* d = SceneObject::Create("d");
    d->transform().SetPosition({0, 0, 1});
    d->transform().SetParent(&p->transform(), false);
    EXPECT_TRUE(d->transform().localPosition() == Vector3(0, 0, 1));
    // Local +z of a parent yawed 90 degrees is world +x.
    EXPECT_TRUE(d->transform().position() == Vector3(11, 0, 0));
    EXPECT_EQ(p->transform().GetChild(0), &c->transform());
    EXPECT_EQ(p->transform().GetChild(1), &d->transform());
}

TEST_F(LifeSteps, UnloadKeepsPersistentRoots) {
    auto* keep = SceneObject::Create("keep");
    keep->MarkPersistent();
    Add<Recorder>(keep, "keep");
    auto* drop = SceneObject::Create("drop");
    Add<Recorder>(drop, "drop");
    Ref<SceneObject> k(keep), d(drop);
    g_calls.clear();
    engine.UnloadScene();
    EXPECT_TRUE(k);
    EXPECT_FALSE(d);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"drop.OnDisable", "drop.OnDestroy"}));
}

TEST_F(LifeSteps, TimeScaleScalesFrameAndPhysicsTime) {
    auto* o = SceneObject::Create("a");
    Add<Recorder>(o, "r");
    Time::SetTimeScale(0.5f);
    g_calls.clear();
    engine.Frame(0.04f); // 0.02 of game time: one step
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "r.FixedUpdate"), 1);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.04f);
    Time::SetTimeScale(0.0f);
    g_calls.clear();
    engine.Frame(0.04f);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "r.FixedUpdate"), 0);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.0f);
}

TEST_F(LifeSteps, CatchUpIsBounded) {
    auto* o = SceneObject::Create("a");
    Add<Recorder>(o, "r");
    g_calls.clear();
    engine.Frame(5.0f); // a five-second stall
    const auto steps = std::count(g_calls.begin(), g_calls.end(), "r.FixedUpdate");
    EXPECT_LE(steps, 17);
    EXPECT_GE(steps, 16);
}

TEST_F(LifeSteps, ASubclassSharingItsBasesNameRunsItsOwnSteps) {
    auto* first = SceneObject::Create("base first");
    first->AddComponent<NamedBase<0>>();
    first->AddComponent<SameName<0>>();
    auto* second = SceneObject::Create("subclass first");
    second->AddComponent<SameName<1>>();
    second->AddComponent<NamedBase<1>>();
    // The name in data keeps meaning the class that registered it first.
    EXPECT_EQ(*ComponentTypes::Find("NamedBase0")->exactClass, typeid(NamedBase<0>));
    EXPECT_EQ(*ComponentTypes::Find("NamedBase1")->exactClass, typeid(SameName<1>));
    engine.Frame(0.02f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"base.FixedUpdate", "sub.FixedUpdate", "sub.FixedUpdate",
                                                 "base.FixedUpdate", "base.Update", "sub.Update", "sub.Update",
                                                 "base.Update", "base.LateUpdate", "sub.LateUpdate",
                                                 "sub.LateUpdate", "base.LateUpdate"}));
}

TEST_F(LifeSteps, ASubclassSharingItsBasesNameRunsAStepItsBaseLacks) {
    auto* o = SceneObject::Create("o");
    o->AddComponent<QuietBase>();
    o->AddComponent<AddsAnUpdate>();
    engine.Frame(0.02f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"quiet.FixedUpdate", "quiet.FixedUpdate", "adds.Update"}));
}

TEST_F(LifeSteps, AStartThatUnloadsTheSceneEndsTheBatchItWasIn) {
    auto* loader = SceneObject::Create("loader");
    Add<UnloadsOnStart>(loader, "loader")->engine = &engine;
    for (const char* id : {"a", "b"}) Add<Recorder>(SceneObject::Create(id), id);
    g_calls.clear();
    engine.Frame(0.02f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"loader.Start", "loader.OnDisable", "loader.OnDestroy", "a.OnDisable",
                                                 "a.OnDestroy", "b.OnDisable", "b.OnDestroy"}));
}

// Lists as long as many cars make are walked reaching ahead of the current
// entry; a step that frees everything after it must leave the rest unrun (and,
// under the sanitizer, unread).
TEST_F(LifeSteps, AStepThatUnloadsTheSceneEndsALongWalk) {
    constexpr int kBefore = 150, kAfter = 150;
    for (int i = 0; i < kBefore; ++i) Add<Recorder>(SceneObject::Create("before"), "b" + std::to_string(i));
    Add<UnloadsOnFixedUpdate>(SceneObject::Create("loader"), "loader")->engine = &engine;
    for (int i = 0; i < kAfter; ++i) Add<Recorder>(SceneObject::Create("after"), "a" + std::to_string(i));
    engine.Frame(0.0f); // starts everything; no physics step yet
    g_calls.clear();
    engine.Frame(0.02f);
    std::vector<std::string> steps;
    for (auto& call : g_calls)
        if (call.ends_with(".FixedUpdate") || call.ends_with(".Update")) steps.push_back(call);
    ASSERT_EQ(steps.size(), static_cast<std::size_t>(kBefore + 1));
    EXPECT_EQ(steps.front(), "b0.FixedUpdate");
    EXPECT_EQ(steps.back(), "loader.FixedUpdate");
    EXPECT_EQ(engine.scene().ObjectCount(), 0u);
}

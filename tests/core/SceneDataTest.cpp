// Scenes, templates and assets as data: references, events, copies, bad input.
#include "platform/core/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reference.h"
#include "platform/core/SceneSerializer.h"
#include "platform/core/SerializedEvent.h"
#include "platform/core/Template.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Checks that objects built from JSON, or copied from live ones, come out wired correctly. The
// fixture gives a test its own temporary folder as the asset root; a test writes JSON there, loads
// it through Assets or builds it with SceneSerializer, then inspects the result. Stage components
// stand for the scene side: a Push sends a scaled Torque through a serialized event to the
// receivers named in the data. Settings stands for plain data assets that refer to other assets.
// Problems are observed through the shared Log, so its tail has to be cleared before the step
// whose errors are counted.
struct Torque {
    float NM = 0.0f;
};

// A component that records what happened to it. What Describe visits can be set from JSON and is
// carried by a copy; received, awakeCount and sawReceiverInAwake are left out, so they start from
// their initial values in a new object.
class Stage : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "Stage"; }
    float gain = 1.0f;
    float received = 0.0f;
    int awakeCount = 0;
    float runtimeOnly = 0.0f; // not serialized: a copy starts fresh
    bool sawReceiverInAwake = false;
    ObjectRef<Stage> next;
    ObjectRef<SceneObject> anchor;
    SerializedEvent<const Torque&> outputEvent;
    Torque output;

    // Notes whether next already pointed somewhere when the creation step ran. A reference filled
    // in only afterwards would leave sawReceiverInAwake false.
    void Awake() override {
        ++awakeCount;
        sawReceiverInAwake = static_cast<bool>(next);
    }
    void ReceiveOutput(const Torque& t) { received = t.NM; }
    void SetGain(float g) { gain = g; }
    // Stores the scaled value in output before invoking, because receivers get a reference to that
    // member. With gain 2, Push(50) sends 100.
    void Push(float nm) {
        output.NM = nm * gain;
        outputEvent.Invoke(output);
    }
    // The names given here are the JSON keys, and the two operation names are what a receiver's
    // "call" must match. ReceiveOutput takes the event's Torque, while SetGain takes a float, so a
    // receiver calling it supplies a constant.
    void Describe(FieldVisitor& v) override {
        Visit(v, "gain", gain);
        Visit(v, "next", next);
        Visit(v, "anchor", anchor);
        Visit(v, "outputEvent", outputEvent);
        VisitOperation(v, "ReceiveOutput", this, &Stage::ReceiveOutput);
        VisitOperation(v, "SetGain", this, &Stage::SetGain);
    }
};

// The data files say "TestSettings", not the class name. The member initialisers matter to the
// tests: they are the values that remain when a key is absent or has the wrong type.
class Settings : public Asset {
public:
    static constexpr const char* TypeNameStatic() { return "TestSettings"; }
    const char* TypeName() const override { return "TestSettings"; }
    float fixedTimeStep = 0.02f;
    std::string label = "default";
    ObjectRef<Settings> fallback; // data assets may name other assets
    ObjectRef<Template> car;
    void Describe(FieldVisitor& v) override {
        Visit(v, "fixedTimeStep", fixedTimeStep);
        Visit(v, "label", label);
        Visit(v, "fallback", fallback);
        Visit(v, "car", car);
    }
};

struct SceneData : ::testing::Test {
    fs::path dir;
    std::unique_ptr<Engine> engine;
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folders.
        dir = fs::temp_directory_path() / ("torva_assets_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir / "sub");
        // Assets are shared by name across the process, so anything still loaded is dropped before
        // the root changes; otherwise a "Chain" from another test could be returned in place of
        // this one's file.
        Assets::UnloadAll();
        Assets::SetRoots({dir});
        // Called for its effect, not its result: the JSON names "Stage" as text, so the type has
        // to be known before a file mentions it. The next line does the same for Settings.
        ComponentTypes::Of<Stage>();
        AssetTypes::Register<Settings>();
        engine = std::make_unique<Engine>();
        // Cleared last, so messages from the setup itself do not count towards a test's
        // ErrorCount. Echo is off because several tests cause errors on purpose.
        Log::ClearTail();
        Log::SetEcho(false);
    }
    // Undoes SetUp: the engine goes before the assets are unloaded, and the folder is deleted
    // last. Echo is switched back on because Log is shared with the other tests in the process.
    void TearDown() override {
        Log::SetEcho(true);
        engine.reset();
        Assets::UnloadAll();
        fs::remove_all(dir);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // following load. It does not create folders, which is why SetUp makes "sub".
    void Write(const std::string& file, const std::string& text) { std::ofstream(dir / file) << text; }
};

// Car's Stage refers to the Stage on Clutch and to the object Clutch/Plate, with paths written
// from the root. Its event has two receivers on that same Stage: one is handed the Torque, the
// other gets the constant 3. Clutch sets no gain, so it starts at 1, and a change to 3 shows that
// the constant arrived.
const char* kChain = R"({"type": "Template", "root": {
  "name": "Car", "layer": 3, "tag": "Player",
  "transform": {"position": {"x": 1, "y": 2, "z": 3}},
  "components": [{"type": "Stage", "gain": 2,
                  "next": {"path": "Clutch", "type": "Stage"},
                  "anchor": {"path": "Clutch/Plate"},
                  "outputEvent": [{"target": {"path": "Clutch", "type": "Stage"}, "call": "ReceiveOutput"},
                                  {"target": {"path": "Clutch", "type": "Stage"}, "call": "SetGain", "arg": {"float": 3}}]}],
  "children": [{"name": "Clutch", "components": [{"type": "Stage"}],
                "children": [{"name": "Plate", "active": false}]}]}})";

} // namespace

TEST_F(SceneData, TemplateReferencesPointIntoEachCopy) {
    Write("Chain.json", kChain);
    Template* t = Assets::Load<Template>("Chain");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Assets::Load<Template>("Chain"), t); // shared by name

    // The prototype is readable without any life step.
    SceneObject* proto = t->Prototype();
    ASSERT_NE(proto, nullptr);
    // The gain of 2 has been read from the data while Awake has not run, so the prototype is
    // filled in but not started.
    EXPECT_EQ(proto->GetComponent<Stage>()->awakeCount, 0);
    EXPECT_FLOAT_EQ(proto->GetComponent<Stage>()->gain, 2.0f);

    // The position passed here replaces the root's (1, 2, 3) from the file; the copy made without
    // arguments keeps it.
    SceneObject* a = t->Instantiate({10, 0, 0}, Quaternion::Identity());
    SceneObject* b = t->Instantiate();
    ASSERT_TRUE(a && b);
    Stage* engineA = a->GetComponent<Stage>();
    Stage* clutchA = a->transform().Find("Clutch")->sceneObject().GetComponent<Stage>();
    Stage* clutchB = b->transform().Find("Clutch")->sceneObject().GetComponent<Stage>();
    // Compared by address: a reference still pointing into the prototype, or into b, would have
    // the same names and values but fail here.
    EXPECT_EQ(engineA->next.Get(), clutchA);
    EXPECT_EQ(engineA->anchor.Get(), &a->transform().Find("Clutch/Plate")->sceneObject());
    EXPECT_TRUE(engineA->sawReceiverInAwake); // references exist before the creation step
    EXPECT_EQ(engineA->awakeCount, 1);
    EXPECT_TRUE(a->transform().position() == Vector3(10, 0, 0));
    EXPECT_TRUE(b->transform().position() == Vector3(1, 2, 3));
    EXPECT_EQ(a->layer(), 3);
    EXPECT_EQ(a->tag(), "Player");
    EXPECT_FALSE(a->transform().Find("Clutch/Plate")->sceneObject().activeSelf());

    EXPECT_EQ(engineA->outputEvent.GetPersistentEventCount(), 2);
    // Car's gain is 2, so Clutch receives 50 * 2 = 100. The second receiver then sets Clutch's
    // gain to 3, while b's Clutch stays at 0 because b's event is bound to its own objects.
    engineA->Push(50);
    EXPECT_FLOAT_EQ(clutchA->received, 100.0f);
    EXPECT_FLOAT_EQ(clutchA->gain, 3.0f); // the constant argument
    EXPECT_FLOAT_EQ(clutchB->received, 0.0f);
    EXPECT_EQ(Log::ErrorCount(), 0u);
}

// An event with a single receiver calls it without reading the receiver
// records; each way of changing what it would call must still show at once.
TEST_F(SceneData, OneReceiverEventFollowsItsReceiver) {
    Write("Pair.json", R"({"type": "Template", "root": {"name": "Car", "components": [{"type": "Stage",
      "outputEvent": [{"target": {"path": "Clutch", "type": "Stage"}, "call": "ReceiveOutput"}]}],
      "children": [{"name": "Clutch", "components": [{"type": "Stage"}]}]}})");
    Template* pair = Assets::Load<Template>("Pair");
    ASSERT_NE(pair, nullptr);
    auto clutchOf = [](SceneObject* car) { return car->transform().Find("Clutch")->sceneObject().GetComponent<Stage>(); };
    SceneObject* a = pair->Instantiate();
    SceneObject* b = pair->Instantiate();
    a->GetComponent<Stage>()->Push(5);
    b->GetComponent<Stage>()->Push(7);
    EXPECT_FLOAT_EQ(clutchOf(a)->received, 5.0f); // each copy reaches its own clutch
    EXPECT_FLOAT_EQ(clutchOf(b)->received, 7.0f);
    // Copying a live car only reads its events: the original keeps its direct call.
    ASSERT_TRUE(a->GetComponent<Stage>()->outputEvent.CallsDirectly());
    SceneSerializer::Copy(*a, engine->scene());
    EXPECT_TRUE(a->GetComponent<Stage>()->outputEvent.CallsDirectly());

    // One change to the wiring and the state expected after it.
    struct Case {
        const char* name;
        // Changes the wiring of `from` (which sends to `to`, with `other` beside);
        // returns what each of them should have received after one push of 9.
        std::function<void(Stage& from, Stage& to, Stage& other)> change;
        float toGets, otherGets, fromGain;
    };
    const Case cases[] = {
        {"unchanged", [](Stage&, Stage&, Stage&) {}, 9.0f, 0.0f, 1.0f},
        {"target destroyed",
         [&](Stage&, Stage& to, Stage&) {
             // The frame gives the engine the chance to carry out the destruction before the
             // second push.
             Destroy(&to);
             engine->Frame(0.02f);
         },
         0.0f, 0.0f, 1.0f},
        {"retargeted and bound",
         [](Stage& from, Stage&, Stage& other) {
             // Edits the record in place, then binds again so that the event resolves the new
             // target. The clearing case below deliberately leaves Bind out.
             from.outputEvent.receivers().front().target = &other;
             from.outputEvent.Bind("test");
         },
         0.0f, 9.0f, 1.0f},
        {"cleared without binding", [](Stage& from, Stage&, Stage&) { from.outputEvent.receivers().clear(); }, 0.0f,
         0.0f, 1.0f},
        {"second receiver added",
         [](Stage& from, Stage&, Stage& other) { from.outputEvent.AddReceiver(&other, "ReceiveOutput"); }, 9.0f, 9.0f,
         1.0f},
        {"now passes a constant",
         [](Stage& from, Stage&, Stage&) {
             // Turns the receiver into a call on the sender itself. Push(9) computes its output
             // with gain 1 and then the event sets gain to 4, so neither of the other stages
             // receives anything.
             auto& r = from.outputEvent.receivers().front();
             r.target = &from;
             r.call = "SetGain";
             r.constant.kind = EventConstant::Kind::Float;
             r.constant.f = 4.0f;
             from.outputEvent.Bind("test");
         },
         0.0f, 0.0f, 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* from = SceneObject::Create("from")->AddComponent<Stage>();
        auto* to = SceneObject::Create("to")->AddComponent<Stage>();
        auto* other = SceneObject::Create("other")->AddComponent<Stage>();
        // A handle instead of the raw pointer, since one case destroys the stage and the pointer
        // must not be read after that.
        const Ref<Stage> toHandle(to);
        from->outputEvent.AddReceiver(to, "ReceiveOutput");
        // Invoking once before the change makes sure the original call has been in use; a stale
        // one would then show up in the second push.
        from->Push(1); // the call as bound
        // Clears the 1 from the first push, so a case expecting 0 is not confused by it.
        to->received = 0.0f;
        c.change(*from, *to, *other);
        from->Push(9);
        // When the stage is gone there is nothing to read, so the other branch only checks that
        // the table expected nothing to arrive.
        if (const Stage* alive = toHandle.Get()) EXPECT_FLOAT_EQ(alive->received, c.toGets);
        else EXPECT_EQ(c.toGets, 0.0f);
        EXPECT_FLOAT_EQ(other->received, c.otherGets);
        EXPECT_FLOAT_EQ(from->gain, c.fromGain);
    }
    EXPECT_EQ(Log::ErrorCount(), 0u);
}

TEST_F(SceneData, CopyOfALiveObjectKeepsStateAndOutsideReferences) {
    Write("Chain.json", kChain);
    SceneObject* outside = SceneObject::Create("outside");
    Stage* outsideStage = outside->AddComponent<Stage>();
    SceneObject* a = Assets::Load<Template>("Chain")->Instantiate();
    Stage* s = a->GetComponent<Stage>();
    // These values differ from the template's, so the copy can only get them from the live object.
    // The references now mix both kinds: Car's next stays inside the copied tree, while its anchor
    // and Clutch's next lead out of it.
    s->gain = 7.0f;
    s->runtimeOnly = 5.0f;
    s->anchor = outside;
    a->transform().Find("Clutch")->sceneObject().GetComponent<Stage>()->next = outsideStage;

    SceneObject* copy = SceneSerializer::Copy(*a, engine->scene());
    Stage* c = copy->GetComponent<Stage>();
    EXPECT_FLOAT_EQ(c->gain, 7.0f);
    EXPECT_FLOAT_EQ(c->runtimeOnly, 0.0f);
    EXPECT_EQ(c->anchor.Get(), outside);
    // A reference inside the tree moves to the matching object in the copy; one leading outside
    // keeps its target.
    EXPECT_EQ(c->next.Get(), copy->transform().Find("Clutch")->sceneObject().GetComponent<Stage>());
    EXPECT_EQ(copy->transform().Find("Clutch")->sceneObject().GetComponent<Stage>()->next.Get(), outsideStage);
}

TEST_F(SceneData, SceneFileBuildsRootsAndCrossReferences) {
    Write("Chain.json", kChain);
    Write("Blank.json", R"({"type": "Scene", "objects": [
      {"name": "Target", "components": [{"type": "Stage"}]},
      {"name": "Source", "components": [{"type": "Stage", "next": {"path": "Target", "type": "Stage"}}]},
      {"template": "Chain", "name": "Sedan", "transform": {"position": {"x": 5, "y": 0, "z": 0}}}]})");
    Asset* sceneAsset = Assets::TryLoad("Blank");
    EXPECT_EQ(sceneAsset, nullptr); // scene files are not assets of a known type
    std::ifstream in(dir / "Blank.json");
    const auto json = nlohmann::ordered_json::parse(in);
    Log::ClearTail();
    // The result counts the entries of "objects", not their children: Sedan brings Clutch and
    // Plate along, yet the count is 3.
    EXPECT_EQ(SceneSerializer::BuildScene(engine->scene(), json, "Blank.json"), 3);
    SceneObject* source = engine->scene().FindObject("Source");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetComponent<Stage>()->next.Get(), engine->scene().FindObject("Target")->GetComponent<Stage>());
    SceneObject* sedan = engine->scene().FindObject("Sedan");
    ASSERT_NE(sedan, nullptr);
    // The entry's own position replaces the template's (1, 2, 3), while the rest of the template,
    // including its inner references, still applies.
    EXPECT_TRUE(sedan->transform().position() == Vector3(5, 0, 0));
    EXPECT_EQ(sedan->GetComponent<Stage>()->next.Get(),
              sedan->transform().Find("Clutch")->sceneObject().GetComponent<Stage>());
}

TEST_F(SceneData, DataAssetsLoadWithDefaultsAndRefuseEscapingNames) {
    // Sets one known field, leaves label out, and adds a key that Settings does not describe; the
    // load still succeeds.
    Write("sub/Settings.json", R"({"type": "TestSettings", "fixedTimeStep": 0.01, "unknown": 3})");
    Settings* s = Assets::Load<Settings>("sub/Settings");
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->fixedTimeStep, 0.01f);
    EXPECT_EQ(s->label, "default");
    // Loading again returns the same instance, not a fresh read of the file, so a change made at
    // run time is visible to whoever loads that name.
    s->label = "changed at run time";
    EXPECT_EQ(Assets::Load<Settings>("sub/Settings")->label, "changed at run time");

    // Names that climb up, start at the file system's root, or contain a backslash, a colon or an
    // empty step are refused by the check and by Load alike.
    for (const char* bad : {"../etc/passwd", "/etc/passwd", "sub/../Settings", "a\\b", "", "sub//x", "a:b"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Assets::IsValidName(bad));
        EXPECT_EQ(Assets::Load(bad), nullptr);
    }
    // References to other assets resolve to the shared instances; odd ones are reported.
    Write("Chain.json", kChain);
    Write("Linked.json", R"({"type": "TestSettings", "fallback": {"asset": "sub/Settings"}, "car": {"asset": "Chain"}})");
    Settings* linked = Assets::Load<Settings>("Linked");
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->fallback.Get(), s);
    EXPECT_EQ(linked->car.Get(), Assets::Load<Template>("Chain"));
    // Two references that cannot be used: fallback names a Template where Settings is required,
    // and car gives a scene path where an asset is needed. Each logs one error, and the asset
    // itself still loads.
    Write("Odd.json", R"({"type": "TestSettings", "fallback": {"asset": "Chain"}, "car": {"path": "Engine"}})");
    Log::ClearTail();
    Settings* odd = Assets::Load<Settings>("Odd");
    ASSERT_NE(odd, nullptr);
    EXPECT_FALSE(odd->fallback);
    EXPECT_EQ(Log::ErrorCount(), 2u);

    // A symbolic link pointing out of the folder is not followed.
    const fs::path outside = dir.parent_path() / ("outside_" + std::to_string(::getpid()) + ".json");
    std::ofstream(outside) << R"({"type": "TestSettings"})";
    fs::create_symlink(outside, dir / "Link.json");
    EXPECT_EQ(Assets::Load("Link"), nullptr);
    fs::remove(outside);
}

TEST_F(SceneData, BadDataGetsOneLineAndTheRestLoads) {
    struct Case {
        const char* name;
        const char* file;
        const char* text;
        const char* expectInLog;
        bool loads;
    };
    // The last row has no file: nothing is written, and the loop asks for the name "Missing".
    const Case cases[] = {
        {"malformed", "Broken.json", "{\"type\": \"TestSettings\", ", "not valid JSON", false},
        {"wrong field type", "Typed.json", R"({"type": "TestSettings", "fixedTimeStep": "fast", "label": "ok"})",
         "fixedTimeStep", true},
        {"unknown type", "Odd.json", R"({"type": "NoSuchType"})", "unknown type", false},
        {"missing", "", "", "not found", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log::ClearTail();
        std::string asset = c.file[0] ? fs::path(c.file).stem().string() : "Missing";
        if (c.file[0]) Write(c.file, c.text);
        Settings* s = Assets::Load<Settings>(asset);
        EXPECT_EQ(s != nullptr, c.loads);
        // Exactly one error for each load, whether the whole file fails or just one field.
        EXPECT_EQ(Log::ErrorCount(), 1u);
        EXPECT_TRUE(Log::TailContains(c.expectInLog));
        // Only the row with the wrong field type gets here: "fast" is not a number, so the step
        // stays 0.02, while label is still read after it.
        if (s) {
            EXPECT_FLOAT_EQ(s->fixedTimeStep, 0.02f); // default kept
            EXPECT_EQ(s->label, "ok");                // the rest loads
        }
    }

    // A template with a broken reference and an unknown component: both reported,
    // everything else built.
    Write("Partial.json", R"({"type": "Template", "root": {"name": "P", "components": [
        {"type": "Nope"},
        {"type": "Stage", "gain": 4, "next": {"path": "Missing", "type": "Stage"},
         "outputEvent": [{"target": {"path": "", "type": "Stage"}, "call": "NoSuchOperation"}]}]}})");
    Log::ClearTail();
    Template* partial = Assets::Load<Template>("Partial");
    SceneObject* p = partial->Instantiate();
    // The second copy must add no errors: the three faults are reported once for the template, not
    // again for each instance.
    partial->Instantiate();
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->GetComponent<Stage>()->gain, 4.0f);
    EXPECT_EQ(Log::ErrorCount(), 3u);
    EXPECT_TRUE(Log::TailContains("unknown component type \"Nope\""));
    EXPECT_TRUE(Log::TailContains("does not resolve"));
    EXPECT_TRUE(Log::TailContains("NoSuchOperation"));
    p->GetComponent<Stage>()->Push(1); // the unbound receiver is skipped
}

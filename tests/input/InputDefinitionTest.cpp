// Loading action definitions: tolerant of what it does not know, strict about
// what it cannot run - one error line naming the problem, that binding skipped,
// the rest working.
#include "InputTestUtil.h"

#include "platform/input/InputAction.h"
#include "platform/input/InputActionMap.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace inputtest;

namespace {

// Feeds JSON text to InputActionAsset::FromJson and checks both what was reported and what still
// works. A test loads a definition, compares Log::ErrorCount with the asset's own loadErrorCount
// where faults are expected, and in several cases enables the asset, queues scripted input and
// runs a frame before reading an action. Input reaches an action during Frame, so a read must
// follow a frame, not just a Press. The later tests use a second fixture that loads one complete
// definition before the test body starts. The log is shared state: counts are exact because it is
// cleared before the load under test.
class Definitions : public InputFixture {};

// Each case adds one faulty binding to action A beside a good one on W.
TEST_F(Definitions, AFaultyBindingGetsOneErrorLineAndTheRestWorks) {
    // The binding text is pasted into a JSON array after a good binding, so one entry may hold
    // several objects separated by commas. The composite rows rely on this to supply a parent and
    // its part.
    struct Case {
        const char* name;
        const char* binding; // JSON of the faulty binding (or bindings: a composite with its parts)
        const char* named;   // what the error line must name
    };
    // Each row holds one fault. In the composite rows the second object is a part whose parent was
    // refused, and the expected count of one means such a part is skipped without a line of its
    // own. A part with no composite in front of it, as in the "part without composite" row, does
    // get a line.
    const Case cases[] = {
        {"unknown layout", R"js({"path": "<Keybaord>/s", "action": "A"})js", "<Keybaord>/s"},
        {"unknown control", R"js({"path": "<Gamepad>/rightTriger", "action": "A"})js", "rightTriger"},
        {"malformed path", R"js({"path": "Keyboard/s", "action": "A"})js", "Keyboard/s"},
        {"unknown processor", R"js({"path": "<Keyboard>/s", "action": "A", "processors": "Scael(factor=2)"})js", "Scael"},
        {"unknown processor parameter", R"js({"path": "<Keyboard>/s", "action": "A", "processors": "Scale(factr=2)"})js", "factr"},
        {"processor value not a number", R"js({"path": "<Keyboard>/s", "action": "A", "processors": "Scale(factor=big)"})js", "big"},
        {"unbalanced processor list", R"js({"path": "<Keyboard>/s", "action": "A", "processors": "Scale(factor=2"})js", "Scale(factor=2"},
        {"unknown interaction", R"js({"path": "<Keyboard>/s", "action": "A", "interactions": "SlowTap"})js", "SlowTap"},
        {"unknown composite", R"js({"name": "c", "path": "3DAxis", "isComposite": true, "action": "A"},
                                 {"name": "positive", "path": "<Keyboard>/s", "isPartOfComposite": true, "action": "A"})js", "3DAxis"},
        {"unknown composite parameter", R"js({"name": "c", "path": "1DAxis(minimum=0)", "isComposite": true, "action": "A"},
                                 {"name": "positive", "path": "<Keyboard>/s", "isPartOfComposite": true, "action": "A"})js", "minimum"},
        {"unknown part", R"js({"name": "c", "path": "1DAxis", "isComposite": true, "action": "A"},
                            {"name": "postive", "path": "<Keyboard>/s", "isPartOfComposite": true, "action": "A"})js", "postive"},
        {"part without composite", R"js({"name": "positive", "path": "<Keyboard>/s", "isPartOfComposite": true, "action": "A"})js",
         "without a composite"},
        {"unknown action", R"js({"path": "<Keyboard>/s", "action": "Accelerate"})js", "Accelerate"},
    };
    // One keyboard serves every row. No gamepad is attached, yet the misspelled gamepad control
    // must still be reported, so paths are checked against the layout and not against the devices
    // present.
    scripted.AddKeyboard();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the tail also restarts the error count. Without it the second row would see 2
        // errors where 1 is expected.
        Log::ClearTail();
        // The pieces join into [good binding on W, faulty binding], so the good one comes first
        // and the fault has to be passed over without losing what was already loaded.
        auto asset = InputActionAsset::FromJson(
            Definition(R"js([{"name": "A", "type": "Value", "expectedControlType": "Axis"}])js",
                       std::string(R"js([{"path": "<Keyboard>/w", "action": "A"}, )js") + c.binding + "]"),
            "faulty.json");
        // The log and the asset count separately and must agree: one line written, one load error
        // remembered.
        EXPECT_EQ(Log::ErrorCount(), 1u);
        EXPECT_EQ(asset->loadErrorCount(), 1u);
        // On a mismatch the last log line is printed to show what was reported instead. The empty
        // test comes first because back() on an empty container is undefined.
        EXPECT_TRUE(Log::TailContains(c.named)) << (Log::Tail().empty() ? "" : Log::Tail().back().text);
        // The second argument of FromJson is the source name, which the error line quotes so that
        // a reader can tell which definition is at fault.
        EXPECT_TRUE(Log::TailContains("input actions \"faulty.json\""));
        // Enabling comes after the load checks, so an error raised by enabling or running shows up
        // in the last count of the row instead. The asset is local to the loop body and is gone
        // before the next row.
        asset->Enable();
        InputAction* a = asset->FindAction("A");
        // A fatal assertion, because the pointer is used below. It leaves the whole test, so later
        // rows do not run after it fails.
        ASSERT_NE(a, nullptr);
        // The faulty binding never actuates ...
        scripted.Press("<Keyboard>/s");
        Frame();
        // Most rows name S, so this shows that the whole binding is dropped and not just its bad
        // piece. Had "Scael(factor=2)" merely been removed from its binding, S would read 1 here.
        EXPECT_EQ(a->ReadValue<float>(), 0.0f);
        scripted.Release("<Keyboard>/s");
        // ... and the good one still does.
        scripted.Press("<Keyboard>/w");
        // The release of S and the press of W were both queued since the last frame and land
        // together in this one. S is therefore up again when W is read.
        Frame();
        EXPECT_EQ(a->ReadValue<float>(), 1.0f);
        scripted.Release("<Keyboard>/w");
        // Applies the release of W, so the shared keyboard is at rest when the next row starts.
        Frame();
        EXPECT_EQ(Log::ErrorCount(), 1u) << "nothing more is reported while running";
    }
}

// An empty path is a legal way to leave an action unbound, unlike malformed text such as
// "Keyboard/s", which costs an error line.
TEST_F(Definitions, AnEmptyPathIsUnboundWithoutAnError) {
    auto asset = InputActionAsset::FromJson(Definition(R"js([{"name": "A", "type": "Button"}])js",
                                                       R"js([{"path": "", "action": "A", "groups": "G920"}])js"));
    EXPECT_EQ(Log::ErrorCount(), 0u);
    // The index counts bindings within the map, and 0 is the sole binding here.
    EXPECT_FALSE(asset->actionMaps()[0]->IsBindingActive(0));
    // The unbound entry keeps its place in the list. Dropping it would shift the index of any
    // binding after it.
    EXPECT_EQ(asset->bindings().size(), 1u);
}

// Unknown members sit at four levels here: the root, the map, the action and the binding. One of
// them is a nested object, so the loader has to step over whole values and not just simple ones.
TEST_F(Definitions, UnknownMembersAreIgnoredAndMissingOnesDefault) {
    auto asset = InputActionAsset::FromJson(R"js({
        "name": "Loose", "version": 3, "comment": {"any": ["thing"]},
        "maps": [{"name": "M", "colour": "red",
                  "actions": [{"name": "A", "extra": 1}],
                  "bindings": [{"path": "<Keyboard>/w", "action": "A", "isFancy": true}]}]})js");
    EXPECT_EQ(Log::ErrorCount(), 0u);
    // The name before the slash is the map and the one after it the action. Other tests look up by
    // the bare action name.
    InputAction* a = asset->FindAction("M/A");
    ASSERT_NE(a, nullptr);
    // The action gives no type, and Value is the default.
    EXPECT_EQ(a->type(), InputActionType::Value);
    EXPECT_FALSE(a->initialStateCheck());
    // A missing controlSchemes member counts as an empty list, not as a fault.
    EXPECT_TRUE(asset->controlSchemes().empty());
}

// Packs seven separate faults into one definition to show that loading goes on after each of them
// and that none is counted twice.
TEST_F(Definitions, WrongTypesAndDuplicatesAreReportedOnceEach) {
    auto asset = InputActionAsset::FromJson(R"js({
        "name": "Odd",
        "maps": [{"name": "M",
                  "actions": [{"name": "A", "type": "Sometimes"}, {"name": "A"}, {"name": "B", "initialStateCheck": "yes"}],
                  "bindings": [{"path": 7, "action": "A"}]},
                 {"name": "M"}, "not a map"],
        "controlSchemes": [{"name": "Pad", "devices": [{"devicePath": "<Gamepda>"}]}]})js");
    // type, duplicate action, initialStateCheck, path type, duplicate map, map not an object, device path.
    EXPECT_EQ(Log::ErrorCount(), 7u);
    EXPECT_EQ(asset->loadErrorCount(), 7u);
    // The second "M" and the string in the maps array are both dropped, which leaves the first
    // "M".
    EXPECT_EQ(asset->actionMaps().size(), 1u);
    // A and B remain. The unknown type "Sometimes" and the text given for initialStateCheck cost a
    // line each but not the action, while the second A is discarded as a duplicate.
    EXPECT_EQ(asset->actionMaps()[0]->actions().size(), 2u);
    ASSERT_EQ(asset->controlSchemes().size(), 1u);
    // The scheme gives no bindingGroup, so its name "Pad" stands in for it.
    EXPECT_EQ(asset->controlSchemes()[0].bindingGroup, "Pad");
    // The misspelled layout removes the device entry and leaves the scheme in place without
    // requirements.
    EXPECT_TRUE(asset->controlSchemes()[0].deviceRequirements.empty());
}

// The text stops after the colon, so parsing fails before there is any map to read.
TEST_F(Definitions, TextThatIsNotJsonGivesAnEmptyAsset) {
    auto asset = InputActionAsset::FromJson("{\"name\": ", "broken.json");
    // Even then the result is an object and not null, so a caller can go on to ask it for actions.
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(Log::ErrorCount(), 1u);
    EXPECT_TRUE(Log::TailContains("broken.json"));
    EXPECT_TRUE(asset->actionMaps().empty());
    // A plain look-up that finds nothing returns null quietly: the count checked next is still the
    // 1 from loading.
    EXPECT_EQ(asset->FindAction("anything"), nullptr);
    EXPECT_EQ(Log::ErrorCount(), 1u);
    // Passing true marks the action as required. The result is still null, but one line is added,
    // taking the count from 1 to 2.
    EXPECT_EQ(asset->FindAction("anything", true), nullptr);
    EXPECT_EQ(Log::ErrorCount(), 2u) << "a required look-up that fails says so";
}

// The rule differs from that for bindings. A bad processor on a binding discards the binding,
// whereas on an action the bad entry alone is dropped and the action stays usable.
TEST_F(Definitions, ActionLevelFaultsDropOnlyTheFaultyPart) {
    scripted.AddKeyboard();
    auto asset = InputActionAsset::FromJson(Definition(
        R"js([{"name": "A", "type": "Value", "processors": "Scale(factor=2),Wobble", "interactions": "Hold"}])js",
        R"js([{"path": "<Keyboard>/w", "action": "A"}])js"));
    // One line for the processor "Wobble" and one for the interaction "Hold". The valid Scale in
    // front of "Wobble" is not reported.
    EXPECT_EQ(Log::ErrorCount(), 2u);
    EXPECT_TRUE(Log::TailContains("Wobble"));
    EXPECT_TRUE(Log::TailContains("Hold"));
    asset->Enable();
    scripted.Press("<Keyboard>/w");
    Frame();
    // W gives 1 and the surviving Scale(factor=2) doubles it to 2. A result of 1 would mean that
    // the whole processor list had been thrown away.
    EXPECT_EQ(asset->FindAction("A")->ReadValue<float>(), 2.0f);
}

// Checks a scheme by itself and then against a growing set of devices. The order in which devices
// are added matters, since the same questions are asked again after each one.
TEST_F(Definitions, ControlSchemesAndTheirDevices) {
    auto asset = InputActionAsset::FromJson(R"js({"name": "S", "maps": [], "controlSchemes": [
        {"name": "Keyboard Mouse", "bindingGroup": "Keyboard Mouse",
         "devices": [{"devicePath": "<Keyboard>", "isOptional": false, "isOR": false},
                     {"devicePath": "<Mouse>", "isOptional": true, "isOR": false}]},
        {"name": "Pad or Stick", "bindingGroup": "Pads",
         "devices": [{"devicePath": "<Gamepad>"}, {"devicePath": "<Joystick>", "isOR": true}]}]})js");
    EXPECT_EQ(Log::ErrorCount(), 0u);
    // Names are compared without regard to case, and the result is the position in the list,
    // counted from 0.
    EXPECT_EQ(asset->FindControlSchemeIndex("pad or stick"), 1);
    // A name that is not found gives -1, so the result has to be tested before it is used as an
    // index.
    EXPECT_EQ(asset->FindControlSchemeIndex("Touch"), -1);
    const InputControlScheme& km = asset->controlSchemes()[0];
    const InputControlScheme& pads = asset->controlSchemes()[1];
    // The keyboard is required and has not been added yet.
    EXPECT_FALSE(km.IsSatisfiedBy(system.devices()));
    InputDevice* keyboard = scripted.AddKeyboard();
    EXPECT_TRUE(km.IsSatisfiedBy(system.devices())) << "the mouse is optional";
    EXPECT_TRUE(km.SupportsDevice(*keyboard));
    // The keyboard alone matches neither the gamepad nor its alternative, the joystick.
    EXPECT_FALSE(pads.IsSatisfiedBy(system.devices()));
    InputDevice* wheel = scripted.AddG920();
    EXPECT_TRUE(pads.IsSatisfiedBy(system.devices())) << "a wheel is a joystick, the alternative to a gamepad";
    EXPECT_TRUE(pads.SupportsDevice(*wheel));
    // The mask carries the binding group "Pads" and not the scheme's name "Pad or Stick". The two
    // differ here so that a mix-up would show.
    EXPECT_EQ(pads.BindingMask().groups, "Pads");
}

// The creator's definition, written as its description lists it: no schemes,
// keyboard and mouse only.
constexpr const char* kCreatorDefinition = R"js({
    "name": "PLOM_InputActions",
    "maps": [
        {"name": "Object", "id": "o", "actions": [
            {"name": "Rotation_X", "type": "Value", "id": "o1", "expectedControlType": "Axis", "processors": "", "interactions": "", "initialStateCheck": true},
            {"name": "Rotation_Y", "type": "Value", "id": "o2", "expectedControlType": "Axis", "processors": "", "interactions": "", "initialStateCheck": true},
            {"name": "Place", "type": "Button", "id": "o3", "expectedControlType": "Button", "processors": "", "interactions": "", "initialStateCheck": false},
            {"name": "Destroy", "type": "Button", "id": "o4", "expectedControlType": "Button", "processors": "", "interactions": "", "initialStateCheck": false},
            {"name": "Reset", "type": "Button", "id": "o5", "expectedControlType": "Button", "processors": "", "interactions": "", "initialStateCheck": false},
            {"name": "Freeze", "type": "Button", "id": "o6", "expectedControlType": "Button", "processors": "", "interactions": "", "initialStateCheck": false},
            {"name": "Scroll", "type": "Value", "id": "o7", "expectedControlType": "", "processors": "", "interactions": "", "initialStateCheck": true}],
         "bindings": [
            {"name": "1D Axis", "id": "b1", "path": "1DAxis", "interactions": "", "processors": "", "groups": "", "action": "Rotation_X", "isComposite": true, "isPartOfComposite": false},
            {"name": "negative", "id": "b2", "path": "<Keyboard>/3", "interactions": "", "processors": "", "groups": "", "action": "Rotation_X", "isComposite": false, "isPartOfComposite": true},
            {"name": "positive", "id": "b3", "path": "<Keyboard>/4", "interactions": "", "processors": "", "groups": "", "action": "Rotation_X", "isComposite": false, "isPartOfComposite": true},
            {"name": "", "id": "b4", "path": "<Keyboard>/f", "interactions": "", "processors": "", "groups": "", "action": "Place", "isComposite": false, "isPartOfComposite": false},
            {"name": "", "id": "b5", "path": "<Keyboard>/backspace", "interactions": "", "processors": "", "groups": "", "action": "Destroy", "isComposite": false, "isPartOfComposite": false},
            {"name": "", "id": "b6", "path": "<Keyboard>/g", "interactions": "", "processors": "", "groups": "", "action": "Reset", "isComposite": false, "isPartOfComposite": false},
            {"name": "", "id": "b7", "path": "<Keyboard>/space", "interactions": "", "processors": "", "groups": "", "action": "Freeze", "isComposite": false, "isPartOfComposite": false},
            {"name": "", "id": "b8", "path": "<Mouse>/scroll/y", "interactions": "", "processors": "", "groups": "", "action": "Scroll", "isComposite": false, "isPartOfComposite": false},
            {"name": "1D Axis", "id": "b9", "path": "1DAxis", "interactions": "", "processors": "", "groups": "", "action": "Rotation_Y", "isComposite": true, "isPartOfComposite": false},
            {"name": "negative", "id": "b10", "path": "<Keyboard>/1", "interactions": "", "processors": "", "groups": "", "action": "Rotation_Y", "isComposite": false, "isPartOfComposite": true},
            {"name": "positive", "id": "b11", "path": "<Keyboard>/2", "interactions": "", "processors": "", "groups": "", "action": "Rotation_Y", "isComposite": false, "isPartOfComposite": true}]},
        {"name": "Camera", "id": "c", "actions": [
            {"name": "Elevation", "type": "Value", "id": "c1", "expectedControlType": "Axis", "processors": "", "interactions": "", "initialStateCheck": true},
            {"name": "Horizontal", "type": "Value", "id": "c2", "expectedControlType": "Axis", "processors": "", "interactions": "", "initialStateCheck": true},
            {"name": "Vertical", "type": "Value", "id": "c3", "expectedControlType": "Axis", "processors": "", "interactions": "", "initialStateCheck": true},
            {"name": "Orbit", "type": "Value", "id": "c4", "expectedControlType": "", "processors": "", "interactions": "", "initialStateCheck": true},
            {"name": "LMB", "type": "Button", "id": "c5", "expectedControlType": "Button", "processors": "", "interactions": "", "initialStateCheck": false}],
         "bindings": [
            {"name": "1D Axis", "id": "d1", "path": "1DAxis", "interactions": "", "processors": "", "groups": "", "action": "Vertical", "isComposite": true, "isPartOfComposite": false},
            {"name": "negative", "id": "d2", "path": "<Keyboard>/s", "interactions": "", "processors": "", "groups": "", "action": "Vertical", "isComposite": false, "isPartOfComposite": true},
            {"name": "positive", "id": "d3", "path": "<Keyboard>/w", "interactions": "", "processors": "", "groups": "", "action": "Vertical", "isComposite": false, "isPartOfComposite": true},
            {"name": "1D Axis", "id": "d4", "path": "1DAxis", "interactions": "", "processors": "", "groups": "", "action": "Horizontal", "isComposite": true, "isPartOfComposite": false},
            {"name": "negative", "id": "d5", "path": "<Keyboard>/a", "interactions": "", "processors": "", "groups": "", "action": "Horizontal", "isComposite": false, "isPartOfComposite": true},
            {"name": "positive", "id": "d6", "path": "<Keyboard>/d", "interactions": "", "processors": "", "groups": "", "action": "Horizontal", "isComposite": false, "isPartOfComposite": true},
            {"name": "1D Axis", "id": "d7", "path": "1DAxis", "interactions": "", "processors": "", "groups": "", "action": "Elevation", "isComposite": true, "isPartOfComposite": false},
            {"name": "negative", "id": "d8", "path": "<Keyboard>/q", "interactions": "", "processors": "", "groups": "", "action": "Elevation", "isComposite": false, "isPartOfComposite": true},
            {"name": "positive", "id": "d9", "path": "<Keyboard>/e", "interactions": "", "processors": "", "groups": "", "action": "Elevation", "isComposite": false, "isPartOfComposite": true},
            {"name": "", "id": "d10", "path": "<Mouse>/delta", "interactions": "", "processors": "", "groups": "", "action": "Orbit", "isComposite": false, "isPartOfComposite": false},
            {"name": "", "id": "d11", "path": "<Mouse>/leftButton", "interactions": "", "processors": "", "groups": "", "action": "LMB", "isComposite": false, "isPartOfComposite": false}]}],
    "controlSchemes": []
})js";

// Gives each test the definition above, loaded and enabled, with a keyboard and a mouse attached.
// The base constructor has cleared the log by then, so any error counted afterwards belongs to
// this load or to the test itself.
class CreatorDefinition : public InputFixture {
protected:
    CreatorDefinition() {
        scripted.AddKeyboard();
        scripted.AddMouse();
        asset = InputActionAsset::FromJson(kCreatorDefinition);
        asset->Enable();
    }
    // Looks the action up by its bare name, which works because no action name occurs in both
    // maps. The name must exist, since the result is used without a null test.
    float Read(const char* action) { return asset->FindAction(action)->ReadValue<float>(); }
    // Being a member of the derived class, the asset is destroyed before the input system held by
    // the base.
    std::unique_ptr<InputActionAsset> asset;
};

// Covers keyboard composites first and then the two mouse actions, which have no composite.
TEST_F(CreatorDefinition, LoadsCleanlyAndItsAxesCombine) {
    EXPECT_EQ(asset->loadErrorCount(), 0u);
    EXPECT_EQ(Log::ErrorCount(), 0u);
    // The keys are control names without the device part, which is added when they are pressed.
    struct Case {
        std::vector<const char*> keys;
        const char* action;
        float expected;
    };
    // The negative part gives -1, the positive part 1, and both together cancel to 0. The row
    // without keys checks that an axis rests at 0 after the rows before it.
    const Case cases[] = {
        {{"w", "s"}, "Vertical", 0.0f}, {{"s"}, "Vertical", -1.0f}, {{"w"}, "Vertical", 1.0f},
        {{"a"}, "Horizontal", -1.0f},   {{"e"}, "Elevation", 1.0f},  {{"3"}, "Rotation_X", -1.0f},
        {{"4"}, "Rotation_X", 1.0f},    {{"1"}, "Rotation_Y", -1.0f}, {{"2"}, "Rotation_Y", 1.0f},
        {{}, "Vertical", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + std::to_string(c.keys.size()));
        for (const char* k : c.keys) scripted.Press(std::string("<Keyboard>/") + k);
        // All keys of a row are queued before this one frame, so W and S take effect together and
        // not one after the other.
        Frame();
        EXPECT_EQ(Read(c.action), c.expected);
        for (const char* k : c.keys) scripted.Release(std::string("<Keyboard>/") + k);
        // Lets the releases land. Without this frame they would be applied together with the
        // presses of the next row.
        Frame();
    }
    // The binding is on scroll/y while the whole vector is set here, so the action should see the
    // y part, -120, alone.
    scripted.Set("<Mouse>/scroll", Vector2{0.0f, -120.0f});
    scripted.Set("<Mouse>/delta", Vector2{3.0f, 4.0f});
    Frame();
    // The action has no processors and the value is not clamped to the range from -1 to 1.
    EXPECT_EQ(Read("Scroll"), -120.0f);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(asset->FindAction("Orbit")->ReadValue<Vector2>(), (Vector2{3.0f, 4.0f}));
}

TEST_F(CreatorDefinition, PlaceFiresOncePerPressAndTheMouseButtonPressesThenCancels) {
    // Counters are used instead of reading values because the test is about how often a
    // notification comes.
    int placed = 0, pressed = 0, released = 0;
    asset->FindAction("Place")->performed.Subscribe([&](const InputActionCallbackContext&) { ++placed; });
    asset->FindAction("LMB")->performed.Subscribe([&](const InputActionCallbackContext&) { ++pressed; });
    asset->FindAction("LMB")->canceled.Subscribe([&](const InputActionCallbackContext&) { ++released; });
    scripted.Press("<Keyboard>/f");
    Frame();
    EXPECT_EQ(placed, 1);
    // Ten more frames with the key held must add nothing: performed follows the press, not the
    // held state.
    Frames(10);
    EXPECT_EQ(placed, 1);
    scripted.Release("<Keyboard>/f");
    Frame();
    // Letting go does not count as a second performed either.
    EXPECT_EQ(placed, 1);
    scripted.Press("<Mouse>/leftButton");
    Frame();
    EXPECT_EQ(pressed, 1);
    // While the button is down the action has performed but is not yet canceled. The release below
    // brings that, once.
    EXPECT_EQ(released, 0);
    scripted.Release("<Mouse>/leftButton");
    Frame();
    EXPECT_EQ(released, 1);
}

} // namespace

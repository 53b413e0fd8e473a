#pragma once
#include "platform/core/Component.h"
#include "platform/math/AnimationCurve.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// What an animator track drives on its target object.
enum class AnimatedProperty {
    CanvasGroupAlpha = 0, // the target's CanvasGroup alpha (fades a whole panel)
    GraphicAlpha,         // alpha of the target's first Graphic colour
    AnchoredPositionX,    // RectTransform anchored position, canvas units (slides)
    AnchoredPositionY,
    LocalScale,           // uniform x and y scale of the Transform
    LocalRotationZ,       // degrees about z (spinners, needles)
};

// One curve over a state's time applied to one property of one object.
struct AnimatorTrack {
    std::string path;  // child path from the animator's object ("" is the object itself)
    AnimatedProperty property = AnimatedProperty::GraphicAlpha;
    AnimationCurve curve;
    void Describe(FieldVisitor& v);
};

// A named clip of tracks.
struct AnimatorState {
    std::string name;
    float length = 1.0f; // seconds
    bool loop = false;
    std::vector<AnimatorTrack> tracks;
    void Describe(FieldVisitor& v);
};

// Replays authored states: fades and slides of UI panels, an informer's
// text, a loading spinner. Enabling it starts the default state from its
// beginning; Play restarts a state. It advances after the per-frame step
// (the UI system drives it), so game code that plays a state sees it applied
// the same frame. A track whose target or component is missing is reported
// once and skipped.
class Animator : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "Animator"; }

    std::vector<AnimatorState> states;
    int defaultState = 0;     // index into states
    float speed = 1.0f;       // multiplies time; 0 holds the pose
    bool unscaledTime = false; // true: keeps running while the game is paused

    // Restarts the named state at normalizedTime (0..1 of its length). An
    // unknown name gets one error line and changes nothing.
    void Play(std::string_view stateName, float normalizedTime = 0.0f);
    // By identifier: StringToHash of a state name, or 0 for the current state.
    void Play(int stateId, float normalizedTime = 0.0f);
    static int StringToHash(std::string_view name);

    // The state playing (or last played), or null.
    const AnimatorState* currentState() const;
    float time() const { return time_; } // seconds into the current state
    // True while a non-looping state has not reached its end.
    bool isPlaying() const { return playing_; }

    // Advances by `deltaTime` seconds and applies the tracks.
    void Advance(float deltaTime);
    // Applies the current state at the current time without advancing.
    void Apply();

    // Every enabled animator, advanced by the UI system after the per-frame step.
    static const std::vector<Animator*>& Enabled();

    void OnEnable() override;
    void OnDisable() override;
    void Describe(FieldVisitor& v) override;

private:
    void StartState(int index, float normalizedTime);
    void ApplyTrack(std::size_t i, float t);

    int current_ = -1;
    float time_ = 0.0f;
    bool playing_ = false;
    std::vector<Ref<SceneObject>> targets_; // per track, resolved when a state starts
    std::vector<bool> reported_;
};

} // namespace engine

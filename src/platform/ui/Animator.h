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
    LocalRotationX,       // degrees about x (a model's nod)
    LocalRotationY,       // degrees about y (a driver's head turning)
    LocalPositionX,       // Transform local position, metres (or canvas units)
    LocalPositionY,
    LocalPositionZ,
};

// One curve applied to one property of one object. The curve's input is the
// state's time in seconds, or the value of a parameter when one is named (a
// steering input turning a driver's arms).
struct AnimatorTrack {
    std::string path;  // child path from the animator's object ("" is the object itself)
    AnimatedProperty property = AnimatedProperty::GraphicAlpha;
    AnimationCurve curve;
    std::string parameter; // "" follows the state's time; else a parameter (a bool reads 0 or 1)
    void Describe(FieldVisitor& v);
};

enum class AnimatorParameterType { Float = 0, Bool = 1 };

// A value game code sets (SetBool, SetFloat) and transitions and tracks read.
struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Bool;
    float defaultFloat = 0.0f;
    bool defaultBool = false;
    void Describe(FieldVisitor& v);
};

enum class AnimatorConditionMode {
    If = 0,     // a bool is true
    IfNot = 1,  // a bool is false
    Greater = 2, // a float is above threshold
    Less = 3,    // a float is below threshold
};

struct AnimatorCondition {
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0.0f; // Greater and Less only
    void Describe(FieldVisitor& v);
};

// A move to another state, taken when every condition holds and, with an exit
// time, once the state playing has run that far. The target starts from its
// beginning (or `offset`) at once, without blending.
struct AnimatorTransition {
    std::string from;  // state name; "" is any state (which never restarts the state playing)
    std::string to;    // state name
    std::vector<AnimatorCondition> conditions;
    float exitTime = -1.0f; // normalized time of `from` (1 = its end, 2 = two loops); < 0 none
    float offset = 0.0f;    // normalized time the target starts at, 0..1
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
// text, a loading spinner, a driver model's poses. Enabling it starts the
// default state from its beginning; Play restarts a state. A small state
// machine moves between states on its own: game code sets bool and float
// parameters, and each frame the first transition (in authored order) from
// the state playing, or from any state, whose conditions hold is taken.
// It advances after the per-frame step (the UI system drives it), so game
// code that plays a state or sets a parameter sees it applied the same frame.
// A track whose target or component is missing, a parameter that is not
// declared and a transition to a state that does not exist are reported once
// and skipped.
class Animator : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "Animator"; }

    std::vector<AnimatorState> states;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorTransition> transitions;
    int defaultState = 0;     // index into states
    float speed = 1.0f;       // multiplies time; 0 holds the pose
    bool unscaledTime = false; // true: keeps running while the game is paused

    // Parameter values; they keep their value while the animator is off. A
    // name that is not declared, or of the other type, is reported once and
    // ignored (reads give false or 0).
    void SetBool(std::string_view name, bool value);
    void SetFloat(std::string_view name, float value);
    bool GetBool(std::string_view name) const;
    float GetFloat(std::string_view name) const;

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
    // Takes the first transition that applies now; true when one was taken.
    bool TakeTransition();
    bool Holds(const AnimatorCondition& c) const;
    int FindState(std::string_view name) const;
    // Index of a declared parameter of `type`, or -1 (reported once).
    int FindParameter(std::string_view name, AnimatorParameterType type, const char* use) const;
    void SyncParameters() const;
    void ReportOnce(std::string_view key, const std::string& line) const;

    int current_ = -1;
    float time_ = 0.0f;
    float elapsed_ = 0.0f; // seconds into the current state, loops not wrapped (for exit times)
    bool playing_ = false;
    std::vector<Ref<SceneObject>> targets_; // per track, resolved when a state starts
    std::vector<int> trackParameters_;      // per track: the parameter driving it, or -1
    std::vector<bool> reported_;
    mutable std::vector<float> values_;     // per parameter; bools are 0 or 1
    mutable std::vector<std::string> reportedKeys_; // problems already written (grows only on bad data)
};

} // namespace engine

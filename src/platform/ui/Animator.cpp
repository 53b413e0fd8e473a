/*
 * Plays authored states by evaluating each track's curve and writing the value to an object.
 * StartState resolves track paths and parameter names into targets_ and trackParameters_, parallel
 * to the state's tracks, and applies the first pose. After that, Advance first tries a transition,
 * which may start another state, and otherwise moves the time and applies the tracks. Parameter
 * values sit in values_, parallel to parameters and brought to the same length by SyncParameters
 * before use. Enabled animators enter a shared registry, and bad data is logged and skipped rather
 * than thrown.
 */
#include "platform/ui/Animator.h"

#include "platform/core/Log.h"
#include "platform/core/Reflect.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/math/Mathf.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Holds raw pointers in the order animators were enabled, so an animator must leave through
// OnDisable before it is destroyed.
std::vector<Animator*>& Registry() {
    static std::vector<Animator*> v = [] {
        std::vector<Animator*> x;
        x.reserve(64);
        return x;
    }();
    return v;
}

const char* PropertyName(AnimatedProperty p) {
    switch (p) {
    case AnimatedProperty::CanvasGroupAlpha: return "CanvasGroupAlpha";
    case AnimatedProperty::GraphicAlpha: return "GraphicAlpha";
    case AnimatedProperty::AnchoredPositionX: return "AnchoredPositionX";
    case AnimatedProperty::AnchoredPositionY: return "AnchoredPositionY";
    case AnimatedProperty::LocalScale: return "LocalScale";
    case AnimatedProperty::LocalRotationZ: return "LocalRotationZ";
    case AnimatedProperty::LocalRotationX: return "LocalRotationX";
    case AnimatedProperty::LocalRotationY: return "LocalRotationY";
    case AnimatedProperty::LocalPositionX: return "LocalPositionX";
    case AnimatedProperty::LocalPositionY: return "LocalPositionY";
    case AnimatedProperty::LocalPositionZ: return "LocalPositionZ";
    }
    return "?";
}

} // namespace

void AnimatorTrack::Describe(FieldVisitor& v) {
    Visit(v, "path", path);
    Visit(v, "property", property);
    Visit(v, "curve", curve);
    Visit(v, "parameter", parameter);
}

void AnimatorParameter::Describe(FieldVisitor& v) {
    Visit(v, "name", name);
    Visit(v, "type", type);
    Visit(v, "defaultFloat", defaultFloat);
    Visit(v, "defaultBool", defaultBool);
}

void AnimatorCondition::Describe(FieldVisitor& v) {
    Visit(v, "parameter", parameter);
    Visit(v, "mode", mode);
    Visit(v, "threshold", threshold);
}

void AnimatorTransition::Describe(FieldVisitor& v) {
    Visit(v, "from", from);
    Visit(v, "to", to);
    Visit(v, "conditions", conditions);
    Visit(v, "exitTime", exitTime);
    Visit(v, "offset", offset);
}

void AnimatorState::Describe(FieldVisitor& v) {
    Visit(v, "name", name);
    Visit(v, "length", length);
    Visit(v, "loop", loop);
    Visit(v, "tracks", tracks);
}

const std::vector<Animator*>& Animator::Enabled() { return Registry(); }

int Animator::StringToHash(std::string_view name) {
    // FNV-1a: stable across runs and platforms, so identifiers can live in data.
    std::uint32_t h = 2166136261u;
    for (char c : name) {
        // Without the cast, a byte above 127 would be sign-extended where char is signed and hash
        // differently there: 0xE9 would enter as 0xFFFFFFE9.
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    const int id = static_cast<int>(h);
    return id == 0 ? 1 : id; // 0 means "the current state"
}

// Null before the first state starts, and also if states has shrunk to current_ or below. The
// pointer leads into states, so changing that vector may invalidate it.
const AnimatorState* Animator::currentState() const {
    if (current_ < 0 || current_ >= static_cast<int>(states.size())) return nullptr;
    return &states[static_cast<std::size_t>(current_)];
}

void Animator::Play(std::string_view stateName, float normalizedTime) {
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (states[i].name != stateName) continue;
        StartState(static_cast<int>(i), normalizedTime);
        return;
    }
    Log::Error(ToString() + ": no state named \"" + std::string(stateName) + "\"");
}

void Animator::Play(int stateId, float normalizedTime) {
    if (stateId == 0) {
        // Zero replays the current state, or defaultState if none has played. An index outside the
        // list falls back to 0: with 3 states, a defaultState of 5 starts state 0.
        int index = current_ >= 0 ? current_ : defaultState;
        if (index < 0 || index >= static_cast<int>(states.size())) {
            if (states.empty()) return; // nothing authored: nothing to replay
            index = 0;
        }
        StartState(index, normalizedTime);
        return;
    }
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (StringToHash(states[i].name) != stateId) continue;
        StartState(static_cast<int>(i), normalizedTime);
        return;
    }
    Log::Error(ToString() + ": no state with identifier " + std::to_string(stateId));
}

// index must be valid for states; the callers check it. Both clocks, the targets and the parameter
// links are set before Apply, which reads them, so the new pose is written at once.
void Animator::StartState(int index, float normalizedTime) {
    current_ = index;
    const AnimatorState& s = states[static_cast<std::size_t>(index)];
    time_ = Mathf::Clamp01(normalizedTime) * std::max(s.length, 0.0f);
    elapsed_ = time_;
    playing_ = true;
    targets_.resize(s.tracks.size());
    trackParameters_.resize(s.tracks.size());
    // Cleared on each start, so a missing target is logged once per start of the state, unlike
    // ReportOnce keys, which are not cleared.
    reported_.assign(s.tracks.size(), false);
    for (std::size_t i = 0; i < s.tracks.size(); ++i) {
        const AnimatorTrack& track = s.tracks[i];
        Transform* t = track.path.empty() ? &transform() : transform().Find(track.path);
        targets_[i].Reset(t ? &t->sceneObject() : nullptr);
        trackParameters_[i] = -1;
        if (track.parameter.empty()) continue;
        // Either type drives a curve; only a missing name is a problem.
        SyncParameters();
        for (std::size_t p = 0; p < parameters.size(); ++p)
            if (parameters[p].name == track.parameter) trackParameters_[i] = static_cast<int>(p);
        if (trackParameters_[i] < 0)
            ReportOnce("track:" + track.parameter,
                       ToString() + ": state \"" + s.name + "\" track " + PropertyName(track.property) +
                           ": no parameter named \"" + track.parameter + "\"; it follows the state's time");
    }
    Apply();
}

void Animator::Advance(float deltaTime) {
    const AnimatorState* s = currentState();
    if (!s) return;
    // A taken transition has already applied the target's first pose, so deltaTime is not added to
    // it in this call.
    if (TakeTransition()) return;
    // Only parameter-driven tracks are written again; time-driven ones are left at their last
    // value, and other code may change those properties.
    if (!playing_) {
        // A finished state still follows its parameters.
        for (std::size_t i = 0; i < trackParameters_.size() && i < s->tracks.size(); ++i)
            if (trackParameters_[i] >= 0) ApplyTrack(i, time_);
        return;
    }
    const float length = std::max(s->length, 0.0f);
    time_ += deltaTime * speed;
    // Both clocks move by the same step, but only time_ wraps. With length 2, going from 1.9 by
    // 0.2 gives time_ 0.1 and elapsed_ 2.1, which lets exit times count loops.
    elapsed_ += deltaTime * speed;
    if (s->loop && length > 0.0f) {
        time_ = Mathf::Repeat(time_, length);
    } else if (time_ >= length) {
        // Apply still runs below, so the end pose is written even when the step overshoots. A
        // looping state of zero length also lands here and stops.
        time_ = length;
        playing_ = false;
    } else if (time_ < 0.0f) {
        time_ = 0.0f;
    }
    Apply();
}

void Animator::Apply() {
    const AnimatorState* s = currentState();
    if (!s) return;
    for (std::size_t i = 0; i < s->tracks.size() && i < targets_.size(); ++i) ApplyTrack(i, time_);
}

// Needs a valid current_ and an i within targets_ and reported_. A missing component is logged
// once per start but looked up on each call, so the track begins to work if one is added later.
void Animator::ApplyTrack(std::size_t i, float t) {
    const AnimatorTrack& track = states[static_cast<std::size_t>(current_)].tracks[i];
    SceneObject* o = targets_[i].Get();
    auto report = [&](const std::string& what) {
        if (reported_[i]) return;
        reported_[i] = true;
        Log::Error(ToString() + ": state \"" + states[static_cast<std::size_t>(current_)].name + "\" track " +
                   PropertyName(track.property) + ": " + what + "; skipped");
    };
    if (!o) {
        report("no object at \"" + track.path + "\"");
        return;
    }
    int driver = i < trackParameters_.size() ? trackParameters_[i] : -1;
    if (driver >= 0) {
        SyncParameters();
        if (static_cast<std::size_t>(driver) >= values_.size()) driver = -1; // the list shrank since
    }
    const float value = track.curve.Evaluate(driver >= 0 ? values_[static_cast<std::size_t>(driver)] : t);
    switch (track.property) {
    case AnimatedProperty::CanvasGroupAlpha:
        if (auto* g = o->GetComponent<CanvasGroup>()) {
            g->alpha = value;
        } else {
            report(o->name() + " has no CanvasGroup");
        }
        return;
    case AnimatedProperty::GraphicAlpha:
        if (auto* g = o->GetComponent<Graphic>()) {
            g->color.a = value;
        } else {
            report(o->name() + " has no Graphic");
        }
        return;
    case AnimatedProperty::AnchoredPositionX:
    case AnimatedProperty::AnchoredPositionY:
        if (auto* rt = o->GetComponent<RectTransform>()) {
            // Reads both axes and replaces one, so an X track and a Y track on the same object do
            // not overwrite each other.
            Vector2 p = rt->anchoredPosition();
            (track.property == AnimatedProperty::AnchoredPositionX ? p.x : p.y) = value;
            rt->SetAnchoredPosition(p);
        } else {
            report(o->name() + " has no RectTransform");
        }
        return;
    case AnimatedProperty::LocalScale: {
        const Vector3 s = o->transform().localScale();
        o->transform().SetLocalScale(Vector3(value, value, s.z));
        return;
    }
    case AnimatedProperty::LocalRotationZ:
    case AnimatedProperty::LocalRotationX:
    case AnimatedProperty::LocalRotationY: {
        Vector3 e = o->transform().localEulerAngles();
        (track.property == AnimatedProperty::LocalRotationX   ? e.x
         : track.property == AnimatedProperty::LocalRotationY ? e.y
                                                              : e.z) = value;
        o->transform().SetLocalEulerAngles(e);
        return;
    }
    case AnimatedProperty::LocalPositionX:
    case AnimatedProperty::LocalPositionY:
    case AnimatedProperty::LocalPositionZ: {
        Vector3 p = o->transform().localPosition();
        (track.property == AnimatedProperty::LocalPositionX   ? p.x
         : track.property == AnimatedProperty::LocalPositionY ? p.y
                                                              : p.z) = value;
        o->transform().SetLocalPosition(p);
        return;
    }
    }
}

// ---------------------------------------------------------------- parameters

void Animator::SyncParameters() const {
    // Parameters declared after the values were made (in code, or by an edit) start at their defaults.
    if (values_.size() > parameters.size()) values_.resize(parameters.size());
    // Values match parameters by index, so those already set are kept: with 2 values and 3
    // parameters, only the third is filled from its default.
    for (std::size_t i = values_.size(); i < parameters.size(); ++i) {
        const AnimatorParameter& p = parameters[i];
        values_.push_back(p.type == AnimatorParameterType::Bool ? (p.defaultBool ? 1.0f : 0.0f) : p.defaultFloat);
    }
}

void Animator::ReportOnce(std::string_view key, const std::string& line) const {
    for (const std::string& k : reportedKeys_)
        if (k == key) return;
    reportedKeys_.emplace_back(key);
    Log::Error(line);
}

// An index returned here is valid for values_, because the sync comes first. The first parameter
// with the name decides, even if its type is wrong. The use text is not part of the report key, so
// a missing name is logged for its first use only.
int Animator::FindParameter(std::string_view name, AnimatorParameterType type, const char* use) const {
    SyncParameters();
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].name != name) continue;
        if (parameters[i].type == type) return static_cast<int>(i);
        const char* declared = parameters[i].type == AnimatorParameterType::Bool ? "bool" : "float";
        ReportOnce(std::string("type:") + std::string(name),
                   ToString() + ": parameter \"" + std::string(name) + "\" is a " + declared + "; " + use + " ignored");
        return -1;
    }
    ReportOnce(std::string("name:") + std::string(name),
               ToString() + ": no parameter named \"" + std::string(name) + "\"; " + use + " ignored");
    return -1;
}

void Animator::SetBool(std::string_view name, bool value) {
    const int i = FindParameter(name, AnimatorParameterType::Bool, "SetBool");
    if (i >= 0) values_[static_cast<std::size_t>(i)] = value ? 1.0f : 0.0f;
}

void Animator::SetFloat(std::string_view name, float value) {
    const int i = FindParameter(name, AnimatorParameterType::Float, "SetFloat");
    // NaN and infinity are dropped and the old value stays; a stored NaN would fail both Greater
    // and Less.
    if (i >= 0 && std::isfinite(value)) values_[static_cast<std::size_t>(i)] = value;
}

bool Animator::GetBool(std::string_view name) const {
    const int i = FindParameter(name, AnimatorParameterType::Bool, "GetBool");
    return i >= 0 && values_[static_cast<std::size_t>(i)] != 0.0f;
}

float Animator::GetFloat(std::string_view name) const {
    const int i = FindParameter(name, AnimatorParameterType::Float, "GetFloat");
    return i >= 0 ? values_[static_cast<std::size_t>(i)] : 0.0f;
}

// ---------------------------------------------------------------- transitions

int Animator::FindState(std::string_view name) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

bool Animator::Holds(const AnimatorCondition& c) const {
    const bool wantsBool = c.mode == AnimatorConditionMode::If || c.mode == AnimatorConditionMode::IfNot;
    const int i = FindParameter(c.parameter, wantsBool ? AnimatorParameterType::Bool : AnimatorParameterType::Float,
                                "a transition's condition on it is");
    // An undeclared or mistyped parameter fails even IfNot, so a transition that depends on it is
    // not taken.
    if (i < 0) return false;
    const float v = values_[static_cast<std::size_t>(i)];
    switch (c.mode) {
    case AnimatorConditionMode::If: return v != 0.0f;
    case AnimatorConditionMode::IfNot: return v == 0.0f;
    // Strict on both sides: a value equal to the threshold meets neither Greater nor Less.
    case AnimatorConditionMode::Greater: return v > c.threshold;
    case AnimatorConditionMode::Less: return v < c.threshold;
    }
    return false;
}

// Takes the first transition in authored order whose source, exit time and conditions all fit, so
// order is priority. Needs a valid current_, which Advance has checked.
bool Animator::TakeTransition() {
    const AnimatorState& s = states[static_cast<std::size_t>(current_)];
    // Exit times are measured in lengths of elapsed_: with length 2 and 5 seconds elapsed,
    // normalized is 2.5, so an exitTime of 2 has passed.
    const float length = std::max(s.length, 0.0f);
    // A state that has stopped at its end (or has no length) has run its course.
    float normalized = length > 0.0f ? elapsed_ / length : 0.0f;
    // For a zero-length state that has stopped, this raises 0 to 1, so an exitTime of 1 lets it
    // leave.
    if (!playing_) normalized = std::max(normalized, 1.0f);
    for (std::size_t t = 0; t < transitions.size(); ++t) {
        const AnimatorTransition& tr = transitions[t];
        const bool fromAny = tr.from.empty();
        if (!fromAny && tr.from != s.name) continue;
        const int target = FindState(tr.to);
        if (target < 0) {
            ReportOnce("to:" + tr.to, ToString() + ": a transition leads to \"" + tr.to + "\", which is not a state; skipped");
            continue;
        }
        // Without this, an any-state transition whose conditions stay true would restart its own
        // target on each Advance.
        if (fromAny && target == current_) continue;
        if (tr.conditions.empty() && tr.exitTime < 0.0f) {
            ReportOnce("bare:" + tr.from + ">" + tr.to, ToString() + ": the transition from \"" + tr.from + "\" to \"" +
                                                          tr.to + "\" has neither conditions nor an exit time; skipped");
            continue;
        }
        // The exit time is a lower bound, not a moment: once past it, the transition can be taken
        // whenever the conditions come to hold.
        if (tr.exitTime >= 0.0f && normalized < tr.exitTime) continue;
        bool all = true;
        // Holds is not called after the first failure. An empty list leaves all true, and the exit
        // time alone decides.
        for (const AnimatorCondition& c : tr.conditions) all = all && Holds(c);
        if (!all) continue;
        StartState(target, tr.offset);
        return true;
    }
    return false;
}

void Animator::OnEnable() {
    auto& r = Registry();
    if (std::find(r.begin(), r.end(), this) == r.end()) r.push_back(this);
    // An out-of-range defaultState, such as -1, starts nothing, and a state played earlier stays
    // current. Parameter values are not reset.
    if (defaultState >= 0 && defaultState < static_cast<int>(states.size())) StartState(defaultState, 0.0f);
}

void Animator::OnDisable() { std::erase(Registry(), this); }

// Only authored data is visited; the playing state, its time and the parameter values are left
// out.
void Animator::Describe(FieldVisitor& v) {
    Visit(v, "states", states);
    Visit(v, "parameters", parameters);
    Visit(v, "transitions", transitions);
    Visit(v, "defaultState", defaultState);
    Visit(v, "speed", speed);
    Visit(v, "unscaledTime", unscaledTime);
}

} // namespace engine

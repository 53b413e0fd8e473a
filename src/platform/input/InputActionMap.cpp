/*
 * Matches the map's bindings to controls of the connected devices and turns them into one value
 * per action on each Update. Resolve fills controls_ as one flat list in which a binding owns the
 * range from controlsBegin up to controlsEnd, and EnsureResolved reruns it when the map is dirty
 * or the device generation has moved on. Evaluate reads the range of one binding, or those of a
 * composite's parts, and Update passes the strongest result to the action's Process. bindings_ and
 * data_ run in parallel, so one index addresses both.
 */
#include "platform/input/InputActionMap.h"

#include "platform/core/Log.h"
#include "platform/input/InputActionAsset.h"
#include "platform/input/InputDevice.h"
#include "platform/input/InputSettings.h"
#include "platform/input/InputSystem.h"
#include "platform/input/InputText.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
// Exact comparison on purpose of the wait in Update: the smallest change of any component counts
// as a change.
bool Same(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Strength of a value, without its sign: -0.8 in one dimension is as strong as 0.8, and (3, 4) in
// two gives 5. Components beyond the given dimensions are ignored.
float Length(const Vector3& v, int dimensions) {
    switch (dimensions) {
    case 2: return std::sqrt(v.x * v.x + v.y * v.y);
    case 3: return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    default: return std::fabs(v.x);
    }
}

int DimensionsOf(InputControlType type) {
    switch (type) {
    case InputControlType::Vector2: return 2;
    case InputControlType::Vector3: return 3;
    default: return 1;
    }
}
} // namespace

InputActionMap::InputActionMap(InputActionAsset* asset, std::string name, std::string id)
    : asset_(asset), name_(std::move(name)), id_(std::move(id)) {}

InputActionMap::~InputActionMap() = default;

// Two passes, so a name match anywhere in the list wins over an id match that comes earlier. Empty
// ids are passed over, or an empty search text would match the first action without an id.
InputAction* InputActionMap::FindAction(std::string_view nameOrId, bool throwIfNotFound) const {
    for (InputAction* a : actionList_)
        if (inputtext::EqualsIgnoreCase(a->name(), nameOrId)) return a;
    for (InputAction* a : actionList_)
        if (!a->id().empty() && inputtext::EqualsIgnoreCase(a->id(), nameOrId)) return a;
    if (throwIfNotFound)
        Log::Error("input actions " + inputtext::Quote(asset_ ? asset_->name() : std::string()) + ": map " +
                   inputtext::Quote(name_) + " has no action " + inputtext::Quote(nameOrId));
    return nullptr;
}

void InputActionMap::Enable() {
    for (InputAction* a : actionList_) a->Enable();
}

void InputActionMap::Disable() {
    for (InputAction* a : actionList_) a->Disable();
}

bool InputActionMap::enabled() const {
    return std::any_of(actionList_.begin(), actionList_.end(), [](const InputAction* a) { return a->enabled(); });
}

void InputActionMap::SetBindingMask(std::optional<InputBinding> mask) {
    // Only marks the map dirty; the matching runs at the next EnsureResolved, so several changes
    // in a row cost one Resolve.
    bindingMask_ = std::move(mask);
    Invalidate();
}

void InputActionMap::SetDevices(std::optional<std::vector<int>> deviceIds) {
    devices_ = std::move(deviceIds);
    Invalidate();
}

bool InputActionMap::IsBindingActive(int index) {
    // Resolving first lets the answer reflect a mask or device change made just before the call.
    EnsureResolved();
    if (index < 0 || index >= static_cast<int>(data_.size())) return false;
    return data_[static_cast<std::size_t>(index)].included;
}

int InputActionMap::ResolvedControlCount(int index) {
    EnsureResolved();
    if (index < 0 || index >= static_cast<int>(data_.size())) return 0;
    const BindingData& d = data_[static_cast<std::size_t>(index)];
    if (!d.isComposite) return d.controlsEnd - d.controlsBegin;
    // A composite's own range stays empty, so its count is the sum over its parts: four parts
    // matched to one key on each of two keyboards give 8.
    int n = 0;
    for (int p : d.parts) n += data_[static_cast<std::size_t>(p)].controlsEnd - data_[static_cast<std::size_t>(p)].controlsBegin;
    return n;
}

bool InputActionMap::PassesMasks(const InputBinding& binding) const {
    if (asset_ && asset_->bindingMask() && !binding.Matches(*asset_->bindingMask())) return false;
    if (bindingMask_ && !binding.Matches(*bindingMask_)) return false;
    return true;
}

void InputActionMap::EnsureResolved() {
    if (dirty_ || resolvedGeneration_ != InputSystem::DeviceGeneration()) Resolve();
}

void InputActionMap::Resolve() {
    // Both marks are set before the work starts, so an Invalidate that happens during this call is
    // kept and leads to another pass.
    dirty_ = false;
    resolvedGeneration_ = InputSystem::DeviceGeneration();
    controls_.clear();
    const InputSystem* system = InputSystem::Current();
    // The map's own list wins over the asset's. With neither set every device passes, whereas a
    // list that is set but empty lets none through.
    const std::optional<std::vector<int>>& filter = devices_ ? devices_ : (asset_ ? asset_->devices() : devices_);

    // Which bindings take part: plain ones by their own groups; parts by theirs
    // (or, with none, by their composite's); a composite when any part does.
    for (std::size_t i = 0; i < data_.size(); ++i) {
        BindingData& d = data_[i];
        d.included = false;
        // controls_ was just cleared, so all ranges start as 0 to 0. Without an input system the
        // matching below is skipped and these empty ranges remain, which keeps Evaluate from
        // reading stale indices.
        d.controlsBegin = d.controlsEnd = static_cast<int>(controls_.size());
        if (!d.valid || d.isComposite || d.parent >= 0) continue;
        d.included = !d.unbound && PassesMasks(bindings_[i]);
    }
    for (std::size_t i = 0; i < data_.size(); ++i) {
        BindingData& c = data_[i];
        if (!c.valid || !c.isComposite) continue;
        const bool compositePasses = PassesMasks(bindings_[i]);
        for (int p : c.parts) {
            BindingData& part = data_[static_cast<std::size_t>(p)];
            const InputBinding& pb = bindings_[static_cast<std::size_t>(p)];
            // A part that names its own groups is judged by those alone, even when its composite
            // passes the masks.
            part.included = part.valid && !part.unbound &&
                            (PassesMasks(pb) || (pb.groups.empty() && compositePasses));
            c.included = c.included || part.included;
        }
    }
    if (system) {
        for (BindingData& d : data_) {
            // Ranges are laid end to end in binding order. If three bindings match two, no and one
            // control, they get 0 to 2, 2 to 2 and 2 to 3.
            d.controlsBegin = static_cast<int>(controls_.size());
            if (d.included && !d.isComposite) {
                for (InputDevice* device : system->devices()) {
                    if (filter && std::find(filter->begin(), filter->end(), device->id()) == filter->end()) continue;
                    if (!d.path.MatchesDevice(*device)) continue;
                    const int control = device->FindControl(d.path.control);
                    if (control >= 0) controls_.push_back({device, control});
                }
            }
            d.controlsEnd = static_cast<int>(controls_.size());
        }
    }
    // An action driven by a device that went away lets go of it.
    for (InputAction* a : actionList_) {
        const InputDevice* driving = a->activeControl_.device;
        if (!driving) continue;
        // The pointer is only compared with the list here, not followed, because the device it
        // names may no longer exist.
        const bool present =
            system && std::find(system->devices().begin(), system->devices().end(), driving) != system->devices().end();
        if (!present) a->ForgetDevice(driving);
    }
}

Vector3 InputActionMap::ReadControl(const InputControlRef& ref, int& dimensions) const {
    // The dimensions are set before the enabled check, so a disabled device reads as zero but
    // keeps the shape of its control.
    dimensions = DimensionsOf(ref.device->ControlType(ref.control));
    if (!ref.device->enabled()) return {};
    return ref.device->Read(ref.control);
}

// The index is not checked and the ranges are used as they stand, so callers run EnsureResolved
// first. All outputs are reset before the early return. A true result with magnitude 0 also covers
// a binding that takes part but has no matched control.
bool InputActionMap::Evaluate(int index, Vector3& value, int& dimensions, float& magnitude, InputControlRef& control,
                              const InputSettings& settings) const {
    const BindingData& d = data_[static_cast<std::size_t>(index)];
    value = {};
    magnitude = 0.0f;
    control = {};
    dimensions = 1;
    if (!d.included) return false;

    if (!d.isComposite) {
        bool any = false;
        for (int i = d.controlsBegin; i < d.controlsEnd; ++i) {
            const InputControlRef& ref = controls_[static_cast<std::size_t>(i)];
            int dims = 1;
            Vector3 v = ReadControl(ref, dims);
            for (const InputProcessor& p : d.processors) p.Apply(v, settings);
            const float m = Length(v, dims);
            // The first control is taken even at magnitude 0, so a resting two-dimensional stick
            // still reports its control and 2 dimensions. After that only a stronger one replaces
            // it, and a tie keeps the earlier.
            if (!any || m > magnitude) {
                any = true;
                value = v;
                magnitude = m;
                control = ref;
                dimensions = dims;
            }
        }
        return true;
    }

    float parts[InputBindingComposite::MaxParts] = {};
    float partMagnitude[InputBindingComposite::MaxParts] = {};
    InputControlRef partControl[InputBindingComposite::MaxParts];
    bool anyActuated = false;
    for (int p : d.parts) {
        const BindingData& part = data_[static_cast<std::size_t>(p)];
        if (!part.included) continue;
        for (int i = part.controlsBegin; i < part.controlsEnd; ++i) {
            const InputControlRef& ref = controls_[static_cast<std::size_t>(i)];
            int dims = 1;
            Vector3 v = ReadControl(ref, dims);
            for (const InputProcessor& proc : part.processors) proc.Apply(v, settings);
            // A one-dimensional control keeps its sign, while a wider one collapses to its length:
            // -0.4 stays -0.4, but (0.6, 0.8) becomes 1.
            const float scalar = dims == 1 ? v.x : Length(v, dims);
            const float m = std::fabs(scalar);
            const auto slot = static_cast<std::size_t>(part.part);
            // Several controls, or several part bindings, can feed the same slot; the strongest
            // fills it instead of their sum.
            if (m > partMagnitude[slot]) {
                partMagnitude[slot] = m;
                parts[slot] = scalar;
                partControl[slot] = ref;
            }
            anyActuated = anyActuated || m > 0.0f;
        }
    }
    value = d.composite.Evaluate(parts, settings.defaultButtonPressPoint, d.negativeBound);
    for (const InputProcessor& proc : d.processors) proc.Apply(value, settings);
    dimensions = d.composite.Dimensions();
    // At rest (no part held) a composite does not actuate its action, whatever
    // its range's midpoint is: a 0..1 axis reads 0, not 0.5.
    magnitude = anyActuated ? Length(value, dimensions) : 0.0f;
    // The strongest part names the driving control. With no part actuated, control keeps the empty
    // value set at the top.
    float best = 0.0f;
    for (int i = 0; i < InputBindingComposite::MaxParts; ++i)
        if (partMagnitude[i] > best) {
            best = partMagnitude[i];
            control = partControl[i];
        }
    return true;
}

// Takes the snapshot that Update compares with. A button held at 1 during enabling stores 1 and
// stays ignored; its release to 0 differs and ends the wait, so the next press counts. With
// initialStateCheck_ set no wait is armed, and a held control is considered at the next Update.
void InputActionMap::ActionEnabled(InputAction& action) {
    EnsureResolved();
    const InputSettings& settings = InputSettings::Global();
    for (int b : action.bindingIndices_) {
        BindingData& d = data_[static_cast<std::size_t>(b)];
        d.waitForChange = false;
        if (action.initialStateCheck_) continue;
        Vector3 value;
        int dims = 1;
        float magnitude = 0.0f;
        InputControlRef control;
        if (Evaluate(b, value, dims, magnitude, control, settings) && magnitude > 0.0f) {
            d.waitForChange = true;
            d.waitValue = value;
        }
    }
}

void InputActionMap::Update(double time, const InputSettings& settings) {
    EnsureResolved();
    for (InputAction* action : actionList_) {
        // Runs for disabled actions too, hence before the enabled check.
        action->BeginUpdate();
        if (!action->enabled_) continue;
        // A notification of an earlier action may have connected or removed a device.
        EnsureResolved();

        Vector3 bestValue;
        float bestMagnitude = 0.0f;
        int bestDimensions = action->dimensions_ ? action->dimensions_ : 1;
        InputControlRef bestControl;
        const InputInteraction* bestInteraction = nullptr;
        for (int b : action->bindingIndices_) {
            BindingData& d = data_[static_cast<std::size_t>(b)];
            Vector3 value;
            int dims = 1;
            float magnitude = 0.0f;
            InputControlRef control;
            if (!Evaluate(b, value, dims, magnitude, control, settings)) continue;
            if (d.waitForChange) {
                if (Same(value, d.waitValue)) continue;
                d.waitForChange = false;
            }
            // A binding at rest never wins, so bestControl stays empty when nothing is actuated.
            // Between equal magnitudes the earlier binding is kept.
            if (magnitude > bestMagnitude) {
                bestMagnitude = magnitude;
                bestValue = value;
                bestDimensions = dims;
                bestControl = control;
                bestInteraction = d.hasInteraction ? &d.interaction : nullptr;
            }
        }
        // A nonzero dimensions_ fixes the action's width; otherwise the winning binding decides.
        // If (0.6, 0.8) wins for a one-dimensional action, y is cleared and 0.6 remains, while the
        // magnitude given to Process is still the 1 measured before this cut and before the
        // action's processors.
        const int dims = action->dimensions_ ? action->dimensions_ : bestDimensions;
        if (dims < 3) bestValue.z = 0.0f;
        if (dims < 2) bestValue.y = 0.0f;
        for (const InputProcessor& p : action->processorList_) p.Apply(bestValue, settings);
        // At rest keep the interaction the press began with, so its release is seen.
        if (bestMagnitude == 0.0f && action->IsInProgress()) bestInteraction = action->activeInteraction_;
        action->Process(bestValue, bestMagnitude, bestControl, bestInteraction, time, settings);
    }
}

} // namespace engine

/*
 * Builds action maps, actions, bindings and control schemes from a JSON text, then answers lookups
 * on them and passes calls down to the maps. Loading runs once per asset, straight after
 * construction: in each map the actions are read before the bindings, because a binding refers to
 * its action by position in the map's list. A bad entry is logged, counted and passed over, so
 * loading goes on with the next one. Live assets sit in one process-wide list, which the
 * constructor and destructor maintain and the two static functions walk for the frame update and
 * for a departing device.
 */
#include "platform/input/InputActionAsset.h"

#include "platform/core/Log.h"
#include "platform/input/InputNameAndParameters.h"
#include "platform/input/InputSettings.h"
#include "platform/input/InputText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>

namespace engine {
namespace {

using Json = nlohmann::ordered_json;

// Never destroyed: an asset held by a static (the vehicle's class-wide action
// wrapper) may leave the list at exit, after function statics are gone.
std::vector<InputActionAsset*>& Registry() {
    // Created on first use, so an asset built during static initialization finds the list ready
    // whichever source file is initialized first.
    static auto* assets = new std::vector<InputActionAsset*>();
    return *assets;
}

// Reads an optional member; a member of the wrong type is reported and left at its default.
template <class T>
T Member(const Json& object, const char* key, T fallback, const std::string& where,
         const std::function<void(const std::string&)>& error) {
    // A missing member and an explicit null are treated alike: both give the fallback and no error
    // line.
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return fallback;
    // Only bool has a branch of its own; any other T is read as a string, so a number type would
    // need a new branch here.
    if constexpr (std::is_same_v<T, bool>) {
        if (it->is_boolean()) return it->template get<bool>();
        error(where + ": member \"" + key + "\" must be true or false");
    } else {
        if (it->is_string()) return it->template get<std::string>();
        error(where + ": member \"" + key + "\" must be a string");
    }
    return fallback;
}

// Returns null both for an absent member and for one of the wrong type, but reports only the
// second. The pointer refers into `object`, so it must not outlive the parsed document.
const Json* ArrayMember(const Json& object, const char* key, const std::string& where,
                        const std::function<void(const std::string&)>& error) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    if (!it->is_array()) {
        error(where + ": member \"" + key + "\" must be an array");
        return nullptr;
    }
    return &*it;
}

// Turns the control type into a component count: "Stick" gives 2, "Vector3" gives 3, any other
// non-empty text gives 1. An empty text gives 0, which leaves the count to the driving binding.
int DimensionsFor(std::string_view expectedControlType) {
    if (expectedControlType.empty()) return 0;
    for (const char* two : {"Vector2", "Stick", "Dpad"})
        if (inputtext::EqualsIgnoreCase(expectedControlType, two)) return 2;
    if (inputtext::EqualsIgnoreCase(expectedControlType, "Vector3")) return 3;
    return 1;
}

// Braces are optional on either side and case is ignored, so "{AB12}" matches "ab12". The stored
// id goes in as `a`: an item without an id then matches nothing, not even an empty search text.
bool SameId(std::string_view a, std::string_view b) {
    const auto strip = [](std::string_view s) {
        if (s.size() >= 2 && s.front() == '{' && s.back() == '}') s = s.substr(1, s.size() - 2);
        return s;
    };
    return !a.empty() && inputtext::EqualsIgnoreCase(strip(a), strip(b));
}

} // namespace

// The asset is listed while still empty, before its definition is loaded.
InputActionAsset::InputActionAsset() { Registry().push_back(this); }

// Leaves the list before the members are destroyed, so the list does not hold an asset whose maps
// are gone. The remaining assets keep their update order.
InputActionAsset::~InputActionAsset() {
    auto& r = Registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

// Uses `new` directly because the constructor is private and out of reach of std::make_unique.
std::unique_ptr<InputActionAsset> InputActionAsset::FromJson(std::string_view json, std::string_view sourceName) {
    std::unique_ptr<InputActionAsset> asset(new InputActionAsset());
    asset->Load(json, sourceName);
    return asset;
}

// Counting and logging happen together, which keeps loadErrorCount() equal to the number of lines
// written during loading. The lookups log directly instead, so a failed search does not change the
// count.
void InputActionAsset::Error(const std::string& text) {
    ++loadErrors_;
    Log::Error("input actions " + inputtext::Quote(sourceName_) + ": " + text);
}

// Expects a fresh asset: it appends to the lists and clears none of them, so a second call would
// add to the first result.
void InputActionAsset::Load(std::string_view text, std::string_view sourceName) {
    sourceName_ = std::string(sourceName);
    const auto error = [this](const std::string& t) { Error(t); };
    // The last argument turns exceptions off; malformed text comes back as a discarded value,
    // which the next test catches.
    const Json root = Json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        if (sourceName_.empty()) sourceName_ = "(unnamed)";
        Error(root.is_discarded() ? "the definition is not valid JSON; nothing loaded"
                                  : "the definition must be a JSON object; nothing loaded");
        return;
    }
    name_ = Member<std::string>(root, "name", "", "the definition", error);
    // The caller's name wins, then the definition's own name, then the placeholder. It is settled
    // here so that the error lines for maps and schemes below can name their source.
    if (sourceName_.empty()) sourceName_ = name_.empty() ? "(unnamed)" : name_;

    if (const Json* maps = ArrayMember(root, "maps", "the definition", error)) {
        for (std::size_t mi = 0; mi < maps->size(); ++mi) {
            const Json& m = (*maps)[mi];
            const std::string mapWhere = "map #" + std::to_string(mi);
            if (!m.is_object()) {
                Error(mapWhere + " is not an object; skipped");
                continue;
            }
            std::string mapName = Member<std::string>(m, "name", "", mapWhere, error);
            if (mapName.empty()) {
                Error(mapWhere + " has no name; skipped");
                continue;
            }
            // Only maps already finished are in the list, so the first definition wins. Names are
            // compared without case: "Player" and "player" count as the same map.
            if (FindActionMap(mapName)) {
                Error("map " + inputtext::Quote(mapName) + " is defined twice; the second is skipped");
                continue;
            }
            auto map = std::unique_ptr<InputActionMap>(
                new InputActionMap(this, mapName, Member<std::string>(m, "id", "", "map " + inputtext::Quote(mapName), error)));
            const std::string where = "map " + inputtext::Quote(mapName);

            if (const Json* actions = ArrayMember(m, "actions", where, error)) {
                for (std::size_t ai = 0; ai < actions->size(); ++ai) {
                    const Json& a = (*actions)[ai];
                    if (!a.is_object()) {
                        Error(where + ", action #" + std::to_string(ai) + " is not an object; skipped");
                        continue;
                    }
                    // Owned locally until it is moved into the map, so each `continue` below frees
                    // the half-built action.
                    auto action = std::unique_ptr<InputAction>(new InputAction());
                    // The map lives on the heap, so this pointer stays right when the owning
                    // unique_ptr is moved into maps_ at the end of the loop.
                    action->map_ = map.get();
                    action->name_ = Member<std::string>(a, "name", "", where, error);
                    if (action->name_.empty()) {
                        Error(where + ", action #" + std::to_string(ai) + " has no name; skipped");
                        continue;
                    }
                    if (map->FindAction(action->name_)) {
                        Error(where + ": action " + inputtext::Quote(action->name_) + " is defined twice; the second is skipped");
                        continue;
                    }
                    const std::string aw = where + ", action " + inputtext::Quote(action->name_);
                    action->id_ = Member<std::string>(a, "id", "", aw, error);
                    const std::string type = Member<std::string>(a, "type", "Value", aw, error);
                    // An unknown type assigns nothing and the member's initial Value stands. A
                    // missing type gets the same result through the "Value" fallback, without an
                    // error.
                    if (inputtext::EqualsIgnoreCase(type, "Value")) action->type_ = InputActionType::Value;
                    else if (inputtext::EqualsIgnoreCase(type, "Button")) action->type_ = InputActionType::Button;
                    else if (inputtext::EqualsIgnoreCase(type, "PassThrough")) action->type_ = InputActionType::PassThrough;
                    else Error(aw + ": unknown action type " + inputtext::Quote(type) + "; read as \"Value\"");
                    action->expectedControlType_ = Member<std::string>(a, "expectedControlType", "", aw, error);
                    action->dimensions_ = DimensionsFor(action->expectedControlType_);
                    action->initialStateCheck_ = Member<bool>(a, "initialStateCheck", false, aw, error);
                    action->processorsText_ = Member<std::string>(a, "processors", "", aw, error);
                    action->interactionsText_ = Member<std::string>(a, "interactions", "", aw, error);

                    std::vector<InputNameAndParameters> entries;
                    std::string why;
                    // Errors in processors or interactions do not cost the action itself, unlike a
                    // binding, which is dropped for them. An unreadable list is ignored whole; in
                    // a readable one only the failing entry goes, so with the second of three bad,
                    // the first and third still run in that order.
                    if (!InputNameAndParameters::ParseList(action->processorsText_, entries, why)) {
                        Error(aw + ": processors " + inputtext::Quote(action->processorsText_) + ": " + why + "; ignored");
                    } else {
                        for (const auto& entry : entries) {
                            InputProcessor p;
                            if (InputProcessor::Create(entry, p, why)) action->processorList_.push_back(p);
                            else Error(aw + ": " + why + "; that processor is ignored");
                        }
                    }
                    if (!InputNameAndParameters::ParseList(action->interactionsText_, entries, why)) {
                        Error(aw + ": interactions " + inputtext::Quote(action->interactionsText_) + ": " + why + "; ignored");
                    } else {
                        // The first interaction that can be created takes the single slot, and a
                        // failing one does not use it up. If the first of three entries fails, the
                        // second is kept and the third is reported as ignored.
                        for (std::size_t k = 0; k < entries.size(); ++k) {
                            InputInteraction interaction;
                            if (!InputInteraction::Create(entries[k], interaction, why)) {
                                Error(aw + ": " + why + "; that interaction is ignored");
                            } else if (action->hasInteraction_) {
                                Error(aw + ": only one interaction per action runs; " + inputtext::Quote(entries[k].name) +
                                      " is ignored");
                            } else {
                                action->interaction_ = interaction;
                                action->hasInteraction_ = true;
                            }
                        }
                    }
                    // The raw pointer is taken before the move, which would leave `action` null.
                    // Both lists grow together, so a position in one is valid in the other;
                    // bindings store that position.
                    map->actionList_.push_back(action.get());
                    map->actions_.push_back(std::move(action));
                }
            }

            // Every array element, broken ones included, adds exactly one entry to bindings_ and
            // one to data_. The two therefore stay parallel, and a binding's index in the map
            // equals its position in the JSON array.
            if (const Json* bindings = ArrayMember(m, "bindings", where, error)) {
                int composite = -1; // the composite that parts attach to
                for (std::size_t bi = 0; bi < bindings->size(); ++bi) {
                    const Json& b = (*bindings)[bi];
                    InputBinding binding;
                    InputActionMap::BindingData data;
                    const std::string bwBase = where + ", binding #" + std::to_string(bi);
                    if (b.is_object()) {
                        binding.name = Member<std::string>(b, "name", "", bwBase, error);
                        binding.id = Member<std::string>(b, "id", "", bwBase, error);
                        binding.path = Member<std::string>(b, "path", "", bwBase, error);
                        binding.interactions = Member<std::string>(b, "interactions", "", bwBase, error);
                        binding.processors = Member<std::string>(b, "processors", "", bwBase, error);
                        binding.groups = Member<std::string>(b, "groups", "", bwBase, error);
                        binding.action = Member<std::string>(b, "action", "", bwBase, error);
                        binding.isComposite = Member<bool>(b, "isComposite", false, bwBase, error);
                        binding.isPartOfComposite = Member<bool>(b, "isPartOfComposite", false, bwBase, error);
                    }
                    // The slot this binding will take once `keep` runs. Parents and actions record
                    // it before then, so nothing else may be appended to bindings_ in between.
                    const int index = static_cast<int>(map->bindings_.size());
                    std::string bw = bwBase;
                    if (!binding.name.empty()) bw += " " + inputtext::Quote(binding.name);
                    if (!binding.action.empty()) bw += " of action " + inputtext::Quote(binding.action);
                    // Call it once, as the last step for this binding, since `data` is moved from.
                    // It stores whatever state has been reached; an entry kept before `valid` is
                    // set further down holds its place without being marked usable.
                    const auto keep = [&] {
                        map->bindings_.push_back(binding);
                        map->data_.push_back(std::move(data));
                    };
                    // Reported only here because `keep` must exist first: the blank entry still
                    // has to be stored.
                    if (!b.is_object()) {
                        Error(bwBase + " is not an object; skipped");
                        keep();
                        continue;
                    }
                    if (binding.isPartOfComposite) {
                        if (composite < 0) {
                            Error(bw + ": a composite part without a composite before it; skipped");
                            keep();
                            continue;
                        }
                        // This reference points into data_, which `keep` may reallocate, so it
                        // must not be used after `keep` has run.
                        InputActionMap::BindingData& parent = map->data_[static_cast<std::size_t>(composite)];
                        data.parent = composite;
                        // A part takes its composite's action; its own "action" member appears
                        // only in the stored binding and in error text. Copying it before the
                        // checks below lets FindBinding name the action even for a skipped part.
                        data.action = parent.action;
                        if (!parent.valid) { // its composite was reported already
                            keep();
                            continue;
                        }
                        data.part = parent.composite.PartIndex(binding.name);
                        if (data.part < 0) {
                            Error(bw + ": composite " + inputtext::Quote(parent.composite.Name()) + " has no part " +
                                  inputtext::Quote(binding.name) + "; skipped");
                            keep();
                            continue;
                        }
                    } else {
                        // Any binding that is not a part opens a new group or closes the current
                        // one. With a composite at 3, parts at 4 and 5 attach to 3; a plain
                        // binding at 6 resets this to -1, so a part at 7 has no composite. It is
                        // set before the checks that can fail, so the parts of a broken composite
                        // still find their parent and are dropped without an error line each.
                        composite = binding.isComposite ? index : -1;
                        if (!binding.action.empty()) {
                            const InputAction* target = map->FindAction(binding.action);
                            if (!target) {
                                Error(bw + ": no action " + inputtext::Quote(binding.action) + " in this map; skipped");
                                keep();
                                continue;
                            }
                            // The search cannot fail, since `target` came from this same map. The
                            // position is stored rather than the pointer and is used later to
                            // index actionList_ and actions().
                            data.action = static_cast<int>(
                                std::find(map->actionList_.begin(), map->actionList_.end(), target) - map->actionList_.begin());
                        }
                    }

                    std::string why;
                    if (binding.isComposite) {
                        // For a composite the path text holds a name with parameters, not a
                        // control path, so it goes through the other parser.
                        InputNameAndParameters entry;
                        if (!InputNameAndParameters::Parse(binding.path, entry, why) ||
                            !InputBindingComposite::Create(entry, data.composite, why)) {
                            Error(bw + ": " + why + " (path " + inputtext::Quote(binding.path) + "); skipped");
                            keep();
                            continue;
                        }
                        data.isComposite = true;
                    } else if (inputtext::Trim(binding.path).empty()) {
                        // A blank path is not an error: the binding goes on to become valid, only
                        // marked as having no control.
                        data.unbound = true;
                    } else if (!InputControlPath::ParseKnown(binding.path, data.path, why)) {
                        Error(bw + ": unknown path " + inputtext::Quote(binding.path) + " (" + why + "); skipped");
                        keep();
                        continue;
                    }

                    std::vector<InputNameAndParameters> entries;
                    // The first failure clears this and ends both loops, so a binding with several
                    // bad processors or interactions gets one error line for them.
                    bool ok = true;
                    if (!InputNameAndParameters::ParseList(binding.processors, entries, why)) {
                        Error(bw + ": processors " + inputtext::Quote(binding.processors) + ": " + why + "; skipped");
                        ok = false;
                    }
                    for (std::size_t k = 0; ok && k < entries.size(); ++k) {
                        InputProcessor p;
                        if (InputProcessor::Create(entries[k], p, why)) {
                            data.processors.push_back(p);
                        } else {
                            Error(bw + ": " + why + "; skipped");
                            ok = false;
                        }
                    }
                    if (ok && !InputNameAndParameters::ParseList(binding.interactions, entries, why)) {
                        Error(bw + ": interactions " + inputtext::Quote(binding.interactions) + ": " + why + "; skipped");
                        ok = false;
                    }
                    for (std::size_t k = 0; ok && k < entries.size(); ++k) {
                        InputInteraction interaction;
                        if (!InputInteraction::Create(entries[k], interaction, why)) {
                            Error(bw + ": " + why + "; skipped");
                            // A failing interaction drops the whole binding, even when an earlier
                            // one was already accepted. A surplus one is merely ignored and the
                            // binding stays.
                            ok = false;
                        } else if (data.hasInteraction) {
                            Error(bw + ": only one interaction per binding runs; " + inputtext::Quote(entries[k].name) +
                                  " is ignored");
                        } else {
                            data.interaction = interaction;
                            data.hasInteraction = true;
                        }
                    }
                    if (!ok) {
                        // Processors created before the failure are discarded, so the kept entry
                        // carries no partial chain.
                        data.processors.clear();
                        keep();
                        continue;
                    }
                    data.valid = true;
                    // Only bindings that passed every check are linked. A part goes to its
                    // composite and not to the action, which is why bindingIndices() lists
                    // composites without their parts.
                    if (data.parent >= 0) {
                        auto& parent = map->data_[static_cast<std::size_t>(data.parent)];
                        parent.parts.push_back(index);
                        // Part 0 sets this flag only when it has a real path; an unbound one
                        // leaves it untouched.
                        if (data.part == 0 && !data.unbound) parent.negativeBound = true;
                    } else if (data.action >= 0) {
                        map->actionList_[static_cast<std::size_t>(data.action)]->bindingIndices_.push_back(index);
                    }
                    keep();
                }
            }
            // Appended map by map, in the order of mapList_; FindBinding counts its index on that
            // order. The bindings are copies, so a later change to a map's own list would not show
            // up in bindings().
            for (InputAction* a : map->actionList_) allActions_.push_back(a);
            for (const InputBinding& b : map->bindings_) allBindings_.push_back(b);
            mapList_.push_back(map.get());
            maps_.push_back(std::move(map));
        }
    }

    if (const Json* schemes = ArrayMember(root, "controlSchemes", "the definition", error)) {
        for (std::size_t si = 0; si < schemes->size(); ++si) {
            const Json& s = (*schemes)[si];
            const std::string sw = "control scheme #" + std::to_string(si);
            if (!s.is_object()) {
                Error(sw + " is not an object; skipped");
                continue;
            }
            InputControlScheme scheme;
            scheme.name = Member<std::string>(s, "name", "", sw, error);
            if (scheme.name.empty()) {
                Error(sw + " has no name; skipped");
                continue;
            }
            // The scheme's name stands in only when the member is absent, null or of the wrong
            // type; an explicit empty string is kept as it is.
            scheme.bindingGroup = Member<std::string>(s, "bindingGroup", scheme.name, sw, error);
            const std::string where = "control scheme " + inputtext::Quote(scheme.name);
            if (const Json* devices = ArrayMember(s, "devices", where, error)) {
                for (const Json& d : *devices) {
                    if (!d.is_object()) {
                        Error(where + ": a device entry is not an object; skipped");
                        continue;
                    }
                    InputControlScheme::DeviceRequirement r;
                    r.controlPath = Member<std::string>(d, "devicePath", "", where, error);
                    r.isOptional = Member<bool>(d, "isOptional", false, where, error);
                    r.isOR = Member<bool>(d, "isOR", false, where, error);
                    InputControlPath parsed;
                    std::string why;
                    // The parsed result is thrown away: parsing serves only as a check, and the
                    // requirement keeps the text. A bad path removes this one device entry, and
                    // the scheme itself stays.
                    if (!InputControlPath::ParseKnown(r.controlPath, parsed, why)) {
                        Error(where + ": unknown device path " + inputtext::Quote(r.controlPath) + " (" + why + "); skipped");
                        continue;
                    }
                    scheme.deviceRequirements.push_back(std::move(r));
                }
            }
            controlSchemes_.push_back(std::move(scheme));
        }
    }
}

// All names are tried before any id, so a map whose name equals another map's id is the one found.
// Despite its name, `throwIfNotFound` only adds an error line; the result is still null.
InputActionMap* InputActionAsset::FindActionMap(std::string_view nameOrId, bool throwIfNotFound) const {
    for (InputActionMap* m : mapList_)
        if (inputtext::EqualsIgnoreCase(m->name(), nameOrId)) return m;
    for (InputActionMap* m : mapList_)
        if (SameId(m->id(), nameOrId)) return m;
    if (throwIfNotFound) Log::Error("input actions " + inputtext::Quote(sourceName_) + ": no map " + inputtext::Quote(nameOrId));
    return nullptr;
}

InputAction* InputActionAsset::FindAction(std::string_view nameOrId, bool throwIfNotFound) const {
    InputAction* found = nullptr;
    // Splits at the first slash: "Player/Jump" looks for "Jump" in the map "Player". An unknown
    // map is not reported separately, so a failed search logs at most one line.
    const std::size_t slash = nameOrId.find('/');
    if (slash != std::string_view::npos) {
        if (InputActionMap* m = FindActionMap(nameOrId.substr(0, slash))) found = m->FindAction(nameOrId.substr(slash + 1));
    } else {
        // Names in all maps go first, in map order, and ids are compared only when no map knows
        // the name.
        for (InputActionMap* m : mapList_)
            if ((found = m->FindAction(nameOrId))) break;
        if (!found)
            for (InputAction* a : allActions_)
                if (SameId(a->id(), nameOrId)) {
                    found = a;
                    break;
                }
    }
    if (!found && throwIfNotFound)
        Log::Error("input actions " + inputtext::Quote(sourceName_) + ": no action " + inputtext::Quote(nameOrId));
    return found;
}

// Skipped bindings are examined too, since `valid` is not tested. An index can come back with a
// null action when the match belongs to none, so callers must check both.
int InputActionAsset::FindBinding(const InputBinding& mask, InputAction*& action) const {
    action = nullptr;
    int offset = 0;
    for (InputActionMap* m : mapList_) {
        for (std::size_t i = 0; i < m->bindings().size(); ++i) {
            if (!m->bindings()[i].Matches(mask)) continue;
            const int a = m->data_[i].action;
            if (a >= 0) action = m->actions()[static_cast<std::size_t>(a)];
            // The offset is the number of bindings in the maps before this one: with 4 in the
            // first map, entry 2 of the second gives 4 + 2 = 6 in bindings().
            return offset + static_cast<int>(i);
        }
        offset += static_cast<int>(m->bindings().size());
    }
    return -1;
}

// Repeated scheme names are not rejected while loading, so the first one with this name is
// returned.
int InputActionAsset::FindControlSchemeIndex(std::string_view name) const {
    for (std::size_t i = 0; i < controlSchemes_.size(); ++i)
        if (inputtext::EqualsIgnoreCase(controlSchemes_[i].name, name)) return static_cast<int>(i);
    return -1;
}

// Compares addresses without reading through the pointer; null gives false.
bool InputActionAsset::Contains(const InputAction* action) const {
    return action && std::find(allActions_.begin(), allActions_.end(), action) != allActions_.end();
}

void InputActionAsset::Enable() {
    for (InputActionMap* m : mapList_) m->Enable();
}

void InputActionAsset::Disable() {
    for (InputActionMap* m : mapList_) m->Disable();
}

// One enabled map is enough; an asset without maps reports false.
bool InputActionAsset::enabled() const {
    return std::any_of(mapList_.begin(), mapList_.end(), [](const InputActionMap* m) { return m->enabled(); });
}

// The mask is stored before the maps are invalidated, so a map that looks at it from then on sees
// the new one. An empty optional removes the mask.
void InputActionAsset::SetBindingMask(std::optional<InputBinding> mask) {
    bindingMask_ = std::move(mask);
    for (InputActionMap* m : mapList_) m->Invalidate();
}

// An empty optional and an empty vector remain two different states in devices().
void InputActionAsset::SetDevices(std::optional<std::vector<int>> deviceIds) {
    devices_ = std::move(deviceIds);
    for (InputActionMap* m : mapList_) m->Invalidate();
}

void InputActionAsset::UpdateAll(double time, const InputSettings& settings) {
    auto& r = Registry();
    // Goes by index and reads the size again each round because a notification raised in Update
    // may create an asset. That grows the list and would break iterators; the new asset is then
    // updated in this same pass.
    for (std::size_t i = 0; i < r.size(); ++i)
        for (InputActionMap* m : r[i]->mapList_) m->Update(time, settings);
}

} // namespace engine

namespace engine {

// Visits the actions of all live assets, enabled or not. The device is handed on as a plain
// address, to be compared rather than used.
void InputActionAsset::ForgetDeviceEverywhere(const InputDevice* device) {
    for (InputActionAsset* asset : Registry())
        for (InputAction* a : asset->allActions_) a->ForgetDevice(device);
}

} // namespace engine

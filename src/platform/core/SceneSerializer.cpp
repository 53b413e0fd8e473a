/*
 * Turns JSON object trees into live scene objects and back. Building keeps a fixed order:
 * BuildObject creates the tree switched off, BuildReader fills the components and queues
 * references and events in a BuildContext, Resolve turns queued paths into pointers and binds the
 * events, and after that the roots are switched on. BuildTree, BuildScene and Copy share this
 * order but differ in how paths start and in whether references may leave the tree. WriteObject
 * and TreeWriter produce the same format, so a copy is a write followed by a build. Bad entries
 * are logged and skipped while the rest goes on.
 */
#include "platform/core/SceneSerializer.h"

#include "platform/core/Assets.h"
#include "platform/core/JsonReader.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/Reference.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/SerializedEvent.h"
#include "platform/core/Template.h"

#include <utility>

namespace engine {
namespace {

using Json = nlohmann::ordered_json;

// A reference by path that waits for Resolve, since its target may be built after its owner. field
// points into a live component, so that memory must not move or be freed before then. An empty
// type lets the field pick what fits; otherwise typeIndex counts among components of that type
// name. owner is only text for the error line.
struct PendingRef {
    ReferenceField* field;
    std::string path;
    std::string type;
    int typeIndex;
    std::string owner;
};

struct Placement {
    bool set = false;
    Vector3 position;
    Quaternion rotation;
};

// Everything one build needs until its references are resolved.
struct BuildContext {
    BuildContext(Scene& s, std::string src) : scene(s), source(std::move(src)) {}
    Scene& scene;
    std::string source;
    bool virtualRoot = false;              // scene files: the roots are the first path segment
    // Filled after BuildObject has returned a root, so paths can be resolved only once the trees
    // are complete.
    std::vector<SceneObject*> fileRoots;
    std::vector<PendingRef> refs;
    std::vector<std::pair<EventField*, std::string>> events;
    const std::vector<Ref<Object>>* externals = nullptr; // copies: references leaving the tree
    bool reportBinding = true; // copies stay quiet: the original reported its receivers
    int depth = 0;
};

void LogErrors(const BuildContext& ctx, const std::string& owner, const std::vector<std::string>& errors) {
    for (const std::string& e : errors) Log::Error(ctx.source + ": " + owner + ": " + e);
}

// Reads fields like JsonReader and collects references and events for later.
class BuildReader : public JsonReader {
public:
    BuildReader(const Json& node, BuildContext& ctx, std::string owner)
        : JsonReader(node), ctx_(ctx), owner_(std::move(owner)) {}

    // A missing key leaves the field as the component set it up.
    void Reference(const char* name, ReferenceField& ref) override {
        if (const Json* n = Next(name)) ParseReference(*n, ref);
    }

    // A missing key keeps the present receivers, null empties the list, and an array replaces it.
    // The list is requested for change only when the key exists, because that request drops the
    // event's direct call.
    void Event(const char* name, EventField& event) override {
        const Json* n = Next(name);
        if (!n) return;
        auto& receivers = event.receivers();
        receivers.clear();
        if (n->is_null()) return;
        if (!n->is_array()) {
            AddError("expected an array of receivers");
            return;
        }
        // Sized once: the pending references point into this vector.
        receivers.resize(n->size());
        for (std::size_t i = 0; i < n->size(); ++i) {
            const Json& r = (*n)[i];
            auto& out = receivers[i];
            // A bad receiver keeps its slot with default values, so the positions of the others
            // still match the file.
            if (!r.is_object()) {
                AddError("receiver " + std::to_string(i) + " is not an object");
                continue;
            }
            if (auto it = r.find("target"); it != r.end()) ParseReference(*it, out.target);
            if (auto it = r.find("call"); it != r.end() && it->is_string()) out.call = it->get<std::string>();
            // Only the first key of "arg" counts, and it names the type: {"int": 3} gives an Int
            // constant. A whole number is accepted under "float", but 3.0 under "int" is refused
            // because JSON parsing stores it as a floating-point value.
            if (auto it = r.find("arg"); it != r.end() && it->is_object() && !it->empty()) {
                const auto first = it->begin();
                const std::string kind = first.key();
                const Json& value = first.value();
                EventConstant& c = out.constant;
                if (kind == "bool" && value.is_boolean()) {
                    c.kind = EventConstant::Kind::Bool;
                    c.b = value.get<bool>();
                } else if (kind == "int" && value.is_number_integer()) {
                    c.kind = EventConstant::Kind::Int;
                    c.i = value.get<int>();
                } else if (kind == "float" && value.is_number() && JsonReader::NumberToFloat(value, c.f)) {
                    // The condition has already stored the value in c.f, so only the kind is left
                    // to set. A number that NumberToFloat refuses ends in the error branch.
                    c.kind = EventConstant::Kind::Float;
                } else if (kind == "string" && value.is_string()) {
                    c.kind = EventConstant::Kind::String;
                    c.s = value.get<std::string>();
                } else {
                    AddError("receiver " + std::to_string(i) + " has an unusable argument");
                }
            }
        }
        // Binding waits for Resolve, because the targets of these receivers may still be queued
        // paths.
        ctx_.events.emplace_back(&event, owner_);
    }

private:
    // Accepts three forms, tried in this order: "asset" is loaded and assigned at once, "path" is
    // queued until the tree exists, and "external" is an index into the table that Copy supplies.
    // Assign returns false when the object does not fit the field's type, which is reported here
    // for assets and in Resolve for paths.
    void ParseReference(const Json& n, ReferenceField& ref) {
        if (n.is_null()) {
            ref.Clear();
            return;
        }
        if (!n.is_object()) {
            AddError("expected a reference ({\"path\": ...} or {\"asset\": ...})");
            return;
        }
        if (auto it = n.find("asset"); it != n.end() && it->is_string()) {
            const std::string name = it->get<std::string>();
            Asset* a = Assets::Load(name);
            if (!a) {
                AddError("asset \"" + name + "\" could not be loaded");
            } else if (!ref.Assign(a)) {
                AddError(std::string("asset \"") + name + "\" is a " + a->TypeName() + ", which does not fit");
            }
            return;
        }
        if (auto it = n.find("path"); it != n.end() && it->is_string()) {
            // The field's path is turned into text now, as the reader will have moved on by the
            // time Resolve reports a failure.
            PendingRef p{&ref, it->get<std::string>(), "", 0, owner_ + " field " + CurrentPath()};
            if (auto t = n.find("type"); t != n.end() && t->is_string()) p.type = t->get<std::string>();
            if (auto k = n.find("index"); k != n.end() && k->is_number_integer()) p.typeIndex = k->get<int>();
            ctx_.refs.push_back(std::move(p));
            return;
        }
        if (auto it = n.find("external"); it != n.end() && it->is_number_integer() && ctx_.externals) {
            const int i = it->get<int>();
            // An index outside the table leaves the field unchanged without an error line.
            if (i >= 0 && i < static_cast<int>(ctx_.externals->size())) ref.Assign((*ctx_.externals)[i].Get());
            return;
        }
        AddError("unusable reference");
    }

    BuildContext& ctx_;
    std::string owner_;
};

// Writes fields like JsonWriter, with references as paths inside `root` and,
// for copies, as entries of an external table otherwise.
class TreeWriter : public JsonWriter {
public:
    TreeWriter(Json& target, SceneObject& root, std::vector<Ref<Object>>* externals)
        : JsonWriter(target), root_(root), externals_(externals) {}

    void Reference(const char* name, ReferenceField& ref) override { Slot(name) = RefJson(ref.GetObject()); }

    void Event(const char* name, EventField& event) override {
        Json arr = Json::array();
        // Read only: taking the receivers to change them would drop the event's direct call.
        for (const auto& r : std::as_const(event).receivers()) {
            Json e = Json::object();
            e["target"] = RefJson(r.target.GetObject());
            e["call"] = r.call;
            switch (r.constant.kind) {
            case EventConstant::Kind::Bool: e["arg"] = Json{{"bool", r.constant.b}}; break;
            case EventConstant::Kind::Int: e["arg"] = Json{{"int", r.constant.i}}; break;
            case EventConstant::Kind::Float: e["arg"] = Json{{"float", JsonWriter::Number(r.constant.f)}}; break;
            case EventConstant::Kind::String: e["arg"] = Json{{"string", r.constant.s}}; break;
            // No "arg" key is written, and the reader leaves the constant at its default when the
            // key is missing.
            case EventConstant::Kind::None: break;
            }
            arr.push_back(std::move(e));
        }
        Slot(name) = std::move(arr);
    }

private:
    // Tries the forms from most to least portable: an asset by name, then a path for anything
    // inside root, then an entry in the external table. Without a table, a reference that leaves
    // the tree is written as null and so is lost.
    Json RefJson(Object* o) {
        if (!o) return nullptr;
        if (const std::string& asset = Assets::NameOf(o); !asset.empty()) return Json{{"asset", asset}};
        auto* so = dynamic_cast<SceneObject*>(o);
        auto* c = dynamic_cast<Component*>(o);
        SceneObject* holder = so ? so : (c ? &c->sceneObject() : nullptr);
        if (holder && holder->transform().IsChildOf(root_.transform())) {
            Json j{{"path", IndexPath(*holder)}};
            if (c) {
                j["type"] = c->TypeName();
                // Counts earlier components with the same type name, the way Resolve counts with
                // seen: for the third of its kind the index is 2. Index 0 is left out because the
                // reader assumes it.
                int index = 0;
                for (const auto& other : holder->components()) {
                    if (other.get() == c) break;
                    // One side is made a std::string so that the text is compared; two plain char
                    // pointers would compare addresses.
                    if (std::string(other->TypeName()) == c->TypeName()) ++index;
                }
                if (index) j["index"] = index;
            }
            return j;
        }
        if (!externals_) return nullptr;
        externals_->push_back(Ref<Object>(o));
        // The entry was just added, so its index is the size minus one: the first external gets 0.
        // An object referenced twice gets two entries.
        return Json{{"external", static_cast<int>(externals_->size()) - 1}};
    }

    // Climbs from the object to root and puts each sibling index in front: for child 0 of the
    // root's child 2 it holds "#0", then "#2/#0". The root itself gives an empty path, which
    // ResolvePath maps back to the root. Indices rather than names keep siblings of the same name
    // apart.
    std::string IndexPath(SceneObject& o) const {
        std::string path;
        for (Transform* t = &o.transform(); t && t != &root_.transform(); t = t->parent())
            path = "#" + std::to_string(t->GetSiblingIndex()) + (path.empty() ? "" : "/" + path);
        return path;
    }

    SceneObject& root_;
    std::vector<Ref<Object>>* externals_;
};

// Starts from the object's current pose, so a key that is missing keeps its value; for a placed
// template that is the pose the template gave it. "euler" wins over "rotation" when both are
// present.
void ReadTransform(const Json& node, SceneObject& o, BuildContext& ctx) {
    JsonReader r(node);
    Vector3 position = o.transform().localPosition();
    Quaternion rotation = o.transform().localRotation();
    Vector3 euler;
    Vector3 scale = o.transform().localScale();
    Visit(r, "position", position);
    if (node.contains("euler")) {
        Visit(r, "euler", euler);
        rotation = Quaternion::Euler(euler);
    } else {
        Visit(r, "rotation", rotation);
    }
    Visit(r, "scale", scale);
    LogErrors(ctx, o.name() + " transform", r.Errors());
    // One non-finite number rejects the whole transform, so a pose is never half applied.
    if (!position.IsFinite() || !rotation.IsFinite() || !scale.IsFinite()) {
        Log::Error(ctx.source + ": " + o.name() + ": transform holds a non-finite number; using the default pose");
        return;
    }
    o.transform().SetLocalPositionAndRotation(position, rotation);
    o.transform().SetLocalScale(scale);
}

// Runs twice for a placed template, first with the template's own entry and then with the placing
// entry, whose keys override. authoredActive goes in as the default and comes out as the flag from
// the file.
void ReadObjectHeader(const Json& entry, SceneObject& o, BuildContext& ctx, bool isBuildRoot, bool& authoredActive) {
    if (auto it = entry.find("name"); it != entry.end() && it->is_string()) o.SetName(it->get<std::string>());
    if (auto it = entry.find("active"); it != entry.end() && it->is_boolean()) authoredActive = it->get<bool>();
    // A build root must stay off until Resolve is done, so its flag is only handed back to the
    // caller. Other objects can take theirs now, because the root above them is off and no step
    // runs.
    if (!isBuildRoot) o.SetActive(authoredActive);
    if (auto it = entry.find("layer"); it != entry.end()) {
        if (it->is_string()) {
            int layer = Layers::NameToLayer(it->get<std::string>());
            // A layer name not known yet is defined on the spot; a negative result here means that
            // none could be assigned. Numbers go straight to SetLayer, which refuses anything
            // outside 0..31.
            if (layer < 0) layer = Layers::Define(it->get<std::string>());
            if (layer >= 0) o.SetLayer(layer);
            else Log::Error(ctx.source + ": " + o.name() + ": no free layer for \"" + it->get<std::string>() + "\"");
        } else if (it->is_number_integer()) {
            o.SetLayer(it->get<int>());
        }
    }
    if (auto it = entry.find("tag"); it != entry.end() && it->is_string()) o.SetTag(it->get<std::string>());
    if (auto it = entry.find("transform"); it != entry.end() && it->is_object()) ReadTransform(*it, o, ctx);
}

// Walks a path such as "#2/Lamp" from the root, where "#2" picks the child at index 2 and other
// text picks the first child of that name. Returns null as soon as a segment has no match.
SceneObject* ResolvePath(const BuildContext& ctx, const std::string& path) {
    std::size_t start = 0;
    SceneObject* current = nullptr;
    auto segment = [&](std::size_t from, std::size_t& next) {
        const std::size_t slash = path.find('/', from);
        // Without a further slash, next lands one past path.size() and ends the loop below. For
        // "#2/#0" the first call returns "#2" with next 3, the second returns "#0" with next 6,
        // which exceeds the length 5.
        next = slash == std::string::npos ? path.size() + 1 : slash + 1;
        return path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
    };
    if (!ctx.virtualRoot) {
        if (ctx.fileRoots.empty()) return nullptr;
        current = ctx.fileRoots.front();
        if (path.empty() || path == ".") return current;
    } else {
        std::size_t next = 0;
        const std::string first = segment(0, next);
        // In a scene file the first segment chooses among the roots, by index or by name, and the
        // first match in file order wins.
        for (std::size_t i = 0; i < ctx.fileRoots.size(); ++i)
            if ((first.size() > 1 && first[0] == '#' && std::to_string(i) == first.substr(1)) ||
                ctx.fileRoots[i]->name() == first) {
                current = ctx.fileRoots[i];
                break;
            }
        if (!current) return nullptr;
        start = next;
    }
    while (start <= path.size() && current) {
        std::size_t next = 0;
        const std::string part = segment(start, next);
        // Reached with a trailing slash, which is ignored: "#2/" means the same as "#2".
        if (part.empty()) break;
        SceneObject* found = nullptr;
        const auto& kids = current->transform().children();
        if (part[0] == '#') {
            const int index = std::atoi(part.c_str() + 1);
            if (index >= 0 && index < static_cast<int>(kids.size())) found = &kids[static_cast<std::size_t>(index)]->sceneObject();
        } else {
            for (Transform* k : kids)
                if (k->sceneObject().name() == part) {
                    found = &k->sceneObject();
                    break;
                }
        }
        current = found;
        start = next;
    }
    return current;
}

// Must run after the whole tree is built and before any root is switched on, so that creation
// steps already see their references.
void Resolve(BuildContext& ctx) {
    for (const PendingRef& p : ctx.refs) {
        SceneObject* o = ResolvePath(ctx, p.path);
        bool ok = false;
        if (o) {
            if (p.type.empty()) {
                ok = p.field->Assign(o);
                // Without a type, the object itself is offered first and then its components in
                // order, until the field accepts one.
                for (std::size_t i = 0; !ok && i < o->components().size(); ++i) ok = p.field->Assign(o->components()[i].get());
            } else {
                int seen = 0;
                for (const auto& c : o->components())
                    if (c->TypeName() == p.type && seen++ == p.typeIndex) {
                        ok = p.field->Assign(c.get());
                        break;
                    }
            }
        }
        if (!ok)
            Log::Error(ctx.source + ": " + p.owner + ": reference to \"" + p.path + "\"" +
                       (p.type.empty() ? std::string() : " (" + p.type + ")") + " does not resolve");
    }
    ctx.refs.clear();
    // Events come after the loop above, since binding needs the receivers' targets in place.
    for (auto& [event, owner] : ctx.events) event->Bind(ctx.source + ": " + owner, ctx.reportBinding);
    ctx.events.clear();
}

SceneObject* BuildObject(BuildContext& ctx, const Json& entry, Transform* parent, bool isBuildRoot, bool& authoredActive);

// A template placed inside another file: built with its own root for paths.
SceneObject* BuildTemplateInstance(BuildContext& ctx, const Json& entry, Transform* parent, bool isBuildRoot,
                                   bool& authoredActive) {
    const std::string name = entry["template"].get<std::string>();
    Template* t = Assets::Load<Template>(name);
    if (!t) {
        Log::Error(ctx.source + ": template \"" + name + "\" could not be loaded; the object is skipped");
        return nullptr;
    }
    // A context of its own makes paths in the template start at the template's root, wherever it
    // is placed.
    BuildContext inner{ctx.scene, "template " + name};
    bool innerActive = true;
    // Passed as a build root even when nested, so the instance stays off while its references are
    // resolved.
    SceneObject* o = BuildObject(inner, t->tree(), parent, true, innerActive);
    if (!o) return nullptr;
    inner.fileRoots.push_back(o);
    Resolve(inner);
    // The template's own flag becomes the default: a template stored inactive stays off unless the
    // placing entry says "active": true.
    authoredActive = innerActive;
    // Only the header keys of the placing entry apply; its "components" and "children" are not
    // read.
    ReadObjectHeader(entry, *o, ctx, isBuildRoot, authoredActive);
    return o;
}

SceneObject* BuildObject(BuildContext& ctx, const Json& entry, Transform* parent, bool isBuildRoot, bool& authoredActive) {
    if (!entry.is_object()) {
        Log::Error(ctx.source + ": an object entry is not a JSON object; skipped");
        return nullptr;
    }
    // The root counts as level 1, so level 64 is still built and level 65 is refused. Each return
    // path lowers depth again, which keeps siblings from adding up.
    if (++ctx.depth > 64) {
        --ctx.depth;
        Log::Error(ctx.source + ": objects nested deeper than 64 levels; the rest is skipped");
        return nullptr;
    }
    if (auto it = entry.find("template"); it != entry.end() && it->is_string()) {
        SceneObject* o = BuildTemplateInstance(ctx, entry, parent, isBuildRoot, authoredActive);
        --ctx.depth;
        return o;
    }
    SceneObject* o = ctx.scene.CreateObject("SceneObject");
    // Built switched off: no life step runs before the whole tree and its
    // references exist.
    if (isBuildRoot) o->SetActive(false);
    // Attached before the header and components are read, so a nested object is already inactive
    // through its ancestors and adding components runs no creation step.
    if (parent) o->transform().SetParent(parent, false);
    ReadObjectHeader(entry, *o, ctx, isBuildRoot, authoredActive);

    if (auto it = entry.find("components"); it != entry.end()) {
        if (!it->is_array()) {
            Log::Error(ctx.source + ": " + o->name() + ": \"components\" is not an array");
        } else {
            for (const Json& ce : *it) {
                const auto type = ce.is_object() ? ce.find("type") : ce.end();
                if (!ce.is_object() || type == ce.end() || !type->is_string()) {
                    Log::Error(ctx.source + ": " + o->name() + ": a component entry has no \"type\"; skipped");
                    continue;
                }
                const ComponentType* ct = ComponentTypes::Find(type->get<std::string>());
                if (!ct || !ct->create) {
                    Log::Error(ctx.source + ": " + o->name() + ": unknown component type \"" +
                               type->get<std::string>() + "\"; skipped");
                    continue;
                }
                // For a type that does not allow several instances this returns the existing
                // component, so a second entry of that type is read over the first.
                Component* c = o->AddComponent(*ct);
                if (!c) continue;
                if (auto en = ce.find("enabled"); en != ce.end() && en->is_boolean()) c->SetEnabled(en->get<bool>());
                BuildReader reader(ce, ctx, c->ToString());
                c->Describe(reader);
                LogErrors(ctx, c->ToString(), reader.Errors());
            }
        }
    }
    if (auto it = entry.find("children"); it != entry.end()) {
        if (!it->is_array()) {
            Log::Error(ctx.source + ": " + o->name() + ": \"children\" is not an array");
        } else {
            for (const Json& child : *it) {
                // Only a placeholder for the parameter: a nested object applies its own flag in
                // ReadObjectHeader. The result is ignored too, since a failed child has already
                // been logged.
                bool childActive = true;
                BuildObject(ctx, child, &o->transform(), false, childActive);
            }
        }
    }
    --ctx.depth;
    return o;
}

// Writes the layout that BuildObject reads. root stays the same through the recursion, because
// paths are measured from the top of the written tree and not from the current object.
void WriteObject(SceneObject& o, Json& out, SceneObject& root, std::vector<Ref<Object>>* externals) {
    out = Json::object();
    out["name"] = o.name();
    out["active"] = o.activeSelf();
    out["layer"] = o.layer();
    out["tag"] = o.tag();
    // ordered_json stores its members in a vector, so adding a key can move the earlier ones. t
    // must therefore be finished with before out["components"] is added, and the same goes for
    // comps and "children".
    Json& t = out["transform"];
    t = Json::object();
    {
        JsonWriter w(t);
        Vector3 p = o.transform().localPosition();
        Quaternion r = o.transform().localRotation();
        Vector3 s = o.transform().localScale();
        Visit(w, "position", p);
        Visit(w, "rotation", r);
        Visit(w, "scale", s);
    }
    Json& comps = out["components"];
    comps = Json::array();
    for (const auto& c : o.components()) {
        if (!c->IsAlive()) continue;
        Json ce = Json::object();
        ce["type"] = c->TypeName();
        ce["enabled"] = c->enabled();
        TreeWriter w(ce, root, externals);
        // The same Describe serves reading and writing; the visitor passed in decides the
        // direction.
        c->Describe(w);
        comps.push_back(std::move(ce));
    }
    Json& kids = out["children"];
    kids = Json::array();
    for (Transform* child : o.transform().children()) {
        Json ke;
        WriteObject(child->sceneObject(), ke, root, externals);
        kids.push_back(std::move(ke));
    }
}

void Activate(SceneObject* o, bool active) {
    if (!o) return;
    o->SetActive(active);
}

} // namespace

SceneObject* SceneSerializer::BuildTree(Scene& scene, const nlohmann::ordered_json& entry, const std::string& source,
                                        Transform* parent) {
    BuildContext ctx{scene, source};
    bool active = true;
    SceneObject* o = BuildObject(ctx, entry, parent, true, active);
    if (!o) return nullptr;
    ctx.fileRoots.push_back(o);
    Resolve(ctx);
    // Creation and enable steps can first run here, and only if the parent, when there is one, is
    // active too.
    Activate(o, active);
    return o;
}

int SceneSerializer::BuildScene(Scene& scene, const nlohmann::ordered_json& sceneFile, const std::string& source) {
    const auto objects = sceneFile.is_object() ? sceneFile.find("objects") : sceneFile.end();
    if (!sceneFile.is_object() || objects == sceneFile.end() || !objects->is_array()) {
        Log::Error(source + ": a scene file needs an \"objects\" array");
        return 0;
    }
    BuildContext ctx{scene, source};
    ctx.virtualRoot = true;
    // Runs parallel to ctx.fileRoots: both grow only when an entry was built, so index i means the
    // same root in both.
    std::vector<bool> actives;
    for (const Json& entry : *objects) {
        bool active = true;
        if (SceneObject* o = BuildObject(ctx, entry, nullptr, true, active)) {
            ctx.fileRoots.push_back(o);
            actives.push_back(active);
        }
    }
    // Called once for all roots, so a reference may point to a root that stands later in the file.
    Resolve(ctx);
    // Switching on one root runs steps that may destroy another, so the roots are held through Ref
    // and Activate skips a null.
    std::vector<Ref<SceneObject>> roots(ctx.fileRoots.begin(), ctx.fileRoots.end());
    for (std::size_t i = 0; i < roots.size(); ++i) Activate(roots[i].Get(), actives[i]);
    return static_cast<int>(roots.size());
}

// References inside the original lead to the matching parts of the copy, while those that leave it
// keep their outside target through the externals table. position and rotation are set through the
// transform's non-local setters, and a rotation without a position is not applied.
SceneObject* SceneSerializer::Copy(SceneObject& original, Scene& target, Transform* parent, const Vector3* position,
                                   const Quaternion* rotation) {
    std::vector<Ref<Object>> externals;
    Json tree;
    WriteObject(original, tree, original, &externals);
    BuildContext ctx{target, "copy of " + original.name()};
    // The table is filled by WriteObject and read during BuildObject, so it has to be complete
    // before building starts.
    ctx.externals = &externals;
    ctx.reportBinding = false;
    bool active = true;
    SceneObject* o = BuildObject(ctx, tree, parent, true, active);
    if (!o) return nullptr;
    ctx.fileRoots.push_back(o);
    Resolve(ctx);
    // Placed before its creation step runs, so it wakes up where it belongs.
    if (position && rotation) o->transform().SetPositionAndRotation(*position, *rotation);
    else if (position) o->transform().SetPosition(*position);
    Activate(o, active);
    return o;
}

// Passes no external table, so the result holds only assets and paths within root; other
// references become null.
nlohmann::ordered_json SceneSerializer::Write(SceneObject& root) {
    Json tree;
    WriteObject(root, tree, root, nullptr);
    return tree;
}

} // namespace engine

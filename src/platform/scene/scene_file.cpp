// Scene and prefab files into objects. A load runs in three passes over the parsed documents, so a
// fault anywhere leaves nothing behind:
//   counting  - objects and depth, prefab instances expanded, before anything is made
//   building  - objects, transforms, components and their plain and resource fields
//   resolving - references by path, then each component's own load hook
// Sections: parsing and the document cache at the end; Builder in between.
#include "platform/scene/scene_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/one_line.h"
#include "platform/scene/resources.h"

namespace qb::scene {

namespace {

using json = nlohmann::json;

// Thrown by Fail with the file, object path and field already in the message, so
// qb::scene::BuildScene passes it on as it is, while other exceptions get the file name put in
// front.
struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// JSON text as a document, or the reason it is not one. Numbers the parser cannot hold
/// (1e400) are refused like any other malformed text.
std::optional<json> ParseJson(std::string_view text, std::string& error) {
    try {
        return json::parse(text);
    } catch (const json::exception& e) {
        error = e.what();
        return std::nullopt;
    }
}

/// The document a value was written in: reference paths are read relative to it.
struct Document {
    // Only shown in error messages; nothing is opened by this name.
    std::string file;
    GameObject* prefabRoot = nullptr;  // null in a scene: paths start at a root object's name
};

// A reference read while building and looked up in ResolveRefs, because its target may come later
// in the file. The component is held by id and found again then. The value points into a parsed
// document, so that document must outlive the Builder's resolving pass.
struct PendingRef {
    SlotId component;
    const FieldInfo* field;
    const json* value;
    Document doc;
    std::string objectPath;
};

class Builder {
public:
    Builder(Engine& engine, DocumentCache& documents) : engine_(engine), documents_(documents) {}

    void BuildScene(const json& root, const std::string& file) {
        Document doc{file, nullptr};
        if (!root.is_object()) Fail(doc, "", "", "the file must hold a JSON object");
        for (auto& [key, value] : root.items())
            if (key != "objects") Fail(doc, "", key, "unknown key");
        const json* objects = Find(root, "objects");
        if (!objects || !objects->is_array()) Fail(doc, "", "objects", "expected an array of objects");
        // Counted before anything is built: a prefab that fans out must not take the memory first.
        size_t total = 0;
        for (const json& o : *objects) total = AddCapped(total, CountObjects(o, doc, 1));
        CheckTotal(total, doc);
        // Filled in file order as each root is finished. ResolvePath reads it only after the loop,
        // so a reference can name a root written further down.
        sceneRoots_.reserve(objects->size());
        for (const json& o : *objects) sceneRoots_.push_back(&BuildObject(o, nullptr, doc, "", 1));
        ResolveRefs();
    }

    // The same count, build, resolve order as for a scene, for one instance under the given
    // parent. The starting document bears the bare resource path, because a missing prefab is
    // reported against whoever asked for it.
    GameObject& BuildPrefab(const std::string& resourcePath, Transform* parent) {
        Document from{resourcePath, nullptr};
        CheckTotal(CountPrefab(resourcePath, from, 1), from);
        GameObject& root = InstancePrefab(resourcePath, parent, from, "", 1);
        ResolveRefs();
        return root;
    }

private:
    [[noreturn]] static void Fail(const Document& doc, const std::string& objectPath,
                                  const std::string& field, const std::string& what) {
        std::string msg = doc.file + ": " + (objectPath.empty() ? "(top)" : objectPath);
        if (!field.empty()) msg += ": " + field;
        // Keys and names come from the file: one line, and a short one, whatever they hold.
        throw LoadError(OneLine(msg + ": " + what, 400));
    }

    // The pointer leads into the document itself, not to a copy, which lets pending references
    // keep such addresses. Null when the key is absent or j is not an object.
    static const json* Find(const json& j, const char* key) {
        auto it = j.find(key);
        return it == j.end() ? nullptr : &*it;
    }

    const json& LoadDocument(const std::string& resourcePath, const Document& from,
                             const std::string& objectPath) {
        auto it = prefabs_.find(resourcePath);
        if (it != prefabs_.end()) return *it->second;
        auto file = Resources::Find(resourcePath, {".json"});
        if (!file) Fail(from, objectPath, "prefab", "no prefab named '" + resourcePath + "'");
        std::string error;
        std::shared_ptr<const json> parsed = documents_.Get(*file, error);
        if (!parsed) Fail(Document{resourcePath + ".json"}, "", "", "not valid JSON (" + error + ")");
        if (!parsed->is_object()) Fail(Document{resourcePath + ".json"}, "", "", "not a JSON object");
        return *prefabs_.emplace(resourcePath, std::move(parsed)).first->second;
    }

    // --- Counting, before building ------------------------------------------------------------

    static size_t AddCapped(size_t a, size_t b) { return std::min(a + b, MAX_OBJECTS + 1); }

    // AddCapped stops at MAX_OBJECTS + 1, the smallest total that still fails here. Without that
    // cap, prefabs that each instance the next one ten times would grow the sum tenfold per level
    // until it overflowed.
    static void CheckTotal(size_t total, const Document& doc) {
        if (total > MAX_OBJECTS)
            Fail(doc, "", "", "more than " + std::to_string(MAX_OBJECTS) + " objects (prefabs included)");
    }

    // Bounds the recursion of both CountObjects and BuildObject, so deeply nested input ends in a
    // message and not in an exhausted stack. A depth equal to MAX_DEPTH still passes.
    static void CheckDepth(int depth, const Document& doc, const std::string& path) {
        if (depth > MAX_DEPTH)
            Fail(doc, path, "", "objects nest deeper than " + std::to_string(MAX_DEPTH) + " levels");
    }

    /// Objects an entry makes, prefab instances expanded; faults other than size and depth are left
    /// for the build, which names them precisely.
    size_t CountObjects(const json& j, const Document& doc, int depth) {
        CheckDepth(depth, doc, "");
        // Counted as one so that the build reaches it and reports it with its place.
        if (!j.is_object()) return 1;
        // A plain entry is one object. For an instance, the prefab's own count replaces this one,
        // and children written on the entry come on top: a prefab of 3 objects with 2 plain
        // children added makes 5.
        size_t n = 1;
        if (const json* prefab = Find(j, "prefab"); prefab && prefab->is_string())
            n = CountPrefab(prefab->get<std::string>(), doc, depth);
        if (const json* children = Find(j, "children"); children && children->is_array())
            for (const json& c : *children) n = AddCapped(n, CountObjects(c, doc, depth + 1));
        return n;
    }

    // Counts each prefab once per load and remembers the result, so a hundred instances cost one
    // walk. The set counting_ holds the prefabs being walked at the moment: if A contains A, the
    // inner A returns 1 and A counts as 2.
    size_t CountPrefab(const std::string& resourcePath, const Document& from, int depth) {
        if (auto it = prefabCounts_.find(resourcePath); it != prefabCounts_.end()) return it->second;
        // A prefab that instances itself is refused by the build; here it just stops the count.
        if (!counting_.insert(resourcePath).second) return 1;
        size_t n = 1;
        // A missing prefab stays at 1 and raises no error, since InstancePrefab will report it
        // with the path of the object that names it.
        if (Resources::Find(resourcePath, {".json"})) {
            const json& pj = LoadDocument(resourcePath, from, "");
            // The prefab's root takes the place of the entry that instances it, so it has the same
            // depth and not one more.
            n = CountObjects(pj, Document{resourcePath + ".json", nullptr}, depth);
        }
        counting_.erase(resourcePath);
        prefabCounts_[resourcePath] = n;
        return n;
    }

    // --- Building ------------------------------------------------------------------------------

    GameObject& BuildObject(const json& j, Transform* parent, Document doc, const std::string& parentPath,
                            int depth, bool prefabRoot = false) {
        CheckDepth(depth, doc, parentPath);
        if (!j.is_object()) Fail(doc, parentPath, "", "an object must be a JSON object");
        const json* prefab = Find(j, "prefab");
        const json* name = Find(j, "name");
        if (name && !name->is_string()) Fail(doc, parentPath, "name", "expected text");
        if (!prefab && !name) Fail(doc, parentPath, "name", "every object needs a name");

        if (prefab) {
            if (!prefab->is_string()) Fail(doc, parentPath, "prefab", "expected a resource path");
            std::string shown =
                Join(parentPath, name ? name->get<std::string>() : prefab->get<std::string>());
            GameObject& o = InstancePrefab(prefab->get<std::string>(), parent, doc, shown, depth);
            std::string path = Join(parentPath, name ? name->get<std::string>() : o.Name());
            ApplyObject(o, j, doc, path, /*instance=*/true, depth);
            return o;
        }
        std::string path = Join(parentPath, name->get<std::string>());
        GameObject& o = engine_.CreateObject(name->get<std::string>(), parent);
        if (prefabRoot) doc.prefabRoot = &o;
        ApplyObject(o, j, doc, path, /*instance=*/false, depth);
        return o;
    }

    GameObject& InstancePrefab(const std::string& resourcePath, Transform* parent, const Document& from,
                               const std::string& objectPath, int depth) {
        if (++prefabDepth_ > MAX_PREFAB_DEPTH)
            Fail(from, objectPath, "prefab", "prefabs nest too deep (a prefab instancing itself?)");
        const json& pj = LoadDocument(resourcePath, from, objectPath);
        if (Find(pj, "prefab"))
            Fail(Document{resourcePath + ".json"}, "", "prefab", "a prefab's root cannot be an instance");
        GameObject& o = BuildObject(pj, parent, Document{resourcePath + ".json", nullptr}, "", depth, true);
        --prefabDepth_;
        return o;
    }

    static std::string Join(const std::string& a, const std::string& b) {
        return a.empty() ? b : a + "/" + b;
    }

    void ApplyObject(GameObject& o, const json& j, const Document& doc, const std::string& path,
                     bool instance, int depth) {
        for (auto& [key, value] : j.items()) {
            if (key == "name") {
                if (!value.is_string()) Fail(doc, path, key, "expected text");
                o.SetName(value.get<std::string>());
            } else if (key == "prefab") {
            } else if (key == "active") {
                if (!value.is_boolean()) Fail(doc, path, key, "expected true or false");
                o.SetActive(value.get<bool>());
            } else if (key == "position") {
                o.GetTransform().SetLocalPosition(ReadVec3(value, doc, path, key));
            } else if (key == "rotation") {
                o.GetTransform().SetLocalEulerAngles(ReadVec3(value, doc, path, key));
            } else if (key == "scale") {
                o.GetTransform().SetLocalScale(ReadVec3(value, doc, path, key));
            } else if (key == "components") {
                if (!value.is_array()) Fail(doc, path, key, "expected an array of components");
                for (size_t i = 0; i < value.size(); ++i) AddComponent(o, value[i], doc, path, i);
            } else if (key == "children") {
                if (!value.is_array()) Fail(doc, path, key, "expected an array of objects");
                for (const json& c : value) BuildObject(c, &o.GetTransform(), doc, path, depth + 1);
            } else if (key == "overrides" && instance) {
                ApplyOverrides(o, value, doc, path);
            } else {
                Fail(doc, path, key, "unknown key");
            }
        }
    }

    void AddComponent(GameObject& o, const json& j, const Document& doc, const std::string& path,
                      size_t index) {
        std::string where = "components[" + std::to_string(index) + "]";
        if (!j.is_object()) Fail(doc, path, where, "a component must be a JSON object");
        const json* type = Find(j, "type");
        if (!type || !type->is_string())
            Fail(doc, path, where + ".type", "every component needs a type name");
        const ComponentType* t = ComponentRegistry::Global().Find(type->get<std::string>());
        if (!t) Fail(doc, path, where + ".type", "unknown component type '" + type->get<std::string>() + "'");
        if (!t->create) Fail(doc, path, where + ".type", "type '" + t->name + "' cannot be made from a file");
        Component& c = o.AddComponent(*t);
        ApplyFields(c, j, doc, path);
        loaded_.push_back({c.Id(), doc, path});
    }

    // Sets just the fields that are named and leaves the others as they are. That is why it serves
    // both a new component, which keeps its defaults, and an override, which keeps the prefab's
    // values.
    void ApplyFields(Component& c, const json& fields, const Document& doc, const std::string& path) {
        const ComponentType& t = c.Type();
        for (auto& [key, value] : fields.items()) {
            if (key == "type") continue;
            std::string where = t.name + "." + key;
            if (key == "enabled") {
                if (!value.is_boolean()) Fail(doc, path, where, "expected true or false");
                c.SetEnabled(value.get<bool>());
                continue;
            }
            const FieldInfo* f = t.FindField(key);
            if (!f) Fail(doc, path, where, "no such field");
            ReadField(c, *f, value, doc, path, where);
        }
    }

    void ApplyOverrides(GameObject& root, const json& overrides, const Document& doc,
                        const std::string& path) {
        if (!overrides.is_object()) Fail(doc, path, "overrides", "expected an object of paths");
        for (auto& [target, changes] : overrides.items()) {
            std::string where = "overrides[\"" + target + "\"]";
            GameObject* o = Descend(root, target);
            if (!o) Fail(doc, path, where, "no object at this path in the prefab");
            if (!changes.is_object()) Fail(doc, path, where, "expected an object");
            for (auto& [key, value] : changes.items()) {
                if (key == "components") {
                    if (!value.is_object())
                        Fail(doc, path, where + ".components", "expected an object of types");
                    for (auto& [typeKey, fields] : value.items()) {
                        Component* c = FindByTypeKey(*o, typeKey);
                        if (!c)
                            Fail(doc, path, where + ".components." + typeKey,
                                 "no such component on the object");
                        if (!fields.is_object())
                            Fail(doc, path, where + ".components." + typeKey, "expected fields");
                        ApplyFields(*c, fields, doc, Join(path, target));
                    }
                } else if (key == "active" || key == "position" || key == "rotation" || key == "scale" ||
                           key == "name") {
                    json one = json::object();
                    one[key] = value;
                    ApplyObject(*o, one, doc, Join(path, target), false, 0);
                } else {
                    Fail(doc, path, where + "." + key, "unknown key");
                }
            }
        }
    }

    /// "Type" is the first component of that type, "Type#n" the n-th from 0.
    static Component* FindByTypeKey(GameObject& o, const std::string& key) {
        std::string name = key;
        int wanted = 0;
        if (size_t hash = key.find('#'); hash != std::string::npos) {
            name = key.substr(0, hash);
            // "Type#x" names no component: it must not read as "Type#0".
            const char* first = key.data() + hash + 1;
            const char* last = key.data() + key.size();
            auto [end, ec] = std::from_chars(first, last, wanted);
            if (ec != std::errc() || end != last || first == last || wanted < 0) return nullptr;
        }
        int seen = 0;
        for (auto& c : o.Components())
            if (c->Type().name == name && seen++ == wanted) return c.get();
        return nullptr;
    }

    static GameObject* Descend(GameObject& from, std::string_view path) {
        Transform* t = from.GetTransform().FindAny(path);
        return t ? &t->GetGameObject() : nullptr;
    }

    // Inside a prefab, the path starts below the prefab's root and leaves out the root's name. In
    // a scene, its first part names a root object: "Canvas/Panel/Title" looks up "Canvas" and
    // descends by "Panel/Title". A path without a slash is all root name.
    GameObject* ResolvePath(const std::string& path, const Document& doc) {
        if (doc.prefabRoot) return Descend(*doc.prefabRoot, path);
        size_t slash = path.find('/');
        std::string first = path.substr(0, slash);
        std::string rest = slash == std::string::npos ? "" : path.substr(slash + 1);
        // Indexed once, so a scene with many roots and many references resolves in linear time.
        if (rootsByName_.empty())
            for (GameObject* root : sceneRoots_) rootsByName_[root->Name()].push_back(root);
        auto it = rootsByName_.find(first);
        if (it == rootsByName_.end()) return nullptr;
        // Root names may repeat: the roots are tried in file order, and the first one that has the
        // rest of the path wins.
        for (GameObject* root : it->second)
            if (GameObject* o = Descend(*root, rest)) return o;
        return nullptr;
    }

    /// A number a float holds: finite and within float range (a larger double has no float value).
    static bool IsFloat(const json& v) {
        if (!v.is_number()) return false;
        double d = v.get<double>();
        // 1e39 is a finite double but above the largest float, about 3.4e38, so it is refused here
        // and ToFloat never has to convert it.
        return std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max();
    }
    static bool IsInt(const json& v) {
        // Unsigned values are tested first: read as int64_t, 18446744073709551615 would turn into
        // -1 and pass the range check below. A number written as 3.0 is stored as floating point
        // and is refused.
        if (v.is_number_unsigned()) return v.get<uint64_t>() <= uint64_t{std::numeric_limits<int>::max()};
        if (!v.is_number_integer()) return false;
        int64_t i = v.get<int64_t>();
        return i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max();
    }
    static float ToFloat(const json& v) { return static_cast<float>(v.get<double>()); }

    template <size_t N>
    static std::array<float, N> ReadFloats(const json& v, const Document& doc, const std::string& path,
                                           const std::string& field, size_t minimum, const char* what) {
        // Accepts from minimum to N numbers. The size is checked first, so the copy below cannot
        // run past the array, and entries that were not given stay 0.
        bool ok = v.is_array() && v.size() >= minimum && v.size() <= N;
        for (size_t i = 0; ok && i < v.size(); ++i) ok = IsFloat(v[i]);
        if (!ok) Fail(doc, path, field, what);
        std::array<float, N> out{};
        for (size_t i = 0; i < v.size(); ++i) out[i] = ToFloat(v[i]);
        return out;
    }

    static Vec2 ReadVec2(const json& v, const Document& doc, const std::string& path,
                         const std::string& field) {
        auto a = ReadFloats<2>(v, doc, path, field, 2, "expected an array of 2 numbers");
        return {a[0], a[1]};
    }

    static Vec3 ReadVec3(const json& v, const Document& doc, const std::string& path,
                         const std::string& field) {
        auto a = ReadFloats<3>(v, doc, path, field, 3, "expected an array of 3 numbers");
        return {a[0], a[1], a[2]};
    }

    static Color ReadColor(const json& v, const Document& doc, const std::string& path,
                           const std::string& field) {
        auto a = ReadFloats<4>(v, doc, path, field, 3, "expected an array of 3 or 4 numbers (r, g, b[, a])");
        return {a[0], a[1], a[2], v.size() == 4 ? a[3] : 1.0f};
    }

    // Checks each element before converting it and returns only a complete list, so one bad
    // element fails the load before the field is touched.
    template <class T, class Check, class Get>
    static std::vector<T> ReadList(const json& v, const Document& doc, const std::string& path,
                                   const std::string& field, const char* what, Check check, Get get) {
        if (!v.is_array()) Fail(doc, path, field, std::string("expected an array of ") + what);
        std::vector<T> out;
        out.reserve(v.size());
        for (const json& e : v) {
            if (!check(e)) Fail(doc, path, field, std::string("expected an array of ") + what);
            out.push_back(get(e));
        }
        return out;
    }

    void ReadField(Component& c, const FieldInfo& f, const json& v, const Document& doc,
                   const std::string& path, const std::string& where) {
        void* p = f.address(c);
        switch (f.kind) {
            case FieldKind::Bool:
                if (!v.is_boolean()) Fail(doc, path, where, "expected true or false");
                *static_cast<bool*>(p) = v.get<bool>();
                break;
            case FieldKind::Int:
                if (!IsInt(v)) Fail(doc, path, where, "expected a whole number (32-bit)");
                *static_cast<int*>(p) = v.get<int>();
                break;
            case FieldKind::Float:
                if (!IsFloat(v)) Fail(doc, path, where, "expected a number (within float range)");
                *static_cast<float*>(p) = ToFloat(v);
                break;
            case FieldKind::Enum: {
                if (!v.is_string()) Fail(doc, path, where, "expected one of " + EnumNames(f));
                auto it = std::find_if(f.enumValues.begin(), f.enumValues.end(),
                                       [&](const auto& e) { return e.first == v.get<std::string>(); });
                if (it == f.enumValues.end())
                    Fail(doc, path, where, "'" + v.get<std::string>() + "' is not one of " + EnumNames(f));
                f.setEnum(c, it->second);
                break;
            }
            case FieldKind::Resource:
            case FieldKind::ResourceList: {
                std::vector<std::string> paths;
                bool list = f.kind == FieldKind::ResourceList;
                if (list) {
                    bool ok = v.is_array();
                    for (size_t i = 0; ok && i < v.size(); ++i) ok = v[i].is_string() || v[i].is_null();
                    if (!ok) Fail(doc, path, where, "expected an array of " + f.resourceKind + " paths");
                    for (const json& e : v) paths.push_back(e.is_null() ? "" : e.get<std::string>());
                } else {
                    if (!v.is_string() && !v.is_null())
                        Fail(doc, path, where, "expected a " + f.resourceKind + " path or null");
                    paths.push_back(v.is_null() ? "" : v.get<std::string>());
                }
                std::string error;
                if (!f.loadResources(c, paths, error)) Fail(doc, path, where, error);
                break;
            }
            case FieldKind::String:
                if (!v.is_string()) Fail(doc, path, where, "expected text");
                *static_cast<std::string*>(p) = v.get<std::string>();
                break;
            case FieldKind::Vec2:
                *static_cast<Vec2*>(p) = ReadVec2(v, doc, path, where);
                break;
            case FieldKind::Vec3:
                *static_cast<Vec3*>(p) = ReadVec3(v, doc, path, where);
                break;
            case FieldKind::Color:
                *static_cast<Color*>(p) = ReadColor(v, doc, path, where);
                break;
            case FieldKind::BoolList:
                *static_cast<std::vector<bool>*>(p) = ReadList<bool>(
                    v, doc, path, where, "booleans", [](const json& e) { return e.is_boolean(); },
                    [](const json& e) { return e.get<bool>(); });
                break;
            case FieldKind::IntList:
                *static_cast<std::vector<int>*>(p) = ReadList<int>(
                    v, doc, path, where, "whole numbers", [](const json& e) { return IsInt(e); },
                    [](const json& e) { return e.get<int>(); });
                break;
            case FieldKind::FloatList:
                *static_cast<std::vector<float>*>(p) = ReadList<float>(
                    v, doc, path, where, "numbers", [](const json& e) { return IsFloat(e); },
                    [](const json& e) { return ToFloat(e); });
                break;
            case FieldKind::StringList:
                *static_cast<std::vector<std::string>*>(p) = ReadList<std::string>(
                    v, doc, path, where, "texts", [](const json& e) { return e.is_string(); },
                    [](const json& e) { return e.get<std::string>(); });
                break;
            case FieldKind::Ref:
                if (!v.is_null() && !v.is_string()) Fail(doc, path, where, "expected an object path or null");
                pending_.push_back({c.Id(), &f, &v, doc, path});
                break;
            case FieldKind::RefList: {
                bool ok = v.is_array();
                for (size_t i = 0; ok && i < v.size(); ++i) ok = v[i].is_string() || v[i].is_null();
                if (!ok) Fail(doc, path, where, "expected an array of object paths");
                pending_.push_back({c.Id(), &f, &v, doc, path});
                break;
            }
        }
        if (f.written) f.written(c);
    }

    RefBase ResolveOne(const json& v, const PendingRef& r, const std::string& where) {
        if (v.is_null()) return {};
        GameObject* target = ResolvePath(v.get<std::string>(), r.doc);
        if (!target) Fail(r.doc, r.objectPath, where, "no object at '" + v.get<std::string>() + "'");
        RefBase ref{target->Id(), {}};
        if (r.field->refAccepts) {
            Component* found = nullptr;
            for (auto& c : target->Components())
                if (r.field->refAccepts(*c)) {
                    found = c.get();
                    break;
                }
            if (!found)
                Fail(r.doc, r.objectPath, where,
                     "'" + v.get<std::string>() + "' has no " + r.field->RefTypeName());
            ref.component = found->Id();
        }
        return ref;
    }

    // Runs in two sweeps, so that a load hook finds the references of all components filled, not
    // just its own. Both sweeps look components up by id and pass over those that no longer exist.
    void ResolveRefs() {
        for (const PendingRef& r : pending_) {
            Component* c = engine_.GetComponentById(r.component);
            if (!c) continue;
            std::string where = c->Type().name + "." + r.field->name;
            if (r.field->kind == FieldKind::Ref) {
                *static_cast<RefBase*>(r.field->address(*c)) = ResolveOne(*r.value, r, where);
            } else {
                // Collected in full and then assigned at once; each error names the index, as in
                // "Type.field[2]".
                std::vector<RefBase> refs;
                for (size_t i = 0; i < r.value->size(); ++i)
                    refs.push_back(ResolveOne((*r.value)[i], r, where + "[" + std::to_string(i) + "]"));
                r.field->assignRefs(*c, refs);
            }
        }
        pending_.clear();
        // Last, once every field and reference is in place: what a component loads for itself.
        for (const Loaded& l : loaded_) {
            Component* c = engine_.GetComponentById(l.component);
            if (!c || !c->Type().onLoad) continue;
            std::string error;
            if (!c->Type().onLoad(*c, error)) Fail(l.doc, l.objectPath, c->Type().name, error);
        }
        loaded_.clear();
    }

    static std::string EnumNames(const FieldInfo& f) {
        std::string out;
        for (size_t i = 0; i < f.enumValues.size(); ++i)
            out += (i ? (i + 1 == f.enumValues.size() ? " or " : ", ") : "") +
                   ("'" + f.enumValues[i].first + "'");
        return out;
    }

    // A component whose load hook is still to run, with the document and object path needed to
    // report a failure of that hook.
    struct Loaded {
        SlotId component;
        Document doc;
        std::string objectPath;
    };

    Engine& engine_;
    DocumentCache& documents_;
    std::vector<GameObject*> sceneRoots_;
    // Built by ResolvePath on first use, after the build, so it holds the final names of the
    // roots.
    std::unordered_map<std::string, std::vector<GameObject*>> rootsByName_;
    // The prefab documents of this build, shared with the cache; pending references point into them.
    std::map<std::string, std::shared_ptr<const json>> prefabs_;
    std::map<std::string, size_t> prefabCounts_;
    std::set<std::string> counting_;
    std::vector<PendingRef> pending_;
    std::vector<Loaded> loaded_;
    int prefabDepth_ = 0;
};

}  // namespace

bool BuildScene(Engine& engine, const std::filesystem::path& file, std::string& error) {
    std::string name = file.filename().string();
    if (file.has_parent_path()) name = file.parent_path().filename().string() + "/" + name;
    std::string reason;
    std::shared_ptr<const json> root = engine.Documents().Get(file, reason);
    if (!root) {
        // The parser's reason quotes what it last read: one line, and a short one.
        error = name + ": " +
                (reason.empty() ? "no such scene file" : "not valid JSON (" + OneLine(reason, 300) + ")");
        return false;
    }
    try {
        Builder(engine, engine.Documents()).BuildScene(*root, name);
    } catch (const LoadError& e) {
        error = e.what();
        return false;
    } catch (const std::exception& e) {
        error = name + ": " + e.what();
        return false;
    }
    return true;
}

// Builds between BeginStaging and either CommitStaging or AbortStaging, so every way out of the
// build must reach one of the two. Unlike BuildScene, it logs the error itself, and the caller
// only sees null.
GameObject* InstantiatePrefab(Engine& engine, const std::string& resourcePath, Transform* parent) {
    engine.BeginStaging();
    try {
        Builder(engine, engine.Documents()).BuildPrefab(resourcePath, parent);
    } catch (const std::exception& e) {
        engine.AbortStaging();
        Log::Error(e.what());
        return nullptr;
    }
    std::vector<GameObject*> roots = engine.CommitStaging();
    return roots.empty() ? nullptr : roots.front();
}

// --- Document cache -----------------------------------------------------------------------------

std::shared_ptr<const json> DocumentCache::Get(const std::filesystem::path& file, std::string& error) {
    error.clear();
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    if (ec) return nullptr;  // nothing there: the caller says what was looked for
    auto stamp = std::filesystem::last_write_time(file, ec);
    if (ec) return nullptr;
    auto it = entries_.find(file.string());
    // A file rewritten since (tests and tools lay fixtures) is read again.
    if (it != entries_.end() && it->second.size == size && it->second.stamp == stamp)
        return it->second.document;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot be read";
        return nullptr;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::optional<json> parsed = ParseJson(text.str(), error);
    if (!parsed) return nullptr;
    auto document = std::make_shared<const json>(std::move(*parsed));
    entries_[file.string()] = {size, stamp, document};
    ++parses_;
    return document;
}

}  // namespace qb::scene

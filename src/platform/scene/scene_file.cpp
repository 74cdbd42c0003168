#include "platform/scene/scene_file.h"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/scene/resources.h"

namespace qb::scene {

namespace {

using json = nlohmann::json;

struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// The document a value was written in: reference paths are read relative to it.
struct Document {
    std::string file;
    GameObject* prefabRoot = nullptr;  // null in a scene: paths start at a root object's name
};

struct PendingRef {
    SlotId component;
    const FieldInfo* field;
    const json* value;
    Document doc;
    std::string objectPath;
};

class Builder {
public:
    explicit Builder(Engine& engine) : engine_(engine) {}

    void BuildScene(const json& root, const std::string& file) {
        Document doc{file, nullptr};
        if (!root.is_object()) Fail(doc, "", "", "the file must hold a JSON object");
        for (auto& [key, value] : root.items())
            if (key != "objects") Fail(doc, "", key, "unknown key");
        const json* objects = Find(root, "objects");
        if (!objects || !objects->is_array()) Fail(doc, "", "objects", "expected an array of objects");
        for (const json& o : *objects) sceneRoots_.push_back(&BuildObject(o, nullptr, doc, ""));
        ResolveRefs();
    }

    GameObject& BuildPrefab(const std::string& resourcePath, Transform* parent) {
        GameObject& root = InstancePrefab(resourcePath, parent, Document{resourcePath, nullptr}, "");
        ResolveRefs();
        return root;
    }

private:
    [[noreturn]] static void Fail(const Document& doc, const std::string& objectPath, const std::string& field,
                                  const std::string& what) {
        std::string msg = doc.file + ": " + (objectPath.empty() ? "(top)" : objectPath);
        if (!field.empty()) msg += ": " + field;
        throw LoadError(msg + ": " + what);
    }

    static const json* Find(const json& j, const char* key) {
        auto it = j.find(key);
        return it == j.end() ? nullptr : &*it;
    }

    const json& LoadDocument(const std::string& resourcePath, const Document& from, const std::string& objectPath) {
        auto it = prefabs_.find(resourcePath);
        if (it != prefabs_.end()) return it->second;
        auto text = Resources::LoadText(resourcePath, {".json"});
        if (!text) Fail(from, objectPath, "prefab", "no prefab named '" + resourcePath + "'");
        json parsed = json::parse(*text, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object())
            Fail(Document{resourcePath + ".json"}, "", "", "not a JSON object");
        return prefabs_.emplace(resourcePath, std::move(parsed)).first->second;
    }

    GameObject& BuildObject(const json& j, Transform* parent, Document doc, const std::string& parentPath,
                            bool prefabRoot = false) {
        if (!j.is_object()) Fail(doc, parentPath, "", "an object must be a JSON object");
        const json* prefab = Find(j, "prefab");
        const json* name = Find(j, "name");
        if (name && !name->is_string()) Fail(doc, parentPath, "name", "expected text");
        if (!prefab && !name) Fail(doc, parentPath, "name", "every object needs a name");

        if (prefab) {
            if (!prefab->is_string()) Fail(doc, parentPath, "prefab", "expected a resource path");
            std::string shown = Join(parentPath, name ? name->get<std::string>() : prefab->get<std::string>());
            GameObject& o = InstancePrefab(prefab->get<std::string>(), parent, doc, shown);
            std::string path = Join(parentPath, name ? name->get<std::string>() : o.Name());
            ApplyObject(o, j, doc, path, /*instance=*/true);
            return o;
        }
        std::string path = Join(parentPath, name->get<std::string>());
        GameObject& o = engine_.CreateObject(name->get<std::string>(), parent);
        if (prefabRoot) doc.prefabRoot = &o;
        ApplyObject(o, j, doc, path, /*instance=*/false);
        return o;
    }

    GameObject& InstancePrefab(const std::string& resourcePath, Transform* parent, const Document& from,
                               const std::string& objectPath) {
        if (++depth_ > 16) Fail(from, objectPath, "prefab", "prefabs nest too deep (a prefab instancing itself?)");
        const json& pj = LoadDocument(resourcePath, from, objectPath);
        if (Find(pj, "prefab")) Fail(Document{resourcePath + ".json"}, "", "prefab", "a prefab's root cannot be an instance");
        GameObject& o = BuildObject(pj, parent, Document{resourcePath + ".json", nullptr}, "", true);
        --depth_;
        return o;
    }

    static std::string Join(const std::string& a, const std::string& b) { return a.empty() ? b : a + "/" + b; }

    void ApplyObject(GameObject& o, const json& j, const Document& doc, const std::string& path, bool instance) {
        for (auto& [key, value] : j.items()) {
            if (key == "name") {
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
                for (const json& c : value) BuildObject(c, &o.GetTransform(), doc, path);
            } else if (key == "overrides" && instance) {
                ApplyOverrides(o, value, doc, path);
            } else {
                Fail(doc, path, key, "unknown key");
            }
        }
    }

    void AddComponent(GameObject& o, const json& j, const Document& doc, const std::string& path, size_t index) {
        std::string where = "components[" + std::to_string(index) + "]";
        if (!j.is_object()) Fail(doc, path, where, "a component must be a JSON object");
        const json* type = Find(j, "type");
        if (!type || !type->is_string()) Fail(doc, path, where + ".type", "every component needs a type name");
        const ComponentType* t = ComponentRegistry::Global().Find(type->get<std::string>());
        if (!t) Fail(doc, path, where + ".type", "unknown component type '" + type->get<std::string>() + "'");
        if (!t->create) Fail(doc, path, where + ".type", "type '" + t->name + "' cannot be made from a file");
        Component& c = o.AddComponent(*t);
        ApplyFields(c, j, doc, path);
    }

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

    void ApplyOverrides(GameObject& root, const json& overrides, const Document& doc, const std::string& path) {
        if (!overrides.is_object()) Fail(doc, path, "overrides", "expected an object of paths");
        for (auto& [target, changes] : overrides.items()) {
            std::string where = "overrides[\"" + target + "\"]";
            GameObject* o = Descend(root, target);
            if (!o) Fail(doc, path, where, "no object at this path in the prefab");
            if (!changes.is_object()) Fail(doc, path, where, "expected an object");
            for (auto& [key, value] : changes.items()) {
                if (key == "components") {
                    if (!value.is_object()) Fail(doc, path, where + ".components", "expected an object of types");
                    for (auto& [typeKey, fields] : value.items()) {
                        Component* c = FindByTypeKey(*o, typeKey);
                        if (!c) Fail(doc, path, where + ".components." + typeKey, "no such component on the object");
                        if (!fields.is_object()) Fail(doc, path, where + ".components." + typeKey, "expected fields");
                        ApplyFields(*c, fields, doc, Join(path, target));
                    }
                } else if (key == "active" || key == "position" || key == "rotation" || key == "scale" ||
                           key == "name") {
                    json one = json::object();
                    one[key] = value;
                    ApplyObject(*o, one, doc, Join(path, target), false);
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
            wanted = std::atoi(key.c_str() + hash + 1);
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

    GameObject* ResolvePath(const std::string& path, const Document& doc) const {
        if (doc.prefabRoot) return Descend(*doc.prefabRoot, path);
        size_t slash = path.find('/');
        std::string first = path.substr(0, slash);
        std::string rest = slash == std::string::npos ? "" : path.substr(slash + 1);
        for (GameObject* root : sceneRoots_)
            if (root->Name() == first)
                if (GameObject* o = Descend(*root, rest)) return o;
        return nullptr;
    }

    static Vec2 ReadVec2(const json& v, const Document& doc, const std::string& path, const std::string& field) {
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
            Fail(doc, path, field, "expected an array of 2 numbers");
        return {v[0].get<float>(), v[1].get<float>()};
    }

    static Vec3 ReadVec3(const json& v, const Document& doc, const std::string& path, const std::string& field) {
        if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
            Fail(doc, path, field, "expected an array of 3 numbers");
        return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
    }

    static Color ReadColor(const json& v, const Document& doc, const std::string& path, const std::string& field) {
        bool ok = v.is_array() && (v.size() == 3 || v.size() == 4);
        for (size_t i = 0; ok && i < v.size(); ++i) ok = v[i].is_number();
        if (!ok) Fail(doc, path, field, "expected an array of 3 or 4 numbers (r, g, b[, a])");
        return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v.size() == 4 ? v[3].get<float>() : 1.0f};
    }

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

    void ReadField(Component& c, const FieldInfo& f, const json& v, const Document& doc, const std::string& path,
                   const std::string& where) {
        void* p = f.address(c);
        switch (f.kind) {
            case FieldKind::Bool:
                if (!v.is_boolean()) Fail(doc, path, where, "expected true or false");
                *static_cast<bool*>(p) = v.get<bool>();
                break;
            case FieldKind::Int:
                if (!v.is_number_integer()) Fail(doc, path, where, "expected a whole number");
                *static_cast<int*>(p) = v.get<int>();
                break;
            case FieldKind::Float:
                if (!v.is_number()) Fail(doc, path, where, "expected a number");
                *static_cast<float*>(p) = v.get<float>();
                break;
            case FieldKind::String:
                if (!v.is_string()) Fail(doc, path, where, "expected text");
                *static_cast<std::string*>(p) = v.get<std::string>();
                break;
            case FieldKind::Vec2: *static_cast<Vec2*>(p) = ReadVec2(v, doc, path, where); break;
            case FieldKind::Vec3: *static_cast<Vec3*>(p) = ReadVec3(v, doc, path, where); break;
            case FieldKind::Color: *static_cast<Color*>(p) = ReadColor(v, doc, path, where); break;
            case FieldKind::BoolList:
                *static_cast<std::vector<bool>*>(p) = ReadList<bool>(
                    v, doc, path, where, "booleans", [](const json& e) { return e.is_boolean(); },
                    [](const json& e) { return e.get<bool>(); });
                break;
            case FieldKind::IntList:
                *static_cast<std::vector<int>*>(p) = ReadList<int>(
                    v, doc, path, where, "whole numbers", [](const json& e) { return e.is_number_integer(); },
                    [](const json& e) { return e.get<int>(); });
                break;
            case FieldKind::FloatList:
                *static_cast<std::vector<float>*>(p) = ReadList<float>(
                    v, doc, path, where, "numbers", [](const json& e) { return e.is_number(); },
                    [](const json& e) { return e.get<float>(); });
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
    }

    RefBase ResolveOne(const json& v, const PendingRef& r, const std::string& where) const {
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
            if (!found) Fail(r.doc, r.objectPath, where, "'" + v.get<std::string>() + "' has no component of the type asked for");
            ref.component = found->Id();
        }
        return ref;
    }

    void ResolveRefs() {
        for (const PendingRef& r : pending_) {
            Component* c = engine_.GetComponentById(r.component);
            if (!c) continue;
            std::string where = c->Type().name + "." + r.field->name;
            if (r.field->kind == FieldKind::Ref) {
                *static_cast<RefBase*>(r.field->address(*c)) = ResolveOne(*r.value, r, where);
            } else {
                std::vector<RefBase> refs;
                for (size_t i = 0; i < r.value->size(); ++i)
                    refs.push_back(ResolveOne((*r.value)[i], r, where + "[" + std::to_string(i) + "]"));
                r.field->assignRefs(*c, refs);
            }
        }
        pending_.clear();
    }

    Engine& engine_;
    std::vector<GameObject*> sceneRoots_;
    std::map<std::string, json> prefabs_;  // parsed prefab files; values stay put while refs point into them
    std::vector<PendingRef> pending_;
    int depth_ = 0;
};

}  // namespace

bool BuildScene(Engine& engine, const std::filesystem::path& file, std::string& error) {
    std::string name = file.filename().string();
    if (file.has_parent_path()) name = file.parent_path().filename().string() + "/" + name;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = name + ": no such scene file";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    json root;
    try {
        root = json::parse(text.str());
    } catch (const json::parse_error& e) {
        error = name + ": not valid JSON (" + e.what() + ")";
        return false;
    }
    try {
        Builder(engine).BuildScene(root, name);
    } catch (const LoadError& e) {
        error = e.what();
        return false;
    } catch (const json::exception& e) {
        error = name + ": " + e.what();
        return false;
    }
    return true;
}

GameObject* InstantiatePrefab(Engine& engine, const std::string& resourcePath, Transform* parent) {
    engine.BeginStaging();
    try {
        Builder(engine).BuildPrefab(resourcePath, parent);
    } catch (const std::exception& e) {
        engine.AbortStaging();
        Log::Error(e.what());
        return nullptr;
    }
    std::vector<GameObject*> roots = engine.CommitStaging();
    return roots.empty() ? nullptr : roots.front();
}

}  // namespace qb::scene

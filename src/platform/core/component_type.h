#pragma once
// What the engine knows about a component type: its name, how to make and copy one, whether it
// updates, and its fields for scene files and for re-pointing references in copies.
#include <concepts>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace qb {

class Component;
class GameObject;
struct ComponentType;
struct RefBase;

namespace detail {
struct RefCopies;
/// The copy being made, if any: every reference made while it runs is listed so the engine can
/// re-point it, declared field or not. One per thread; copies happen on the main thread.
inline thread_local RefCopies* activeRefCopies = nullptr;
void NoteRefMade(RefBase* ref);
void NoteRefGone(RefBase* ref);
}  // namespace detail

/// A reference to an object or a component; the component id is null for an object reference.
struct RefBase {
    SlotId object;
    SlotId component;

    RefBase() { Note(); }
    RefBase(SlotId o, SlotId c) : object(o), component(c) { Note(); }
    RefBase(const RefBase& o) : object(o.object), component(o.component) { Note(); }
    RefBase& operator=(const RefBase&) = default;
    ~RefBase() {
        if (detail::activeRefCopies) detail::NoteRefGone(this);
    }

private:
    void Note() {
        if (detail::activeRefCopies) detail::NoteRefMade(this);
    }
};

/// The kinds of field a scene file can set.
enum class FieldKind {
    Bool,
    Int,
    Float,
    String,
    Vec2,
    Vec3,
    Color,
    Enum,
    Resource,
    ResourceList,
    Ref,
    RefList,
    BoolList,
    IntList,
    FloatList,
    StringList
};

/// A resource type (sprite, sound clip, material) tells the scene loader how to load one by path:
///   template <> struct ResourceTraits<Sprite> {
///       static constexpr std::string_view kind = "sprite";
///       static Sprite Load(std::string_view path, std::string& error);  // empty + reason on failure
///       static std::string PathOf(const Sprite&);
///   };
template <class T>
struct ResourceTraits {};
template <class T>
concept ResourceType = requires {
    ResourceTraits<T>::kind;
};

struct FieldInfo {
    std::string name;
    FieldKind kind;
    std::function<void*(Component&)> address;
    /// For a field that must hear of writes made through `address` (a watched setting); else empty.
    std::function<void(Component&)> written;
    /// For references: the target's type (null when the target is a scene object), and a test
    /// that a component is of that type.
    const ComponentType& (*refType)() = nullptr;
    std::function<bool(Component&)> refAccepts;
    /// For reference lists: replaces the whole list.
    std::function<void(Component&, const std::vector<RefBase>&)> assignRefs;
    /// For enumerations: each name with its value.
    std::vector<std::pair<std::string, int>> enumValues;
    std::function<void(Component&, int)> setEnum;
    std::function<int(Component&)> getEnum;
    /// For resources and resource lists: what kind ("sprite"), and loading by path (one path for
    /// a single resource; "" is none); false with the reason when a path names nothing usable.
    std::string resourceKind;
    std::function<bool(Component&, const std::vector<std::string>&, std::string&)> loadResources;
    /// For single resources: the path of the one held ("" for none); for resource lists, each entry's.
    std::function<std::string(Component&)> resourcePath;
    std::function<std::vector<std::string>(Component&)> resourcePaths;

    /// The registered name of a reference's target type, "GameObject" for an object.
    std::string RefTypeName() const;
};

/// What an operation that data may call by name takes: nothing, a whole number, text or a flag.
enum class MethodArg { None, Int, Text, Bool };

struct MethodInfo {
    std::string name;
    MethodArg arg = MethodArg::None;
    /// Calls the operation on a component of the type; it reads the argument its kind names
    /// (a flag is the number, non-zero for true).
    std::function<void(Component&, int number, const std::string& text)> call;
};

struct ComponentType {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;  // empty when not default-constructible
    std::function<std::unique_ptr<Component>(const Component&)> clone;
    bool updates = false;
    std::vector<FieldInfo> fields;
    /// Called by the scene loader once the component's fields and references are set: loads what
    /// the component needs beyond its fields; false with the reason refuses the whole load.
    std::function<bool(Component&, std::string&)> onLoad;

    const FieldInfo* FindField(std::string_view field) const {
        for (const FieldInfo& f : fields)
            if (f.name == field) return &f;
        return nullptr;
    }

    template <class T>
    static const ComponentType& Of() {
        return Storage<T>();
    }

    // Operations for data to call (clip events), and the one instance they reach when the data
    // names no object; empty when the type has none.
    std::vector<MethodInfo> methods;
    std::function<Component*()> staticInstance;

    const MethodInfo* FindMethod(std::string_view method) const {
        for (const MethodInfo& m : methods)
            if (m.name == method) return &m;
        return nullptr;
    }

private:
    friend class ComponentRegistry;
    template <class T>
    static ComponentType& Storage();
};

/// A readable name for a C++ type ("qb::HUD"), for types no registry names.
std::string ReadableTypeName(const std::type_info& type);

template <class T>
class Ref;

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};
template <class T>
struct IsRefList : std::false_type {};
template <class T>
struct IsRefList<std::vector<Ref<T>>> : std::true_type {
    using Target = T;
};
template <class T>
struct IsResourceList : std::false_type {};
template <ResourceType T>
struct IsResourceList<std::vector<T>> : std::true_type {};

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(ComponentType& t) : type_(t) {}

    template <class M>
    TypeBuilder& Field(std::string name, M T::*member) {
        if constexpr (requires { typename M::WatchedValue; }) {
            // A watched setting: read and written as its value, marked after a loader's write.
            FieldInfo f;
            f.name = std::move(name);
            f.kind = KindOf<typename M::WatchedValue>(f);
            f.address = [member](Component& c) -> void* { return (static_cast<T&>(c).*member).Raw(); };
            f.written = [member](Component& c) { (static_cast<T&>(c).*member).Mark(); };
            type_.fields.push_back(std::move(f));
            return *this;
        } else {
            return PlainField(std::move(name), member);
        }
    }

private:
    template <class M>
    TypeBuilder& PlainField(std::string name, M T::*member) {
        FieldInfo f;
        f.name = std::move(name);
        f.kind = KindOf<M>(f);
        if constexpr (IsRef<M>::value) {
            f.address = [member](Component& c) -> void* {
                return static_cast<RefBase*>(&(static_cast<T&>(c).*member));
            };
        } else {
            f.address = [member](Component& c) -> void* { return &(static_cast<T&>(c).*member); };
        }
        if constexpr (IsRefList<M>::value) {
            f.assignRefs = [member](Component& c, const std::vector<RefBase>& refs) {
                auto& list = static_cast<T&>(c).*member;
                list.clear();
                for (const RefBase& r : refs) {
                    typename M::value_type item;
                    static_cast<RefBase&>(item) = r;
                    list.push_back(item);
                }
            };
        }
        if constexpr (ResourceType<M>) {
            f.resourceKind = std::string(ResourceTraits<M>::kind);
            f.loadResources = [member](Component& c, const std::vector<std::string>& paths,
                                       std::string& error) {
                M loaded{};
                if (!paths.empty() && !paths[0].empty()) {
                    loaded = ResourceTraits<M>::Load(paths[0], error);
                    if (!loaded) return false;
                }
                static_cast<T&>(c).*member = std::move(loaded);
                return true;
            };
            f.resourcePath = [member](Component& c) {
                return ResourceTraits<M>::PathOf(static_cast<T&>(c).*member);
            };
        } else if constexpr (IsResourceList<M>::value) {
            using R = typename M::value_type;
            f.resourceKind = std::string(ResourceTraits<R>::kind);
            f.loadResources = [member](Component& c, const std::vector<std::string>& paths,
                                       std::string& error) {
                M list;
                for (const std::string& path : paths) {
                    R loaded{};
                    if (!path.empty()) {
                        loaded = ResourceTraits<R>::Load(path, error);
                        if (!loaded) return false;
                    }
                    list.push_back(std::move(loaded));
                }
                static_cast<T&>(c).*member = std::move(list);
                return true;
            };
            f.resourcePaths = [member](Component& c) {
                std::vector<std::string> paths;
                for (const R& item : static_cast<T&>(c).*member)
                    paths.push_back(ResourceTraits<R>::PathOf(item));
                return paths;
            };
        }
        type_.fields.push_back(std::move(f));
        return *this;
    }

public:
    /// An enumeration field, written in scene files by the names given.
    template <class E>
    requires std::is_enum_v<E> TypeBuilder& Field(std::string name, E T::*member,
                                                  std::initializer_list<std::pair<const char*, E>> names) {
        FieldInfo f;
        f.name = std::move(name);
        f.kind = FieldKind::Enum;
        for (auto& [text, value] : names) f.enumValues.emplace_back(text, static_cast<int>(value));
        f.address = [member](Component& c) -> void* { return &(static_cast<T&>(c).*member); };
        f.setEnum = [member](Component& c, int value) { static_cast<T&>(c).*member = static_cast<E>(value); };
        f.getEnum = [member](Component& c) { return static_cast<int>(static_cast<T&>(c).*member); };
        type_.fields.push_back(std::move(f));
        return *this;
    }

private:
    template <class M>
    static FieldKind KindOf(FieldInfo& f);
    ComponentType& type_;

public:
    /// Lets data call a public member function taking nothing, an int, a bool or a string by name.
    template <class C, class R, class... A>
    TypeBuilder& Method(std::string name, R (C::*fn)(A...));
    template <class C, class R, class... A>
    TypeBuilder& Method(std::string name, R (C::*fn)(A...) const);
    /// The component that data naming no object reaches; null from the function while there is none.
    TypeBuilder& StaticInstance(std::function<Component*()> instance) {
        type_.staticInstance = std::move(instance);
        return *this;
    }

private:
    template <class... A>
    static MethodArg ArgOf();
    template <class Fn, class... A>
    TypeBuilder& AddMethod(std::string name, Fn fn);
};

template <class Target>
void DescribeRefTarget(FieldInfo& f) {
    if constexpr (!std::is_same_v<Target, GameObject>) {
        f.refType = []() -> const ComponentType& { return ComponentType::Of<Target>(); };
        f.refAccepts = [](Component& c) { return dynamic_cast<Target*>(&c) != nullptr; };
    }
}

inline std::string FieldInfo::RefTypeName() const {
    return refType ? refType().name : "GameObject";
}

template <class T>
template <class M>
FieldKind TypeBuilder<T>::KindOf(FieldInfo& f) {
    if constexpr (std::is_same_v<M, bool>)
        return FieldKind::Bool;
    else if constexpr (std::is_same_v<M, int>)
        return FieldKind::Int;
    else if constexpr (std::is_same_v<M, float>)
        return FieldKind::Float;
    else if constexpr (std::is_same_v<M, std::string>)
        return FieldKind::String;
    else if constexpr (std::is_same_v<M, Vec2>)
        return FieldKind::Vec2;
    else if constexpr (std::is_same_v<M, Vec3>)
        return FieldKind::Vec3;
    else if constexpr (std::is_same_v<M, Color>)
        return FieldKind::Color;
    else if constexpr (std::is_same_v<M, std::vector<bool>>)
        return FieldKind::BoolList;
    else if constexpr (std::is_same_v<M, std::vector<int>>)
        return FieldKind::IntList;
    else if constexpr (std::is_same_v<M, std::vector<float>>)
        return FieldKind::FloatList;
    else if constexpr (std::is_same_v<M, std::vector<std::string>>)
        return FieldKind::StringList;
    else if constexpr (ResourceType<M>)
        return FieldKind::Resource;
    else if constexpr (IsResourceList<M>::value)
        return FieldKind::ResourceList;
    else if constexpr (IsRef<M>::value) {
        DescribeRefTarget<typename IsRef<M>::Target>(f);
        return FieldKind::Ref;
    } else if constexpr (IsRefList<M>::value) {
        DescribeRefTarget<typename IsRefList<M>::Target>(f);
        return FieldKind::RefList;
    } else {
        static_assert(sizeof(M) == 0, "unsupported field type");
    }
}

template <class T>
ComponentType& ComponentType::Storage() {
    // Made once; only the registry changes it afterwards (the name scene files use).
    static ComponentType type = [] {
        ComponentType t;
        t.name = ReadableTypeName(typeid(T));
        t.type = typeid(T);
        if constexpr (std::is_default_constructible_v<T>) t.create = [] { return std::make_unique<T>(); };
        if constexpr (std::is_copy_constructible_v<T>)
            t.clone = [](const Component& c) { return std::make_unique<T>(static_cast<const T&>(c)); };
        // A type updates when it overrides Update: then &T::Update names T's own member.
        t.updates = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
        if constexpr (requires(T & c, std::string & e) {
                          { c.OnSceneLoad(e) } -> std::same_as<bool>;
                      })
            t.onLoad = [](Component& c, std::string& e) { return static_cast<T&>(c).OnSceneLoad(e); };
        if constexpr (requires(TypeBuilder<T> & b) { T::Reflect(b); }) {
            TypeBuilder<T> b(t);
            T::Reflect(b);
        }
        return t;
    }();
    return type;
}

/// Component types by the names that scene files use.
class ComponentRegistry {
public:
    static ComponentRegistry& Global();

    template <class T>
    void Register(std::string name) {
        ComponentType& t = ComponentType::Storage<T>();
        t.name = name;
        byName_[std::move(name)] = &t;
    }

    const ComponentType* Find(std::string_view name) const {
        auto it = byName_.find(std::string(name));
        return it == byName_.end() ? nullptr : it->second;
    }

private:
    std::map<std::string, const ComponentType*, std::less<>> byName_;
};

namespace detail {
template <class... A>
struct MethodParam {
    using type = void;
};
template <class A>
struct MethodParam<A> {
    using type = std::remove_cvref_t<A>;
};
}  // namespace detail

template <class T>
template <class... A>
MethodArg TypeBuilder<T>::ArgOf() {
    static_assert(sizeof...(A) <= 1, "an operation for data takes at most one argument");
    if constexpr (sizeof...(A) == 0) {
        return MethodArg::None;
    } else {
        using Arg = typename detail::MethodParam<A...>::type;
        if constexpr (std::is_same_v<Arg, int>)
            return MethodArg::Int;
        else if constexpr (std::is_same_v<Arg, bool>)
            return MethodArg::Bool;
        else if constexpr (std::is_same_v<Arg, std::string>)
            return MethodArg::Text;
        else
            static_assert(sizeof(Arg) == 0, "an operation for data takes an int, a bool or a string");
    }
}

template <class T>
template <class Fn, class... A>
TypeBuilder<T>& TypeBuilder<T>::AddMethod(std::string name, Fn fn) {
    MethodInfo m;
    m.name = std::move(name);
    m.arg = ArgOf<A...>();
    m.call = [fn](Component& c, int number, const std::string& text) {
        T& self = static_cast<T&>(c);
        if constexpr (sizeof...(A) == 0) {
            (self.*fn)();
        } else {
            using Arg = typename detail::MethodParam<A...>::type;
            if constexpr (std::is_same_v<Arg, int>)
                (self.*fn)(number);
            else if constexpr (std::is_same_v<Arg, bool>)
                (self.*fn)(number != 0);
            else
                (self.*fn)(text);
        }
    };
    type_.methods.push_back(std::move(m));
    return *this;
}

template <class T>
template <class C, class R, class... A>
TypeBuilder<T>& TypeBuilder<T>::Method(std::string name, R (C::*fn)(A...)) {
    static_assert(std::is_base_of_v<C, T>, "an operation of the type or of a base of it");
    return AddMethod<decltype(fn), A...>(std::move(name), fn);
}

template <class T>
template <class C, class R, class... A>
TypeBuilder<T>& TypeBuilder<T>::Method(std::string name, R (C::*fn)(A...) const) {
    static_assert(std::is_base_of_v<C, T>, "an operation of the type or of a base of it");
    return AddMethod<decltype(fn), A...>(std::move(name), fn);
}

}  // namespace qb

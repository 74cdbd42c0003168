#pragma once
// Clips: curves over time on properties of an object and of objects below it, and events that
// call components' operations at times of the clip, loaded from JSON by resource path. The format is in
// docs/clip-format.md.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

class Component;
class GameObject;
struct ComponentType;
struct MethodInfo;

enum class ClipWrap { Once, Loop, Hold };
enum class ClipProperty { Position, Rotation, Scale, AnchoredPosition, Color, Fill, Active };

struct ClipKey {
    float time = 0;
    std::array<float, 4> value{};
};

struct ClipCurve {
    std::string path;  // below the clip's object; empty for the object itself
    ClipProperty property = ClipProperty::Position;
    int firstChannel = 0;  // "position.y" writes channel 1 only
    int channels = 3;
    bool step = false;
    std::vector<ClipKey> keys;  // in time order

    /// The value at a time: linear between neighbouring keys (a step curve holds the earlier one),
    /// the first key's value before it and the last key's after it.
    std::array<float, 4> Sample(float time) const;
};

/// Whom an event calls: a component on the player's object, on it or above it, or the type's
/// static instance.
enum class ClipEventTarget { Self, Parent, Instance };

struct ClipEvent {
    float time = 0;
    const ComponentType* type = nullptr;
    const MethodInfo* method = nullptr;
    ClipEventTarget target = ClipEventTarget::Self;
    int number = 0;  // the argument of an int or bool operation
    std::string text;

    /// The component the event calls when played on an object; null when there is none now
    /// (or it is being destroyed).
    Component* FindTarget(GameObject& object) const;
    /// Calls the operation on the target found now; false when there was none.
    bool Fire(GameObject& object) const;
};

class Clip {
public:
    /// The clip a resource path names ("Clips/HUD/ShowBuild" is Clips/HUD/ShowBuild.json), named
    /// after the path's last part; null, with an error logged, when it is missing or malformed.
    static std::shared_ptr<const Clip> Load(std::string_view resourcePath);
    /// The same, with the error line put into `error` instead of the log.
    static std::shared_ptr<const Clip> Load(std::string_view resourcePath, std::string& error);
    /// A clip from JSON text; null with a message naming the clip and the faulty entry.
    static std::shared_ptr<const Clip> Parse(std::string_view json, std::string name,
                                             std::string* error = nullptr);

    const std::string& Name() const { return name_; }
    /// Seconds; the last key's time unless the file gives a length.
    float Length() const { return length_; }
    ClipWrap Wrap() const { return wrap_; }
    const std::vector<ClipCurve>& Curves() const { return curves_; }
    /// In time order; events at the same time in file order.
    const std::vector<ClipEvent>& Events() const { return events_; }

    /// Puts the pose of a time (clamped to 0..Length) on the object and the objects below it.
    /// Curves whose object or component is missing are skipped; inactive objects are found too.
    void Apply(GameObject& root, float time) const;

private:
    static std::shared_ptr<const Clip> Parse(std::string_view json, std::string name,
                                             const std::string& label, std::string* error);

    std::string name_;
    float length_ = 0;
    ClipWrap wrap_ = ClipWrap::Once;
    std::vector<ClipCurve> curves_;
    std::vector<ClipEvent> events_;
};

}  // namespace qb

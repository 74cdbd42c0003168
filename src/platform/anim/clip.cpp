/*
 * Turns JSON text into immutable clips, poses an object tree from a clip at a given time, and
 * calls the component methods a clip's events name. Loading fetches text from resources and parses
 * it into curves and events, with the helpers throwing on the first fault and the inner Parse
 * turning that into null plus a message. Event types and methods are resolved while parsing, so
 * component types must be registered before a clip that names them is loaded. Posing samples each
 * curve into an array of up to four floats, then merges these into the current property value.
 * Target objects and components are looked up again on every pose or event, so a clip holds no
 * scene pointers and can be shared between players.
 */
#include "platform/anim/clip.h"

#include <algorithm>
#include <climits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/scene/resources.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace qb {

namespace {

using json = nlohmann::json;

// Carries a finished message from the reading helpers up to the inner Clip::Parse, which catches
// it, so it does not escape to callers of Load or Parse.
struct ClipError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Being noreturn, it lets the helpers use an iterator or pointer right after the check that guards
// it. `where` grows on the way down, as in "Open.json: curves[2].keys[0]".
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw ClipError(where + ": " + what);
}

struct PropertyInfo {
    std::string_view name;
    ClipProperty property;
    int arity;
    std::string_view channelNames;
};

// The arity is how many numbers a key of the whole property holds, and a letter's position in
// channelNames is its channel index. Properties with no channel letters accept no ".x" style
// suffix.
constexpr PropertyInfo PROPERTIES[] = {
    {"position", ClipProperty::Position, 3, "xyz"},
    {"rotation", ClipProperty::Rotation, 3, "xyz"},
    {"scale", ClipProperty::Scale, 3, "xyz"},
    {"anchoredPosition", ClipProperty::AnchoredPosition, 2, "xy"},
    {"color", ClipProperty::Color, 4, "rgba"},
    {"fill", ClipProperty::Fill, 1, ""},
    {"active", ClipProperty::Active, 1, ""},
};

/// "position" writes every channel, "position.y" one.
void ReadProperty(ClipCurve& c, const std::string& text, const std::string& where) {
    size_t dot = text.find('.');
    // Without a dot, `dot` is npos and substr takes the whole text.
    std::string_view base = std::string_view(text).substr(0, dot);
    for (const PropertyInfo& p : PROPERTIES) {
        if (p.name != base) continue;
        c.property = p.property;
        c.firstChannel = 0;
        c.channels = p.arity;
        if (dot == std::string::npos) return;
        std::string_view channel = std::string_view(text).substr(dot + 1);
        size_t index = p.channelNames.find(channel);
        // The size test is needed because find matches substrings: "position.xy" would be found at
        // index 0 and pass as channel x.
        if (channel.size() != 1 || index == std::string_view::npos)
            Fail(where, "no channel '" + std::string(channel) + "' on " + std::string(base));
        // "color.a" gives first channel 3 and one channel, so its keys hold a single number.
        c.firstChannel = static_cast<int>(index);
        c.channels = 1;
        return;
    }
    Fail(where, "unknown property '" + text + "'");
}

// Needs the property and channel count already set by ReadProperty. Values are packed from slot 0
// even for a single later channel; Write moves them to their place.
std::array<float, 4> ReadValue(const json& v, const ClipCurve& c, const std::string& where) {
    std::array<float, 4> out{};
    // Tested before the single-channel case, since active has one channel too but is written as a
    // boolean.
    if (c.property == ClipProperty::Active) {
        if (!v.is_boolean()) Fail(where, "expected true or false");
        out[0] = v.get<bool>() ? 1.0f : 0.0f;
        return out;
    }
    if (c.channels == 1) {
        if (!v.is_number()) Fail(where, "expected a number");
        out[0] = v.get<float>();
        return out;
    }
    bool ok = v.is_array() && v.size() == static_cast<size_t>(c.channels);
    // `ok` in the loop condition skips the elements when the value is not an array of the right
    // size.
    for (size_t i = 0; ok && i < v.size(); ++i) ok = v[i].is_number();
    if (!ok) Fail(where, "expected an array of " + std::to_string(c.channels) + " numbers");
    for (int i = 0; i < c.channels; ++i) out[i] = v[i].get<float>();
    return out;
}

ClipCurve ReadCurve(const json& j, const std::string& where) {
    if (!j.is_object()) Fail(where, "a curve must be a JSON object");
    ClipCurve c;
    for (auto& [key, value] : j.items())
        if (key != "path" && key != "property" && key != "interpolation" && key != "keys")
            Fail(where + "." + key, "unknown key");
    if (auto it = j.find("path"); it != j.end()) {
        if (!it->is_string()) Fail(where + ".path", "expected text");
        c.path = it->get<std::string>();
    }
    auto prop = j.find("property");
    if (prop == j.end() || !prop->is_string()) Fail(where + ".property", "every curve needs a property");
    ReadProperty(c, prop->get<std::string>(), where + ".property");
    // Active curves step by default, and "linear" below leaves that as it is. Blending 0 to 1
    // would otherwise flip the object halfway between two keys.
    c.step = c.property == ClipProperty::Active;
    if (auto it = j.find("interpolation"); it != j.end()) {
        if (*it == "step")
            c.step = true;
        else if (*it != "linear")
            Fail(where + ".interpolation", "expected \"linear\" or \"step\"");
    }
    auto keys = j.find("keys");
    // Refusing an empty list here is what lets Clip::Parse take keys.back() of every curve.
    if (keys == j.end() || !keys->is_array() || keys->empty())
        Fail(where + ".keys", "expected an array of [time, value] keys");
    for (size_t i = 0; i < keys->size(); ++i) {
        const json& k = (*keys)[i];
        std::string at = where + ".keys[" + std::to_string(i) + "]";
        if (!k.is_array() || k.size() != 2 || !k[0].is_number()) Fail(at, "expected [time, value]");
        ClipKey key{k[0].get<float>(), ReadValue(k[1], c, at)};
        if (key.time < 0) Fail(at, "a time cannot be negative");
        // Equal times pass, since two keys at one time make a jump: with [1, 0] and [1, 5],
        // sampling at 1 gives 5. Sample's binary search relies on this order.
        if (!c.keys.empty() && key.time < c.keys.back().time) Fail(at, "keys must be in time order");
        c.keys.push_back(key);
    }
    return c;
}

// to_string writes six decimals, so 1.5 arrives as "1.500000" and leaves as "1.5". The dot stops
// the trimming, so "10.000000" becomes "10." and then "10", keeping its own zero.
std::string FormatSeconds(float s) {
    std::string text = std::to_string(s);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
}

const char* ArgName(MethodArg arg) {
    switch (arg) {
        case MethodArg::None:
            return "no argument";
        case MethodArg::Int:
            return "an \"int\"";
        case MethodArg::Text:
            return "a \"text\"";
        case MethodArg::Bool:
            return "a \"bool\"";
    }
    return "";
}

// `length` must be the clip's final length, because event times are checked against it.
ClipEvent ReadEvent(const json& j, const std::string& where, float length) {
    if (!j.is_object()) Fail(where, "an event must be a JSON object");
    for (auto& [key, value] : j.items())
        if (key != "time" && key != "call" && key != "target" && key != "int" && key != "text" &&
            key != "bool")
            Fail(where + "." + key, "unknown key");
    ClipEvent e;
    auto time = j.find("time");
    if (time == j.end() || !time->is_number()) Fail(where + ".time", "expected a number of seconds");
    e.time = time->get<float>();
    // Both ends are allowed, so an event may sit exactly at the clip's end.
    if (e.time < 0 || e.time > length)
        Fail(where + ".time",
             FormatSeconds(e.time) + " s is outside the clip (0 to " + FormatSeconds(length) + " s)");

    auto call = j.find("call");
    // A missing or non-text call ends in the same error as one without a dot.
    std::string text = call != j.end() && call->is_string() ? call->get<std::string>() : "";
    size_t dot = text.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == text.size())
        Fail(where + ".call", "expected \"Type.Operation\"");
    // The split is at the first dot, so any later dot stays in the method name.
    std::string typeName = text.substr(0, dot), methodName = text.substr(dot + 1);
    // The event keeps raw pointers to the type and its method, so both must outlive the clip.
    e.type = ComponentRegistry::Global().Find(typeName);
    if (!e.type) Fail(where + ".call", "no component type '" + typeName + "'");
    e.method = e.type->FindMethod(methodName);
    if (!e.method) Fail(where + ".call", "no operation '" + methodName + "' on " + typeName);

    // Without a target the event keeps its default, Self.
    if (auto it = j.find("target"); it != j.end()) {
        if (*it == "self")
            e.target = ClipEventTarget::Self;
        else if (*it == "parent")
            e.target = ClipEventTarget::Parent;
        else if (*it == "instance")
            e.target = ClipEventTarget::Instance;
        else
            Fail(where + ".target", "expected \"self\", \"parent\" or \"instance\"");
    }
    if (e.target == ClipEventTarget::Instance && !e.type->staticInstance)
        Fail(where + ".target", typeName + " has no static instance");

    // Remembers which argument key was seen, so that a second one is refused with the first named
    // in the message.
    std::string given;
    for (const char* key : {"int", "text", "bool"})
        if (j.contains(key)) {
            if (!given.empty())
                Fail(where + "." + key, "an event takes one argument, \"" + given + "\" is given");
            given = key;
        }
    MethodArg arg = given == "int"    ? MethodArg::Int
                    : given == "text" ? MethodArg::Text
                    : given == "bool" ? MethodArg::Bool
                                      : MethodArg::None;
    // The argument must match the method's declared kind exactly. The ", not ..." part is added
    // only when both sides have an argument, giving for example: takes an "int", not a "text".
    if (arg != e.method->arg)
        Fail(where, text + " takes " + ArgName(e.method->arg) +
                        (arg == MethodArg::None || e.method->arg == MethodArg::None
                             ? ""
                             : std::string(", not ") + ArgName(arg)));
    if (arg == MethodArg::Int) {
        const json& v = j["int"];
        // The range is checked as long long before narrowing, so 2147483648 is refused rather than
        // wrapped. A number written as 3.0 is refused too, as JSON stores it as floating point.
        if (!v.is_number_integer() || v.get<long long>() < INT_MIN || v.get<long long>() > INT_MAX)
            Fail(where + ".int", "expected a whole number");
        e.number = v.get<int>();
    } else if (arg == MethodArg::Bool) {
        if (!j["bool"].is_boolean()) Fail(where + ".bool", "expected true or false");
        // A bool shares the int slot, as 1 or 0.
        e.number = j["bool"].get<bool>() ? 1 : 0;
    } else if (arg == MethodArg::Text) {
        if (!j["text"].is_string()) Fail(where + ".text", "expected text");
        e.text = j["text"].get<std::string>();
    }
    return e;
}

// An empty path means the object itself; null means nothing lies at the path, and Apply then skips
// the curve.
GameObject* Descend(GameObject& from, std::string_view path) {
    // Inactive objects count: a clip may switch them on.
    Transform* t = path.empty() ? &from.GetTransform() : from.GetTransform().FindAny(path);
    return t ? &t->GetGameObject() : nullptr;
}

// Starts from the current value so that untouched channels survive: "position.y" with 5 on (1, 2,
// 3) takes v[0] into channel 1 and gives (1, 5, 3). The overloads below work the same way.
Vec3 Write(Vec3 current, const ClipCurve& c, const std::array<float, 4>& v) {
    std::array<float, 3> ch{current.x, current.y, current.z};
    for (int i = 0; i < c.channels; ++i) ch[c.firstChannel + i] = v[i];
    return {ch[0], ch[1], ch[2]};
}

Vec2 Write(Vec2 current, const ClipCurve& c, const std::array<float, 4>& v) {
    std::array<float, 2> ch{current.x, current.y};
    for (int i = 0; i < c.channels; ++i) ch[c.firstChannel + i] = v[i];
    return {ch[0], ch[1]};
}

Color Write(Color current, const ClipCurve& c, const std::array<float, 4>& v) {
    std::array<float, 4> ch{current.r, current.g, current.b, current.a};
    for (int i = 0; i < c.channels; ++i) ch[c.firstChannel + i] = v[i];
    return {ch[0], ch[1], ch[2], ch[3]};
}

// A property whose component is not on the object is skipped without an error, so one clip can run
// on objects that differ.
void ApplyCurve(GameObject& o, const ClipCurve& c, const std::array<float, 4>& v) {
    Transform& t = o.GetTransform();
    switch (c.property) {
        case ClipProperty::Position:
            t.SetLocalPosition(Write(t.LocalPosition(), c, v));
            break;
        case ClipProperty::Rotation:
            // A whole rotation curve owns all three angles; a channel combines with the others as read back.
            t.SetLocalEulerAngles(Write(c.channels == 3 ? Vec3{} : t.LocalEulerAngles(), c, v));
            break;
        case ClipProperty::Scale:
            t.SetLocalScale(Write(t.LocalScale(), c, v));
            break;
        case ClipProperty::AnchoredPosition:
            if (auto* rt = o.GetComponent<RectTransform>())
                rt->anchoredPosition = Write(rt->anchoredPosition, c, v);
            break;
        case ClipProperty::Color:
            if (auto* g = o.GetComponent<Graphic>()) g->color = Write(g->color, c, v);
            break;
        case ClipProperty::Fill:
            if (auto* image = o.GetComponent<Image>()) image->fillAmount = v[0];
            break;
        case ClipProperty::Active:
            o.SetActive(v[0] >= 0.5f);
            break;
    }
}

}  // namespace

std::array<float, 4> ClipCurve::Sample(float time) const {
    // Parsed curves have at least one key; this covers a curve filled in by other code.
    if (keys.empty()) return {};
    // The last key at or before the time: equal times make an instant jump to the later key.
    auto after = std::upper_bound(keys.begin(), keys.end(), time,
                                  [](float t, const ClipKey& k) { return t < k.time; });
    if (after == keys.begin()) return keys.front().value;
    if (after == keys.end()) return keys.back().value;
    const ClipKey& a = *(after - 1);
    const ClipKey& b = *after;
    // Comes after the end cases, so past the last key a step curve gives that key's value too.
    if (step) return a.value;
    // The divisor cannot be zero: upper_bound gives a.time <= time < b.time, so the two keys
    // differ in time. With keys at 1 and 3, time 1.5 gives f = 0.25.
    float f = (time - a.time) / (b.time - a.time);
    std::array<float, 4> out{};
    for (size_t i = 0; i < out.size(); ++i) out[i] = Lerp(a.value[i], b.value[i], f);
    return out;
}

std::shared_ptr<const Clip> Clip::Parse(std::string_view text, std::string name, std::string* error) {
    // The label needs its own copy because the name is moved from in the call that follows.
    std::string label = name;
    return Parse(text, std::move(name), label, error);
}

// The order of reading matters: curves give the default length, an explicit length replaces it,
// and only then can events be checked against it. On a failure the partly filled clip is dropped,
// so callers get a complete clip or null.
std::shared_ptr<const Clip> Clip::Parse(std::string_view text, std::string name, const std::string& label,
                                        std::string* error) {
    try {
        json j = json::parse(text);
        if (!j.is_object()) Fail(label, "a clip must be a JSON object");
        auto clip = std::make_shared<Clip>();
        clip->name_ = std::move(name);
        for (auto& [key, value] : j.items())
            if (key != "length" && key != "wrap" && key != "curves" && key != "events")
                Fail(label + ": " + key, "unknown key");
        auto curves = j.find("curves");
        if (curves == j.end() || !curves->is_array()) Fail(label + ": curves", "expected an array of curves");
        for (size_t i = 0; i < curves->size(); ++i) {
            clip->curves_.push_back(ReadCurve((*curves)[i], label + ": curves[" + std::to_string(i) + "]"));
            // Keys are in time order, so the last one is the curve's latest; curves ending at 1.5
            // and 2 give a length of 2.
            clip->length_ = std::max(clip->length_, clip->curves_.back().keys.back().time);
        }
        if (auto it = j.find("length"); it != j.end()) {
            if (!it->is_number() || it->get<float>() < 0)
                Fail(label + ": length", "expected a number of seconds, 0 or more");
            // This may be shorter than the curves. With length 1 and keys at 0 and 2, Apply clamps
            // to 1 and the pose stops halfway between them.
            clip->length_ = it->get<float>();
        }
        if (auto it = j.find("wrap"); it != j.end()) {
            if (*it == "once")
                clip->wrap_ = ClipWrap::Once;
            else if (*it == "loop")
                clip->wrap_ = ClipWrap::Loop;
            else if (*it == "hold")
                clip->wrap_ = ClipWrap::Hold;
            else
                Fail(label + ": wrap", "expected \"once\", \"loop\" or \"hold\"");
        }
        if (auto events = j.find("events"); events != j.end()) {
            if (!events->is_array()) Fail(label + ": events", "expected an array of events");
            for (size_t i = 0; i < events->size(); ++i)
                clip->events_.push_back(
                    ReadEvent((*events)[i], label + ": events[" + std::to_string(i) + "]", clip->length_));
            // ClipPlayer walks this list forwards or backwards and relies on its order. The sort
            // is stable so that events at one time keep their file order.
            std::stable_sort(clip->events_.begin(), clip->events_.end(),
                             [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
        }
        return clip;
    } catch (const json::exception& e) {
        // Also catches type errors from the JSON library, not just syntax errors. ClipError texts
        // already begin with the label, so the next handler adds none.
        if (error) *error = label + ": not valid JSON (" + e.what() + ")";
    } catch (const ClipError& e) {
        if (error) *error = e.what();
    }
    return nullptr;
}

std::shared_ptr<const Clip> Clip::Load(std::string_view resourcePath) {
    std::string error;
    auto clip = Load(resourcePath, error);
    if (!clip) Log::Error(error);
    return clip;
}

// The name is the part after the last slash, while messages use the whole path with its extension,
// so clips of the same name in different folders can be told apart.
std::shared_ptr<const Clip> Clip::Load(std::string_view resourcePath, std::string& error) {
    std::string path(resourcePath);
    auto text = Resources::LoadText(path, {".json"});
    if (!text) {
        error = "no clip at '" + path + "'";
        return nullptr;
    }
    size_t slash = path.rfind('/');
    return Parse(*text, slash == std::string::npos ? path : path.substr(slash + 1), path + ".json", &error);
}

// Searches at the moment of the call, so components added or removed since loading are taken into
// account.
Component* ClipEvent::FindTarget(GameObject& object) const {
    Component* found = nullptr;
    auto ofType = [this](const GameObject& o) -> Component* {
        // Compares type identity, so a component of a derived type does not match; with several of
        // the same type the first in the list is taken.
        for (auto& c : o.Components())
            if (&c->Type() == type) return c.get();
        return nullptr;
    };
    switch (target) {
        case ClipEventTarget::Self:
            found = ofType(object);
            break;
        case ClipEventTarget::Parent:
            // Starts at the object itself and climbs until the first match, so the nearest
            // component wins; the root's null parent ends the walk.
            for (Transform* t = &object.GetTransform(); t && !found; t = t->Parent())
                found = ofType(t->GetGameObject());
            break;
        case ClipEventTarget::Instance:
            found = type->staticInstance ? type->staticInstance() : nullptr;
            break;
    }
    // One check for all three targets: a static instance can be null or on its way out just like a
    // found component.
    return found && !found->GetGameObject().IsDestroyed() ? found : nullptr;
}

bool ClipEvent::Fire(GameObject& object) const {
    Component* c = FindTarget(object);
    if (!c) return false;
    // Both argument slots are passed whatever the kind; ReadEvent filled just the one the method
    // takes. The call may destroy the component, so nothing touches it afterwards.
    method->call(*c, number, text);
    return true;
}

// Curves are applied in file order, each reading back what the earlier ones wrote. Separate
// "position.x" and "position.y" curves therefore combine, while a later whole-property curve
// overrides an earlier one.
void Clip::Apply(GameObject& root, float time) const {
    time = Clamp(time, 0, length_);
    for (const ClipCurve& c : curves_)
        if (GameObject* o = Descend(root, c.path)) ApplyCurve(*o, c, c.Sample(time));
}

}  // namespace qb

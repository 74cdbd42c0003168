// Plays a scenario's steps and reads the fields its expectations name.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>
#include <typeinfo>

#include "bot/scenario.h"
#include "game/singleton.h"
#include "platform/anim/animator.h"
#include "platform/anim/clip_player.h"
#include "platform/core/component_type.h"
#include "platform/device/file_store.h"
#include "platform/device/screen_capture.h"
#include "platform/ui/layout.h"

namespace qb {

namespace {

Component* FirstOfType(const GameObject& object, const ComponentType& type) {
    for (const auto& c : object.Components()) {
        Component* raw = c.get();  // typeid of a plain pointer's target: no call inside it
        if (raw && std::type_index(typeid(*raw)) == type.type) return raw;
    }
    for (const Transform* child : object.GetTransform().Children())
        if (Component* found = FirstOfType(child->GetGameObject(), type)) return found;
    return nullptr;
}

// The caller passes an operator already in text form; whatever is not one of the five tested here
// is taken as >=.
bool Compare(double a, const std::string& op, double b) {
    if (op == "==") return a == b;
    if (op == "!=") return a != b;
    if (op == "<") return a < b;
    if (op == "<=") return a <= b;
    if (op == ">") return a > b;
    return a >= b;
}

/// Whether `got` (as ReadField gives it) meets the condition.
bool Holds(const Condition& c, const std::string& got) {
    if (c.color) {
        // Colours come from bytes in scene files: equal to within half a byte's step.
        std::istringstream gotIn(got), valueIn(c.value);
        std::array<double, 4> g{0, 0, 0, 1}, v{0, 0, 0, 1};
        for (double& x : g) gotIn >> x;
        for (size_t i = 0; i < v.size() && valueIn >> v[i];) ++i;
        bool same = true;
        for (size_t i = 0; i < g.size(); ++i) same = same && std::abs(g[i] - v[i]) <= 0.5 / 255;
        return same == (c.op == "==");
    }
    double a = 0, b = 0;
    const char* gotEnd = got.data() + got.size();
    const char* valueEnd = c.value.data() + c.value.size();
    if (!c.quoted && std::from_chars(got.data(), gotEnd, a).ptr == gotEnd &&
        std::from_chars(c.value.data(), valueEnd, b).ptr == valueEnd)
        return Compare(a, c.op, b);
    return c.op == "==" ? got == c.value : got != c.value;
}

// %g keeps six significant digits, which hides float noise: 0.1f widened to double is not 0.1, but
// it prints as "0.1", so a condition "== 0.1" can hold. The price is that large values are
// rounded, 1234567 becoming "1.23457e+06".
std::string FormatFloat(float v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
    return buffer;
}

}  // namespace

GameObject* FindAnyObject(Engine& engine, const std::string& nameOrPath) {
    // An active object of the name comes first, as the game's own look-ups would find it.
    if (GameObject* active = engine.Find(nameOrPath)) return active;
    std::string_view path = nameOrPath;
    // A leading slash pins the first name to a root object. "/Canvas/Menu/Play" gives first
    // "Canvas" and rest "Menu/Play"; a plain "Play" gives first "Play" and an empty rest, so the
    // object itself is the answer.
    const bool anchored = !path.empty() && path.front() == '/';
    if (anchored) path.remove_prefix(1);
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    const std::string_view rest =
        slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // Then depth-first in scene order, as the engine's look-up goes, inactive objects included.
    std::vector<GameObject*> stack(engine.RootObjects().rbegin(), engine.RootObjects().rend());
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        // Skipping a destroyed object also skips its whole subtree, as its children are never
        // pushed.
        if (!o || o->IsDestroyed()) continue;
        if (o->Name() == first) {
            if (rest.empty()) return o;
            // When the remaining path is not found below this object, the search goes on, since
            // another object of the same name may hold it.
            if (Transform* t = o->GetTransform().FindAny(rest)) return &t->GetGameObject();
        }
        // Roots are the only objects on the stack for an anchored path, because children are not
        // pushed.
        if (anchored) continue;
        const auto& children = o->GetTransform().Children();
        // Pushed in reverse so that the first child is popped first, which keeps the visit in
        // scene order; the roots are stacked in reverse for the same reason.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(&(*it)->GetGameObject());
    }
    return nullptr;
}

Component* FindComponent(Engine& engine, const ComponentType& type, const std::string& object,
                         std::string& why) {
    if (!object.empty()) {
        GameObject* at = FindAnyObject(engine, object);
        if (!at) {
            why = "no object " + object;
            return nullptr;
        }
        for (const auto& c : at->Components()) {
            Component* raw = c.get();  // typeid of a plain pointer's target: no call inside it
            if (raw && std::type_index(typeid(*raw)) == type.type) return raw;
        }
        why = "no " + type.name + " on " + object;
        return nullptr;
    }
    for (GameObject* root : engine.RootObjects())
        if (root)
            if (Component* found = FirstOfType(*root, type)) return found;
    if (type.staticInstance)
        if (Component* instance = type.staticInstance()) return instance;
    why = "no " + type.name + " in the scene";
    return nullptr;
}

std::optional<std::string> ReadField(Engine& engine, const std::string& typeName,
                                     const std::string& fieldName, std::string& why,
                                     const std::string& object, std::optional<int> index) {
    if (typeName == "Transform") {
        GameObject* at = FindAnyObject(engine, object);
        if (!at) {
            why = "no object " + object;
            return std::nullopt;
        }
        const Vec3 p = at->GetTransform().Position();
        return FormatFloat(fieldName == "x" ? p.x : fieldName == "y" ? p.y : p.z);
    }
    const ComponentType* type = ComponentRegistry::Global().Find(typeName);
    const FieldInfo* field = type ? type->FindField(fieldName) : nullptr;
    const bool playing = type && !field && typeName == "ClipPlayer" && fieldName == "playing";
    const bool parameter = type && !field && typeName == "Animator";
    if (!field && !playing && !parameter) {
        why = type ? "no field " + typeName + "." + fieldName : "no component type " + typeName;
        return std::nullopt;
    }
    Component* component = FindComponent(engine, *type, object, why);
    if (!component) return std::nullopt;
    if (playing) return std::string(static_cast<ClipPlayer*>(component)->PlayingClip());
    if (parameter) return std::to_string(static_cast<Animator*>(component)->GetInteger(fieldName));
    void* value = field->address(*component);
    switch (field->kind) {
        case FieldKind::Bool:
            return *static_cast<bool*>(value) ? "true" : "false";
        case FieldKind::Int:
            return std::to_string(*static_cast<int*>(value));
        case FieldKind::Float:
            return FormatFloat(*static_cast<float*>(value));
        case FieldKind::String:
            return *static_cast<std::string*>(value);
        case FieldKind::Color: {
            const Color& c = *static_cast<Color*>(value);
            return FormatFloat(c.r) + " " + FormatFloat(c.g) + " " + FormatFloat(c.b) + " " +
                   FormatFloat(c.a);
        }
        case FieldKind::Resource:
            return field->resourcePath(*component);
        case FieldKind::ResourceList: {
            const std::vector<std::string> paths = field->resourcePaths(*component);
            if (!index || static_cast<size_t>(*index) >= paths.size()) {
                why = typeName + "." + fieldName + " has " + std::to_string(paths.size()) + " entries, no [" +
                      std::to_string(index.value_or(-1)) + "]";
                return std::nullopt;
            }
            return paths[static_cast<size_t>(*index)];
        }
        case FieldKind::Enum: {
            const int v = field->getEnum(*component);
            for (const auto& [name, e] : field->enumValues)
                if (e == v) return name;
            return std::to_string(v);
        }
        default:
            why = typeName + "." + fieldName + " is not a plain value";
            return std::nullopt;
    }
}

void ScenarioRunner::Step(int frames) {
    for (int i = 0; i < frames; ++i) {
        driver_.Step();
        // Counted before the callback, so the first frame is reported as 1. The count is not reset
        // by Run and carries on if the same runner plays another scenario.
        ++frames_;
        if (onFrame_) onFrame_(frames_);
    }
}

std::optional<std::string> ScenarioRunner::Check(const ScenarioStep& step, std::string& got) {
    using K = ScenarioStep::Kind;
    std::string why;
    switch (step.kind) {
        case K::Expect:
        case K::WaitUntil: {
            const Condition& c = step.condition;
            auto value = ReadField(engine_, c.type, c.field, why, c.object, c.index);
            if (!value) return why;
            got = *value;
            return Holds(c, got) ? std::optional<std::string>{} : std::optional<std::string>{""};
        }
        case K::ExpectActive:
        case K::ExpectInactive: {
            GameObject* object = FindAnyObject(engine_, step.name);
            if (!object) return "no object " + step.name;
            const bool active = object->ActiveInHierarchy();
            got = active ? "active" : "inactive";
            return active == (step.kind == K::ExpectActive) ? std::optional<std::string>{}
                                                            : std::optional<std::string>{""};
        }
        case K::ExpectSaved: {
            Save record;
            auto bytes = FileStore::Read(engine_.GetDevice().DataDir() / SaveFormat::FILE_NAME,
                                         SaveFormat::MAX_BYTES, why);
            if (!bytes || !DecodeSave(*bytes, record, why)) return "no readable save file: " + why;
            const auto json = SaveToJson(record);
            const auto& v = json.at(step.condition.field);
            if (v.is_array()) {
                // An ownership list, as the indexes of the items owned.
                got.clear();
                for (size_t i = 0; i < v.size(); ++i)
                    if (v[i].get<bool>()) got += (got.empty() ? "" : " ") + std::to_string(i);
                if (got.empty()) got = "none";
            } else {
                got = v.is_null() ? "absent" : v.is_boolean() ? (v.get<bool>() ? "true" : "false") : v.dump();
            }
            return Holds(step.condition, got) ? std::optional<std::string>{} : std::optional<std::string>{""};
        }
        case K::ExpectCalls:
            return CheckCalls(step, got);
        case K::ExpectCount:
            return CheckCount(step, got);
        case K::ExpectOrder:
            return CheckOrder(step, got);
        default:
            return std::nullopt;
    }
}

namespace {

const char* Plural(Observed service) {
    switch (service) {
        case Observed::Analytics:
            return "analytics";
        case Observed::Ad:
            return "ad requests";
        case Observed::Opened:
            return "opened addresses";
        case Observed::Progression:
            return "progression events";
        case Observed::Review:
            return "review requests";
        case Observed::Saves:
            return "saves";
    }
    return "";
}

const char* Word(Observed service) {
    switch (service) {
        case Observed::Analytics:
            return "analytics";
        case Observed::Ad:
            return "ad";
        case Observed::Opened:
            return "opened";
        case Observed::Progression:
            return "progression";
        case Observed::Review:
            return "review";
        case Observed::Saves:
            return "saves";
    }
    return "";
}

/// Whether a call matches the name a scenario gives; an analytics event matches by its name alone too.
bool Matches(Observed service, const std::string& call, const std::string& name) {
    return call == name || (service == Observed::Analytics && call.substr(0, call.find(',')) == name);
}

std::string Joined(const std::vector<std::string>& calls, const char* none) {
    std::string out;
    for (const std::string& call : calls) out += (out.empty() ? "" : "; ") + call;
    return out.empty() ? std::string("no ") + none : out;
}

}  // namespace

std::optional<std::vector<std::string>> ScenarioRunner::Calls(Observed service) const {
    switch (service) {
        case Observed::Opened:
            return engine_.GetDevice().OpenedUrls();
        case Observed::Ad:
            if (services_ && services_->ads) return services_->ads->Requests();
            break;
        case Observed::Analytics:
            if (services_ && services_->analytics) return DescribeAnalytics(services_);
            break;
        case Observed::Progression:
            if (services_ && services_->gameAnalytics) return services_->gameAnalytics->Events();
            break;
        case Observed::Review:
            if (services_ && services_->review) return services_->review->Requests();
            break;
        case Observed::Saves:
            break;
    }
    return std::nullopt;
}

size_t ScenarioRunner::SavesWritten() const {
    const Singleton* gm = Singleton::Instance();
    return gm ? static_cast<size_t>(gm->SavesWritten()) : 0;
}

std::optional<std::string> ScenarioRunner::CheckCalls(const ScenarioStep& step, std::string& got) {
    const auto calls = Calls(step.service);
    if (!calls) return std::string("no ") + Plural(step.service) + " recorded";
    auto matches = [&](const std::string& call) { return Matches(step.service, call, step.name); };
    const bool found = std::any_of(calls->begin(), calls->end(), matches);
    if (found != step.negated) return std::nullopt;
    std::vector<std::string> shown;
    for (const std::string& call : *calls)
        if (!step.negated || matches(call)) shown.push_back(call);
    got = Joined(shown, Plural(step.service));
    return "";
}

std::optional<std::string> ScenarioRunner::CheckCount(const ScenarioStep& step, std::string& got) {
    size_t count = 0;
    const size_t from = countedFrom_.count(step.service) ? countedFrom_.at(step.service) : 0;
    if (step.service == Observed::Saves) {
        count = SavesWritten() - std::min(from, SavesWritten());
    } else {
        const auto calls = Calls(step.service);
        if (!calls) return std::string("no ") + Plural(step.service) + " recorded";
        for (size_t i = from; i < calls->size(); ++i)
            if (step.name.empty() || Matches(step.service, (*calls)[i], step.name)) ++count;
    }
    got = std::to_string(count);
    return Holds(step.condition, got) ? std::optional<std::string>{} : std::optional<std::string>{""};
}

std::optional<std::string> ScenarioRunner::CheckOrder(const ScenarioStep& step, std::string& got) {
    const auto calls = Calls(step.service);
    if (!calls) return std::string("no ") + Plural(step.service) + " recorded";
    // Each in turn after the one before; others may come between.
    size_t next = 0;
    for (const std::string& call : *calls)
        if (next < step.names.size() && Matches(step.service, call, step.names[next])) ++next;
    if (next == step.names.size()) return std::nullopt;
    got = Joined(*calls, Plural(step.service));
    return "";
}

std::optional<std::string> ScenarioRunner::CallMethod(const MethodCall& call) {
    const ComponentType* type = ComponentRegistry::Global().Find(call.type);
    const MethodInfo* method = type ? type->FindMethod(call.method) : nullptr;
    if (!method) return "no operation " + call.type + "." + call.method;
    std::string why;
    Component* component = FindComponent(engine_, *type, call.object, why);
    if (!component) return why;
    method->call(*component, call.number, call.text);
    return std::nullopt;
}

namespace {

/// The first place where `now` differs from `before`, as "runner.finish"; empty when nowhere.
std::string FirstDifference(const nlohmann::ordered_json& before, const nlohmann::ordered_json& now,
                            const std::string& at = "") {
    if (before.is_object() && now.is_object()) {
        for (const auto& [key, value] : before.items()) {
            const std::string where = at.empty() ? key : at + "." + key;
            // This test must precede now[key]: on a const json, operator[] requires the key to
            // exist.
            if (!now.contains(key)) return where;
            if (std::string d = FirstDifference(value, now[key], where); !d.empty()) return d;
        }
        // Keys that were added count as differences too, but are reported only after all the old
        // keys proved equal.
        for (const auto& [key, value] : now.items())
            if (!before.contains(key)) return at.empty() ? key : at + "." + key;
        return "";
    }
    // Arrays are compared whole, so a changed element is reported under the path of its array.
    return before == now ? "" : at;
}

// Follows a dotted path from FirstDifference: "runner.finish" takes "runner", restarts at 7, takes
// "finish", and stops as 14 passes the length 13. A missing key leads to the static null value,
// which is not an object, so the rest of the path stays there and dumps as "null". Being static,
// it can be returned by reference.
const nlohmann::ordered_json& At(const nlohmann::ordered_json& state, const std::string& path) {
    static const nlohmann::ordered_json none;
    const nlohmann::ordered_json* j = &state;
    for (size_t start = 0; j && start <= path.size();) {
        size_t dot = path.find('.', start);
        if (dot == std::string::npos) dot = path.size();
        const std::string key = path.substr(start, dot - start);
        j = j->is_object() && j->contains(key) ? &(*j)[key] : &none;
        start = dot + 1;
    }
    return *j;
}

}  // namespace

// Needs an earlier Remember step, as the stored state is dereferenced directly. It works on a
// copy, so one remembered state can serve several checks.
std::optional<std::string> ScenarioRunner::CheckUnchanged(std::string& expected, std::string& got) {
    nlohmann::ordered_json now = DumpState(engine_, frames_, services_);
    nlohmann::ordered_json before = *remembered_;
    // Dropped from both sides so that the passing of frames is not itself a difference.
    now.erase("frame");
    before.erase("frame");
    const std::string where = FirstDifference(before, now);
    if (where.empty()) return std::nullopt;
    expected = where + " unchanged (" + At(before, where).dump() + ")";
    got = At(now, where).dump();
    return "";
}

namespace {

/// What a failed expectation expected, as its line says it.
std::string Expected(const ScenarioStep& step) {
    using K = ScenarioStep::Kind;
    const std::string name = step.name.empty() ? "" : " \"" + step.name + "\"";
    switch (step.kind) {
        case K::ExpectActive:
            return "active " + step.name;
        case K::ExpectInactive:
            return "inactive " + step.name;
        case K::ExpectCalls:
            if (step.service == Observed::Review)
                return std::string(step.negated ? "no " : "") + "review requested";
            return (step.negated ? "no " : "") + std::string(Word(step.service)) + name;
        case K::ExpectCount:
            return "count " + std::string(Word(step.service)) + name + " " + step.condition.op + " " +
                   step.condition.value;
        case K::ExpectOrder: {
            std::string out = std::string("order ") + Word(step.service);
            for (const std::string& n : step.names) out += " \"" + n + "\"";
            return out;
        }
        case K::ExpectSaved:
            return "saved " + step.condition.field + " " + step.condition.op + " " + step.condition.value;
        default:
            return step.condition.Text();
    }
}

}  // namespace

int ScenarioRunner::FramesOf(const ScenarioStep& step) const {
    if (!step.seconds) return step.frames;
    return static_cast<int>(std::lround(*step.seconds / static_cast<double>(driver_.FrameTime())));
}

bool ScenarioRunner::Run(const Scenario& scenario, std::string& failure,
                         const std::function<void(long long)>& onFrame) {
    using K = ScenarioStep::Kind;
    onFrame_ = onFrame;
    auto* input = dynamic_cast<ScriptedInput*>(engine_.GetInputSource());
    for (const ScenarioStep& step : scenario.steps) {
        const std::string where = scenario.file + ":" + std::to_string(step.line) + ": ";
        auto fail = [&](const std::string& what) {
            failure = where + what;
            return false;
        };
        switch (step.kind) {
            case K::Open: {
                Singleton* gm = Singleton::Instance();
                int level = 0;
                const std::string digits = step.name.rfind("Level", 0) == 0 ? step.name.substr(5) : "";
                const char* end = digits.data() + digits.size();
                if (gm && !digits.empty() && std::from_chars(digits.data(), end, level).ptr == end &&
                    level > 0) {
                    // At the start the game manager is already opening the saved level: asking again
                    // would be a second opening (banner request and all) that the game never makes.
                    const bool openingIt =
                        frames_ == 0 && engine_.SceneLoadPending() && gm->currentLevel == level;
                    gm->currentLevel = level;
                    if (!openingIt) gm->OpenLevel();
                } else {
                    engine_.LoadScene(step.name);
                }
                Step();
                if (engine_.ActiveSceneName() != step.name &&
                    engine_.ActiveSceneName() != "Level" + std::to_string(gm ? gm->currentLevelReal : 0))
                    return fail("expected scene " + step.name + " open, got " + engine_.ActiveSceneName());
                break;
            }
            case K::Tap:
            case K::Hold: {
                GameObject* object = engine_.Find(step.name);
                if (!object || !object->ActiveInHierarchy())
                    return fail("expected an active element " + step.name + ", got " +
                                (object ? "inactive" : "none on the screen"));
                auto rect = UiScreenRect(*object);
                if (!rect) return fail("expected " + step.name + " on the screen, got no screen rectangle");
                input->TouchDown(rect->Center());
                if (step.kind == K::Tap) {
                    Step(2);
                    input->TouchUp();
                    Step();
                }
                break;
            }
            case K::Touch:
                input->TouchDown(step.at);
                Step(2);
                input->TouchUp();
                Step();
                break;
            case K::Place: {
                GameObject* object = FindAnyObject(engine_, step.name);
                if (!object) return fail("no object " + step.name);
                Vec3 p = object->GetTransform().Position();
                if (step.place[0]) p.x = *step.place[0];
                if (step.place[1]) p.y = *step.place[1];
                if (step.place[2]) p.z = *step.place[2];
                object->GetTransform().SetPosition(p);
                break;
            }
            case K::Remember:
                remembered_ = DumpState(engine_, frames_, services_);
                countedFrom_.clear();
                for (Observed service : {Observed::Analytics, Observed::Ad, Observed::Opened,
                                         Observed::Progression, Observed::Review})
                    if (auto calls = Calls(service)) countedFrom_[service] = calls->size();
                countedFrom_[Observed::Saves] = SavesWritten();
                break;
            case K::ExpectUnchanged: {
                std::string expected, got;
                if (CheckUnchanged(expected, got)) return fail("expected " + expected + ", got " + got);
                break;
            }
            case K::Release:
                input->TouchUp();
                Step();
                break;
            case K::Key:
                input->TapKey(step.name);
                Step();
                break;
            case K::HoldKey:
                input->PressKey(step.name);
                break;
            case K::ReleaseKey:
                input->ReleaseKey(step.name);
                Step();
                break;
            case K::Fps:
                driver_.SetFrameTime(1.0f / step.fps);
                break;
            case K::Call:
                if (auto miss = CallMethod(step.call)) return fail(*miss);
                break;
            case K::WaitFrames:
                Step(FramesOf(step));
                break;
            case K::Capture:
                if (!ScreenCapture::CaptureScreenshot(step.name)) return fail("cannot write " + step.name);
                break;
            case K::WaitUntil: {
                std::string got;
                const int limit = FramesOf(step);
                for (int i = 0;; ++i) {
                    std::optional<std::string> miss = Check(step, got);
                    if (!miss) break;
                    if (!miss->empty()) return fail(*miss);
                    if (i >= limit)
                        return fail("expected " + step.condition.Text() + " within " + std::to_string(limit) +
                                    " frames, got " + got);
                    Step();
                }
                break;
            }
            default: {
                std::string got;
                std::optional<std::string> miss = Check(step, got);
                if (!miss) break;
                if (!miss->empty()) return fail(*miss);
                return fail("expected " + Expected(step) + ", got " + got);
            }
        }
    }
    return true;
}

}  // namespace qb

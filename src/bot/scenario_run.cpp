// Plays a scenario's steps and reads the fields its expectations name.
#include <algorithm>
#include <charconv>
#include <cmath>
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
    double a = 0, b = 0;
    const char* gotEnd = got.data() + got.size();
    const char* valueEnd = c.value.data() + c.value.size();
    if (!c.quoted && std::from_chars(got.data(), gotEnd, a).ptr == gotEnd &&
        std::from_chars(c.value.data(), valueEnd, b).ptr == valueEnd)
        return Compare(a, c.op, b);
    return c.op == "==" ? got == c.value : got != c.value;
}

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
        if (!o || o->IsDestroyed()) continue;
        if (o->Name() == first) {
            if (rest.empty()) return o;
            if (Transform* t = o->GetTransform().FindAny(rest)) return &t->GetGameObject();
        }
        if (anchored) continue;
        const auto& children = o->GetTransform().Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(&(*it)->GetGameObject());
    }
    return nullptr;
}

std::optional<std::string> ReadField(Engine& engine, const std::string& typeName,
                                     const std::string& fieldName, std::string& why,
                                     const std::string& object) {
    GameObject* at = nullptr;
    if (!object.empty() && !(at = FindAnyObject(engine, object))) {
        why = "no object " + object;
        return std::nullopt;
    }
    if (typeName == "Transform") {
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
    Component* component = nullptr;
    if (at) {
        for (const auto& c : at->Components()) {
            Component* raw = c.get();
            if (!component && raw && std::type_index(typeid(*raw)) == type->type) component = raw;
        }
        if (!component) {
            why = "no " + typeName + " on " + object;
            return std::nullopt;
        }
    }
    for (GameObject* root : engine.RootObjects())
        if (!component && root && (component = FirstOfType(*root, *type))) break;
    if (!component && type->staticInstance) component = type->staticInstance();
    if (!component) {
        why = "no " + typeName + " in the scene";
        return std::nullopt;
    }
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
        case FieldKind::Resource:
            return field->resourcePath(*component);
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
            auto value =
                ReadField(engine_, step.condition.type, step.condition.field, why, step.condition.object);
            if (!value) return why;
            got = *value;
            return Holds(step.condition, got) ? std::optional<std::string>{} : std::optional<std::string>{""};
        }
        case K::ExpectActive: {
            GameObject* object = FindAnyObject(engine_, step.name);
            if (!object) return "no object " + step.name;
            got = object->ActiveInHierarchy() ? "active" : "inactive";
            return object->ActiveInHierarchy() ? std::optional<std::string>{}
                                               : std::optional<std::string>{""};
        }
        case K::ExpectSaved: {
            Save record;
            auto bytes = FileStore::Read(engine_.GetDevice().DataDir() / SaveFormat::FILE_NAME,
                                         SaveFormat::MAX_BYTES, why);
            if (!bytes || !DecodeSave(*bytes, record, why)) return "no readable save file: " + why;
            const auto json = SaveToJson(record);
            const auto& v = json.at(step.condition.field);
            got = v.is_boolean() ? (v.get<bool>() ? "true" : "false") : v.dump();
            return Holds(step.condition, got) ? std::optional<std::string>{} : std::optional<std::string>{""};
        }
        case K::ExpectAnalytics:
            return CheckCalls(step, "analytics", got);
        case K::ExpectAd:
            return CheckCalls(step, "ad requests", got);
        case K::ExpectOpened:
            return CheckCalls(step, "opened addresses", got);
        default:
            return std::nullopt;
    }
}

std::optional<std::string> ScenarioRunner::CheckCalls(const ScenarioStep& step, const char* what,
                                                      std::string& got) {
    using K = ScenarioStep::Kind;
    std::vector<std::string> calls;
    if (step.kind == K::ExpectOpened) {
        calls = engine_.GetDevice().OpenedUrls();
    } else if (step.kind == K::ExpectAd) {
        if (!services_ || !services_->ads) return std::string("no ") + what + " recorded";
        calls = services_->ads->Requests();
    } else {
        if (!services_ || !services_->analytics) return std::string("no ") + what + " recorded";
        calls = DescribeAnalytics(services_);
    }
    // An analytics event matches by its name alone too.
    auto matches = [&](const std::string& call) {
        return call == step.name ||
               (step.kind == K::ExpectAnalytics && call.substr(0, call.find(',')) == step.name);
    };
    const bool found = std::any_of(calls.begin(), calls.end(), matches);
    if (found != step.negated) return std::nullopt;
    got.clear();
    for (const std::string& call : calls)
        if (!step.negated || matches(call)) got += (got.empty() ? "" : "; ") + call;
    if (got.empty()) got = std::string("no ") + what;
    return "";
}

namespace {

/// The first place where `now` differs from `before`, as "runner.finish"; empty when nowhere.
std::string FirstDifference(const nlohmann::ordered_json& before, const nlohmann::ordered_json& now,
                            const std::string& at = "") {
    if (before.is_object() && now.is_object()) {
        for (const auto& [key, value] : before.items()) {
            const std::string where = at.empty() ? key : at + "." + key;
            if (!now.contains(key)) return where;
            if (std::string d = FirstDifference(value, now[key], where); !d.empty()) return d;
        }
        for (const auto& [key, value] : now.items())
            if (!before.contains(key)) return at.empty() ? key : at + "." + key;
        return "";
    }
    return before == now ? "" : at;
}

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

std::optional<std::string> ScenarioRunner::CheckUnchanged(std::string& expected, std::string& got) {
    nlohmann::ordered_json now = DumpState(engine_, frames_, services_);
    nlohmann::ordered_json before = *remembered_;
    now.erase("frame");
    before.erase("frame");
    const std::string where = FirstDifference(before, now);
    if (where.empty()) return std::nullopt;
    expected = where + " unchanged (" + At(before, where).dump() + ")";
    got = At(now, where).dump();
    return "";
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
            case K::WaitFrames:
                Step(step.frames);
                break;
            case K::Capture:
                if (!ScreenCapture::CaptureScreenshot(step.name)) return fail("cannot write " + step.name);
                break;
            case K::WaitUntil: {
                std::string got;
                for (int i = 0;; ++i) {
                    std::optional<std::string> miss = Check(step, got);
                    if (!miss) break;
                    if (!miss->empty()) return fail(*miss);
                    if (i >= step.frames)
                        return fail("expected " + step.condition.Text() + " within " +
                                    std::to_string(step.frames) + " frames, got " + got);
                    Step();
                }
                break;
            }
            default: {
                std::string got;
                std::optional<std::string> miss = Check(step, got);
                if (!miss) break;
                if (!miss->empty()) return fail(*miss);
                const std::string no = step.negated ? "no " : "";
                std::string expected =
                    step.kind == K::ExpectActive      ? "active " + step.name
                    : step.kind == K::ExpectAnalytics ? no + "analytics \"" + step.name + "\""
                    : step.kind == K::ExpectAd        ? no + "ad \"" + step.name + "\""
                    : step.kind == K::ExpectOpened    ? no + "opened \"" + step.name + "\""
                    : step.kind == K::ExpectSaved     ? "saved " + step.condition.field + " " +
                                                        step.condition.op + " " + step.condition.value
                                                  : step.condition.Text();
                return fail("expected " + expected + ", got " + got);
            }
        }
    }
    return true;
}

}  // namespace qb

// Plays a scenario's steps and reads the fields its expectations name.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <typeinfo>

#include "bot/scenario.h"
#include "game/singleton.h"
#include "platform/core/component_type.h"
#include "platform/device/file_store.h"
#include "platform/ui/layout.h"

namespace qb {

namespace {

Component* FirstOfType(const GameObject& object, const ComponentType& type) {
    for (const auto& c : object.Components())
        if (c && std::type_index(typeid(*c)) == type.type) return c.get();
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

std::optional<std::string> ReadField(Engine& engine, const std::string& typeName, const std::string& fieldName,
                                     std::string& why, const std::string& object) {
    if (typeName == "Transform") {
        GameObject* at = engine.Find(object);
        if (!at) {
            why = "no object " + object;
            return std::nullopt;
        }
        const Vec3 p = at->GetTransform().Position();
        return FormatFloat(fieldName == "x" ? p.x : fieldName == "y" ? p.y : p.z);
    }
    const ComponentType* type = ComponentRegistry::Global().Find(typeName);
    const FieldInfo* field = type ? type->FindField(fieldName) : nullptr;
    if (!field) {
        why = type ? "no field " + typeName + "." + fieldName : "no component type " + typeName;
        return std::nullopt;
    }
    Component* component = nullptr;
    if (!object.empty()) {
        GameObject* at = engine.Find(object);
        if (!at) {
            why = "no object " + object;
            return std::nullopt;
        }
        for (const auto& c : at->Components())
            if (!component && c && std::type_index(typeid(*c)) == type->type) component = c.get();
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
    void* at = field->address(*component);
    switch (field->kind) {
        case FieldKind::Bool: return *static_cast<bool*>(at) ? "true" : "false";
        case FieldKind::Int: return std::to_string(*static_cast<int*>(at));
        case FieldKind::Float: return FormatFloat(*static_cast<float*>(at));
        case FieldKind::String: return *static_cast<std::string*>(at);
        case FieldKind::Enum: {
            const int value = field->getEnum(*component);
            for (const auto& [name, v] : field->enumValues)
                if (v == value) return name;
            return std::to_string(value);
        }
        default: why = typeName + "." + fieldName + " is not a plain value"; return std::nullopt;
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
            auto value = ReadField(engine_, step.condition.type, step.condition.field, why, step.condition.object);
            if (!value) return why;
            got = *value;
            return Holds(step.condition, got) ? std::optional<std::string>{} : std::optional<std::string>{""};
        }
        case K::ExpectActive: {
            GameObject* object = engine_.Find(step.name);
            got = !object ? "inactive or missing" : object->ActiveInHierarchy() ? "active" : "inactive";
            return object && object->ActiveInHierarchy() ? std::optional<std::string>{} : std::optional<std::string>{""};
        }
        case K::ExpectSaved: {
            Save record;
            auto bytes = FileStore::Read(engine_.GetDevice().DataDir() / SaveFormat::FILE_NAME, SaveFormat::MAX_BYTES, why);
            if (!bytes || !DecodeSave(*bytes, record, why)) return "no readable save file: " + why;
            const auto json = SaveToJson(record);
            const auto& v = json.at(step.condition.field);
            got = v.is_boolean() ? (v.get<bool>() ? "true" : "false") : v.dump();
            return Holds(step.condition, got) ? std::optional<std::string>{} : std::optional<std::string>{""};
        }
        case K::ExpectAnalytics: {
            got.clear();
            if (!analytics_) return "no analytics recorded";
            for (const AnalyticsEvent& e : *analytics_) {
                const std::string described = Describe(e.name, e.parameters);
                if (e.name == step.name || described == step.name) return std::nullopt;
                got += (got.empty() ? "" : "; ") + described;
            }
            if (got.empty()) got = "no events";
            return "";
        }
        default: return std::nullopt;
    }
}

bool ScenarioRunner::Run(const Scenario& scenario, std::string& failure, const std::function<void(long long)>& onFrame) {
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
                if (gm && !digits.empty() && std::from_chars(digits.data(), end, level).ptr == end && level > 0) {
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
                    return fail("expected an active element " + step.name + ", got " + (object ? "inactive" : "none on the screen"));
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
            case K::Release: input->TouchUp(); Step(); break;
            case K::Key: input->TapKey(step.name); Step(); break;
            case K::WaitFrames: Step(step.frames); break;
            case K::WaitUntil: {
                std::string got;
                for (int i = 0;; ++i) {
                    std::optional<std::string> miss = Check(step, got);
                    if (!miss) break;
                    if (!miss->empty()) return fail(*miss);
                    if (i >= step.frames)
                        return fail("expected " + step.condition.Text() + " within " + std::to_string(step.frames) +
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
                std::string expected = step.kind == K::ExpectActive ? "active " + step.name
                                       : step.kind == K::ExpectAnalytics ? "analytics \"" + step.name + "\""
                                       : step.kind == K::ExpectSaved ? "saved " + step.condition.field + " " +
                                                                          step.condition.op + " " + step.condition.value
                                                                     : step.condition.Text();
                return fail("expected " + expected + ", got " + got);
            }
        }
    }
    return true;
}

}  // namespace qb

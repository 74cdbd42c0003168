#include "bot/observed.h"

#include "bot/scenario.h"
#include "game/save.h"
#include "platform/core/component_type.h"
#include "platform/device/file_store.h"
#include "platform/sdk/services.h"

namespace qb {

namespace {

/// Every plain field of the type's first component, as ReadField reads it; null without one.
nlohmann::ordered_json Fields(Engine& engine, const std::string& typeName) {
    const ComponentType* type = ComponentRegistry::Global().Find(typeName);
    if (!type) return nullptr;
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const FieldInfo& f : type->fields) {
        if (f.kind != FieldKind::Bool && f.kind != FieldKind::Int && f.kind != FieldKind::Float &&
            f.kind != FieldKind::String && f.kind != FieldKind::Enum)
            continue;
        std::string why;
        auto value = ReadField(engine, typeName, f.name, why);
        if (!value) return nullptr;
        if (f.kind == FieldKind::Bool)
            out[f.name] = *value == "true";
        else if (f.kind == FieldKind::Int)
            out[f.name] = std::stoll(*value);
        else if (f.kind == FieldKind::Float)
            out[f.name] = std::stod(*value);
        else
            out[f.name] = *value;
    }
    return out;
}

}  // namespace

void ObserveServices(EngineConfig& config, ObservedAnalytics** analytics) {
    config.platform.services = [analytics](Engine& engine) {
        auto observed = std::make_unique<ObservedAnalytics>(engine.Events());
        *analytics = observed.get();
        return std::make_unique<Services>(std::make_unique<SimulatedAds>(engine), std::move(observed),
                                          std::make_unique<SimulatedGameAnalytics>(),
                                          std::make_unique<SimulatedStoreReview>());
    };
}

nlohmann::ordered_json DumpState(Engine& engine, long long frame, const ObservedAnalytics* analytics) {
    nlohmann::ordered_json out;
    out["frame"] = frame;
    out["scene"] = engine.ActiveSceneName();
    out["gameManager"] = Fields(engine, "Singleton");
    out["runner"] = Fields(engine, "MainCharacter");
    out["hud"] = Fields(engine, "HUD");
    Save record;
    std::string why;
    auto bytes =
        FileStore::Read(engine.GetDevice().DataDir() / SaveFormat::FILE_NAME, SaveFormat::MAX_BYTES, why);
    out["save"] =
        bytes && DecodeSave(*bytes, record, why) ? SaveToJson(record) : nlohmann::ordered_json(nullptr);
    if (analytics) {
        nlohmann::ordered_json events = nlohmann::ordered_json::array();
        for (const AnalyticsEvent& e : analytics->Sent()) events.push_back(Describe(e.name, e.parameters));
        out["analytics"] = events;
    }
    return out;
}

}  // namespace qb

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
        // Other kinds are skipped before ReadField, so they can't turn the whole result into null.
        if (f.kind != FieldKind::Bool && f.kind != FieldKind::Int && f.kind != FieldKind::Float &&
            f.kind != FieldKind::String && f.kind != FieldKind::Enum)
            continue;
        std::string why;
        auto value = ReadField(engine, typeName, f.name, why);
        // One failed read drops the fields already gathered: the result is complete or null, never
        // partial.
        if (!value) return nullptr;
        // ReadField gives text, so the value is turned back into its JSON type: "true" becomes
        // true and "3" becomes 3, while strings and enums stay text.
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

void ObserveServices(EngineConfig& config, ObservedServices* observed) {
    config.platform.services = [observed](Engine& engine) {
        auto analytics = std::make_unique<ObservedAnalytics>(engine.Events());
        auto ads = std::make_unique<ObservedAds>(engine);
        auto gameAnalytics = std::make_unique<ObservedGameAnalytics>();
        auto review = std::make_unique<ObservedStoreReview>();
        observed->analytics = analytics.get();
        observed->ads = ads.get();
        observed->gameAnalytics = gameAnalytics.get();
        observed->review = review.get();
        return std::make_unique<Services>(std::move(ads), std::move(analytics), std::move(gameAnalytics),
                                          std::move(review));
    };
}

std::vector<std::string> DescribeAnalytics(const ObservedServices* observed) {
    std::vector<std::string> out;
    // Gives an empty list for unobserved services too, so DumpState tests the pointer first.
    if (observed && observed->analytics)
        for (const AnalyticsEvent& e : observed->analytics->Sent())
            out.push_back(Describe(e.name, e.parameters));
    return out;
}

nlohmann::ordered_json DumpState(Engine& engine, long long frame, const ObservedServices* observed) {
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
    // Unobserved services show as null, not as a run that called nothing.
    out["analytics"] = observed && observed->analytics ? nlohmann::ordered_json(DescribeAnalytics(observed))
                                                       : nlohmann::ordered_json(nullptr);
    out["ads"] = observed && observed->ads ? nlohmann::ordered_json(observed->ads->Requests())
                                           : nlohmann::ordered_json(nullptr);
    out["progression"] = observed && observed->gameAnalytics
                             ? nlohmann::ordered_json(observed->gameAnalytics->Events())
                             : nlohmann::ordered_json(nullptr);
    out["reviews"] = observed && observed->review ? nlohmann::ordered_json(observed->review->Requests())
                                                  : nlohmann::ordered_json(nullptr);
    out["opened"] = engine.GetDevice().OpenedUrls();
    return out;
}

}  // namespace qb

#pragma once
// The analytics events the game sends, with their parameters in order: the whole catalogue. Level
// events go with their game-analytics progression event (hud/level_events.h); the others are sent
// through the functions here, so each parameter list has one place where its order is written down.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sdk/analytics.h"

namespace qb {

/// The "state" of an event about an attempt and its outcome.
enum class EventState { Attempt, Success, Failure };
/// "attempt", "success", "failure".
const char* EventStateName(EventState state);

/// The advertising events: "banner_show", "fs_show" (interstitial), "rv_show" (rewarded video).
enum class AdShow { Banner, Interstitial, Rewarded };
void LogAdShow(AdShow format, EventState state);

/// "soft_currency_purchase" with "state" and "type" = the pick screen's mode ("Character", "Color").
void LogPurchase(EventState state, const std::string& mode);
/// After a purchase has given and selected an item: "soft_currency_use" with "attempt", then with
/// "success", each with "customization_id" = the item's index (a 64-bit integer).
void LogCustomizationUse(int64_t item);

/// What a parameter's value may be.
enum class ParameterKind { Int32, Int64, Text };
struct CatalogueParameter {
    std::string_view name;
    ParameterKind kind;
    std::vector<std::string_view> values;  // for text: the values allowed; empty: any
};
struct CatalogueEvent {
    std::string_view name;
    std::vector<CatalogueParameter> parameters;
};
/// Every event the game sends; there are no others.
const std::vector<CatalogueEvent>& EventCatalogue();
/// Whether an event is in the catalogue with its parameters in order, of their kinds and values;
/// otherwise why not.
bool InCatalogue(const AnalyticsEvent& event, std::string& why);

}  // namespace qb

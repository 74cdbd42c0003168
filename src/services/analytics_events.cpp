/*
 * Sends the advertising, purchase and customization events, and holds the catalogue against which
 * an event can be checked. The sending functions pass their parameters straight to the analytics
 * service and do not run the check themselves, so their names and order have to be kept in step
 * with the catalogue by hand. InCatalogue finds the entry by name, compares the parameters
 * position by position through ValueFits, and reports the first mismatch as text.
 */
#include "services/analytics_events.h"

#include <algorithm>
#include <limits>

#include "platform/sdk/services.h"

namespace qb {

const char* EventStateName(EventState state) {
    switch (state) {
        case EventState::Attempt:
            return "attempt";
        case EventState::Success:
            return "success";
        case EventState::Failure:
            return "failure";
    }
    // Reached only by a value outside the enumeration; "?" is not among the catalogue's states, so
    // InCatalogue would refuse it.
    return "?";
}

void LogAdShow(AdShow format, EventState state) {
    // Indexed by the enumerator's value, so the names must stay in the order of AdShow: Rewarded
    // is 2 and gives "rv_show".
    static constexpr const char* NAMES[] = {"banner_show", "fs_show", "rv_show"};
    Services::Current().Analytics().LogEvent(NAMES[static_cast<int>(format)], "state", EventStateName(state));
}

void LogPurchase(EventState state, const std::string& mode) {
    // The state is wrapped in a std::string because ValueFits accepts text only in that form.
    Services::Current().Analytics().Send("soft_currency_purchase",
                                         {{"state", std::string(EventStateName(state))}, {"type", mode}});
}

void LogCustomizationUse(int64_t item) {
    AnalyticsService& analytics = Services::Current().Analytics();
    // One use sends two events with the same item, the attempt before the success.
    for (EventState state : {EventState::Attempt, EventState::Success})
        analytics.Send("soft_currency_use",
                       {{"state", std::string(EventStateName(state))}, {"customization_id", item}});
}

const std::vector<CatalogueEvent>& EventCatalogue() {
    using K = ParameterKind;
    // Declared before the catalogue, which copies it into its entries while being built on the
    // first call.
    static const std::vector<std::string_view> STATES = {"attempt", "success", "failure"};
    static const std::vector<CatalogueEvent> CATALOGUE = {
        {"level_start", {{"level_id", K::Int32, {}}}},
        {"level_end", {{"level_id", K::Int32, {}}}},
        {"level_fail", {{"level_id", K::Int32, {}}}},
        {"soft_currency_purchase", {{"state", K::Text, STATES}, {"type", K::Text, {"Character", "Color"}}}},
        {"soft_currency_use",
         {{"state", K::Text, {"attempt", "success"}}, {"customization_id", K::Int64, {}}}},
        {"rv_show", {{"state", K::Text, STATES}}},
        {"fs_show", {{"state", K::Text, STATES}}},
        {"banner_show", {{"state", K::Text, STATES}}},
    };
    return CATALOGUE;
}

namespace {

// The reason is taken by value, so a caller may build it from the old text of why before that is
// overwritten. The false result lets callers refuse in a single return.
bool Refuse(std::string& why, std::string reason) {
    why = std::move(reason);
    return false;
}

bool ValueFits(const CatalogueParameter& p, const AnalyticsValue& value, std::string& why) {
    const std::string where = "\"" + std::string(p.name) + "\" ";
    if (p.kind == ParameterKind::Text) {
        const auto* text = std::get_if<std::string>(&value);
        if (!text) return Refuse(why, where + "is not text");
        // The match is exact, including case: "Color" passes for "type" and "color" does not.
        if (!p.values.empty() && std::find(p.values.begin(), p.values.end(), *text) == p.values.end())
            return Refuse(why, where + "may not be \"" + *text + "\"");
        return true;
    }
    // Both integer kinds travel as int64_t, so Int32 is a range rule: 2147483647 passes and
    // 2147483648 is refused.
    const auto* number = std::get_if<int64_t>(&value);
    if (!number) return Refuse(why, where + "is not an integer");
    if (p.kind == ParameterKind::Int32 &&
        (*number < std::numeric_limits<int32_t>::min() || *number > std::numeric_limits<int32_t>::max()))
        return Refuse(why, where + "is not a 32-bit integer");
    return true;
}

}  // namespace

bool InCatalogue(const AnalyticsEvent& event, std::string& why) {
    const auto& catalogue = EventCatalogue();
    auto entry = std::find_if(catalogue.begin(), catalogue.end(),
                              [&](const CatalogueEvent& e) { return e.name == event.name; });
    if (entry == catalogue.end()) return Refuse(why, "no event \"" + event.name + "\" in the catalogue");
    // Equal counts are needed before the loop, which uses one index for both lists.
    if (event.parameters.size() != entry->parameters.size())
        return Refuse(why, event.name + " takes " + std::to_string(entry->parameters.size()) + " parameters");
    for (size_t i = 0; i < event.parameters.size(); ++i) {
        const CatalogueParameter& expected = entry->parameters[i];
        if (event.parameters[i].first != expected.name)
            return Refuse(why, event.name + " parameter " + std::to_string(i + 1) + " must be \"" +
                                   std::string(expected.name) + "\"");
        // ValueFits leaves its reason in why and the event's name is put in front, as in:
        // level_start: "level_id" is not an integer.
        if (!ValueFits(expected, event.parameters[i].second, why))
            return Refuse(why, event.name + ": " + why);
    }
    // On success why keeps whatever the caller had in it.
    return true;
}

}  // namespace qb

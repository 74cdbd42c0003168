// The simulated advertising service's command-line options.
#include "main/options.h"
#include "platform/sdk/services.h"

namespace qb {

// Changes a copy of the current simulation and writes it back whole, so an option not given keeps
// its value. With another advertising service the options have no effect.
void CommonOptions::ApplyAdOptions(Engine& engine) const {
    if (!adFillRate && !adLoadSeconds) return;
    auto* ads = dynamic_cast<SimulatedAds*>(&Services::Of(engine).Ads());
    if (!ads) return;
    AdSimulation simulation = ads->Simulation();
    if (adFillRate) simulation.fillRate = *adFillRate;
    if (adLoadSeconds) simulation.loadSeconds = *adLoadSeconds;
    ads->SetSimulation(simulation);
}

}  // namespace qb

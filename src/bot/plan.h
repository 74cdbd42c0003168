#pragma once
// A level's plan, written by the course compiler beside its scene (Scenes/LevelN.plan.json): the
// course's centre line and which build button to hold over which stretch of it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace qb {

struct PlanHold {
    std::string button;  // the HUD element: "FloorButton", "StairButton", "LadderButton"
    float from = 0, to = 0;
    /// Let go early once the runner's feet are this high (a ladder climbed on the spot).
    std::optional<float> above;
};

struct Plan {
    int level = 0;
    /// (x, z) points in running order; each segment runs along +z, -x or +x.
    std::vector<Vec2> path;
    std::vector<PlanHold> holds;
    float finish = 0;
    int bricks = 0;
    int coins = 0;
    std::string environment;
    /// What the course asks: its length to the finish line and how many of each feature it has.
    struct Counts {
        float length = 0;
        int gaps = 0, steps = 0, walls = 0, obstacles = 0, sliding = 0, turns = 0;
    } counts;

    /// The button to hold at this distance along the path; empty for none.
    std::string_view ButtonAt(float distance) const;
    /// The hold at this distance; null for none.
    const PlanHold* HoldAt(float distance) const;
    float Length() const;
};

/// Reads a plan from its JSON text; nullopt with a one-line error for a malformed one.
std::optional<Plan> ParsePlan(std::string_view text, std::string* error = nullptr);
/// The plan of scene "Level<n>" from the first resource root that has one; nullopt when none does.
std::optional<Plan> LoadPlan(const std::vector<std::filesystem::path>& roots, int sceneNumber,
                             std::string* error = nullptr);

/// The runner's distance along a plan's path: the nearest point of the current segment, moving on to
/// a later segment when that one is nearer, never back.
class PathTracker {
public:
    explicit PathTracker(const Plan* plan = nullptr) : plan_(plan) {}
    /// The distance after the runner has moved to (x, z).
    float Update(Vec2 at);
    float Distance() const { return distance_; }

private:
    const Plan* plan_;
    size_t segment_ = 0;
    float distance_ = 0;
};

}  // namespace qb

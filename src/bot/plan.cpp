#include "bot/plan.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace qb {

namespace {

float SegmentLength(Vec2 a, Vec2 b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

/// The distance from a along segment a-b of the point nearest p, and how far p is from it.
std::pair<float, float> Project(Vec2 a, Vec2 b, Vec2 p) {
    const float dx = b.x - a.x, dz = b.y - a.y;
    const float length = std::hypot(dx, dz);
    // Two equal points give a segment without a heading; returning here keeps the divisions by
    // length from producing NaN.
    if (length <= 0) return {0, std::hypot(p.x - a.x, p.y - a.y)};
    const float along = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dz) / length, 0.0f, length);
    const float nx = a.x + dx / length * along, nz = a.y + dz / length * along;
    return {along, std::hypot(p.x - nx, p.y - nz)};
}

bool Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

}  // namespace

const PlanHold* Plan::HoldAt(float distance) const {
    for (const PlanHold& h : holds)
        if (distance >= h.from && distance < h.to) return &h;
    return nullptr;
}

std::string_view Plan::ButtonAt(float distance) const {
    const PlanHold* h = HoldAt(distance);
    return h ? std::string_view(h->button) : std::string_view();
}

float Plan::Length() const {
    float total = 0;
    for (size_t i = 1; i < path.size(); ++i) total += SegmentLength(path[i - 1], path[i]);
    return total;
}

std::optional<Plan> ParsePlan(std::string_view text, std::string* error) {
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    Plan plan;
    auto read = [&]() -> bool {
        if (!j.is_object()) return Fail(error, "not a JSON object");
        if (!j.contains("path") || !j["path"].is_array() || j["path"].size() < 2)
            return Fail(error, "\"path\" needs at least two points");
        for (const auto& p : j["path"]) {
            if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
                return Fail(error, "a path point is not [x, z]");
            plan.path.push_back({p[0].get<float>(), p[1].get<float>()});
        }
        for (const auto& h : j.value("holds", nlohmann::json::array())) {
            if (!h.is_object() || !h.contains("button") || !h["button"].is_string() || !h.contains("from") ||
                !h["from"].is_number() || !h.contains("to") || !h["to"].is_number())
                return Fail(error, "a hold needs \"button\", \"from\" and \"to\"");
            plan.holds.push_back(
                {h["button"].get<std::string>(), h["from"].get<float>(), h["to"].get<float>(), {}});
            if (h.contains("above")) {
                if (!h["above"].is_number()) return Fail(error, "a hold's \"above\" is not a number");
                plan.holds.back().above = h["above"].get<float>();
            }
            if (plan.holds.back().to < plan.holds.back().from)
                return Fail(error, "a hold ends before it starts");
        }
        if (j.contains("level") && j["level"].is_number_integer()) plan.level = j["level"].get<int>();
        if (j.contains("finish") && j["finish"].is_number()) plan.finish = j["finish"].get<float>();
        if (j.contains("bricks") && j["bricks"].is_number_integer()) plan.bricks = j["bricks"].get<int>();
        if (j.contains("coins") && j["coins"].is_number_integer()) plan.coins = j["coins"].get<int>();
        if (j.contains("environment") && j["environment"].is_string())
            plan.environment = j["environment"].get<std::string>();
        if (const auto c = j.find("counts"); c != j.end() && c->is_object()) {
            Plan::Counts& n = plan.counts;
            n.length = c->value("length", 0.0f);
            for (auto [key, field] : {std::pair{"gaps", &n.gaps},
                                      {"steps", &n.steps},
                                      {"walls", &n.walls},
                                      {"obstacles", &n.obstacles},
                                      {"sliding", &n.sliding},
                                      {"turns", &n.turns}})
                *field = c->value(key, 0);
        }
        return true;
    };
    if (j.is_discarded()) {
        Fail(error, "not valid JSON");
        return std::nullopt;
    }
    if (!read()) return std::nullopt;
    return plan;
}

std::optional<Plan> LoadPlan(const std::vector<std::filesystem::path>& roots, int sceneNumber,
                             std::string* error) {
    const std::string name = "Scenes/Level" + std::to_string(sceneNumber) + ".plan.json";
    for (const auto& root : roots) {
        std::ifstream in(root / name, std::ios::binary);
        if (!in) continue;
        std::stringstream text;
        text << in.rdbuf();
        std::string why;
        auto plan = ParsePlan(text.str(), &why);
        if (!plan && error) *error = (root / name).string() + ": " + why;
        return plan;
    }
    return std::nullopt;
}

float PathTracker::Update(Vec2 at) {
    if (!plan_ || plan_->path.size() < 2) return distance_;
    const auto& path = plan_->path;
    float start = 0;
    for (size_t i = 0; i < segment_; ++i) start += SegmentLength(path[i], path[i + 1]);
    auto [along, off] = Project(path[segment_], path[segment_ + 1], at);
    // A later segment takes over once the runner is nearer to it: it has turned onto it.
    float nextStart = start + SegmentLength(path[segment_], path[segment_ + 1]);
    while (segment_ + 2 < path.size()) {
        auto [nextAlong, nextOff] = Project(path[segment_ + 1], path[segment_ + 2], at);
        if (nextOff >= off) break;
        ++segment_;
        start = nextStart;
        nextStart += SegmentLength(path[segment_], path[segment_ + 1]);
        along = nextAlong;
        off = nextOff;
    }
    // Past the last point the distance keeps growing along the last heading.
    if (segment_ + 2 == path.size()) {
        Vec2 a = path[segment_], b = path[segment_ + 1];
        const float length = SegmentLength(a, b);
        if (length > 0)
            along = std::max(along, ((at.x - a.x) * (b.x - a.x) + (at.y - a.y) * (b.y - a.y)) / length);
    }
    distance_ = std::max(distance_, start + along);
    return distance_;
}

}  // namespace qb

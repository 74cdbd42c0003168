#pragma once
// A level seen from above: its boxes by kind with the bot's plan over it, as an image.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bot/plan.h"
#include "platform/core/engine.h"
#include "platform/device/screen_capture.h"

namespace qb {

struct MapBox {
    // Unseen: the zones and floors that catch a fall, which would only hide what lies above them.
    enum class Kind { Ground, Obstacle, PickUp, Coin, Zone, Finish, Marker, Unseen };
    Kind kind = Kind::Ground;
    std::string name;
    float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    float top = 0;  // the height of its upper face
};

/// The kind a course object's name gives it; `trigger` for boxes the runner passes through.
MapBox::Kind MapKindOf(const std::string& name, bool trigger);
/// Every box collider of the loaded scene, by its world bounds (courses are axis-aligned).
std::vector<MapBox> CollectMapBoxes(const Engine& engine);

/// Where the map puts the world: x to the right, z upwards, PIXELS_PER_METRE with a margin, and the
/// legend in a column of its own on the right.
struct MapFrame {
    static constexpr float PIXELS_PER_METRE = 20;
    static constexpr float MARGIN = 2;
    static constexpr int LEGEND_WIDTH = 260;
    static constexpr int LEGEND_HEIGHT = 300;
    float minX = 0, maxZ = 0;
    int width = 0, height = 0;  // the whole image, legend included
    /// The pixel (column, row) of a world point.
    std::pair<int, int> PixelOf(float x, float z) const;
    static MapFrame Around(const std::vector<MapBox>& boxes, const Plan* plan);
};

/// The colour a hold of this button is drawn in.
std::array<uint8_t, 3> ButtonColour(const std::string& button);
constexpr std::array<uint8_t, 3> PATH_COLOUR{255, 255, 255};

FrameImage DrawLevelMap(const std::vector<MapBox>& boxes, const Plan* plan, const MapFrame& frame);

}  // namespace qb

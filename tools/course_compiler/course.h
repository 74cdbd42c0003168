#pragma once
// Course scripts (content/levels/NN.course) and what the compiler makes of them: the level scene
// and the bot's plan. See docs/levels.md for the format.
#include <nlohmann/json.hpp>

#include "platform/core/one_line.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace qb::course {

/// A refused script: what() is the one line "file:line: what is wrong", with whatever it repeats
/// from the input escaped and shortened.
class CourseError : public std::runtime_error {
public:
    explicit CourseError(const std::string& what) : std::runtime_error(OneLine(what, 400)) {}
};

/// One environment of the palette: colours as RGBA in 0..1. The light's colour and the ambient
/// light are optional in the palette; these are their defaults.
struct Environment {
    std::string name;
    std::vector<float> ground, sky, fog;
    int icon = 1;
    std::vector<float> light{1, 0.97f, 0.9f, 1}, ambient{0.58f, 0.62f, 0.72f, 1};
};

/// A course box or marker in world space (centre and size), named as the runner reads it.
struct Piece {
    std::string name;
    float x = 0, y = 0, z = 0, sx = 1, sy = 1, sz = 1;
    // DeadZone: an unseen trigger that ends the run; Pit: an unseen floor that stops a fall.
    enum class Kind {
        Ground,
        Trigger,
        Obstacle,
        PickUp,
        Coin,
        FinishLine,
        DeadZone,
        Pit
    } kind = Kind::Ground;
    int line = 0;
    int heading = 0;      // the course's heading where the piece lies: its model faces that way
    float standAt = 0;    // where its model stands, in metres above (below) the box's centre
    bool slides = false;  // an obstacle that a looping clip slides across the course
};

struct Hold {
    std::string button;
    float from = 0, to = 0;
    /// Released early once the runner's feet are this high, wherever it stands.
    std::optional<float> above;
};

/// What a course asks of the player, for the plan and the level report.
struct Counts {
    int gaps = 0, steps = 0, walls = 0, obstacles = 0, sliding = 0, turns = 0, coins = 0;
    float length = 0;      // along the path, start to finish line
    std::string sequence;  // the features in running order: "gap step turn obstacle"
};

/// A parsed and laid-out course: everything the scene and the plan are made from.
struct Course {
    int level = 0;
    std::vector<Piece> pieces;
    std::vector<std::array<float, 2>> path;
    std::vector<Hold> holds;
    std::vector<std::string> turnClips;
    float finish = -1;
    int bricks = 0;
    Counts counts;
    std::string environment;  // the palette's name for it, for the plan
};

/// Lays out a script; throws CourseError naming `file` and the faulty line.
Course Parse(std::string_view text, const std::string& file, int level);

/// The palette's environments in order; throws CourseError on a malformed palette.
std::vector<Environment> ParsePalette(const nlohmann::json& palette, const std::string& file);

/// The level scene: the template's objects with the course in front, the runner's turn clips set,
/// the environment (sky, fog, light) and, last, the scenery round the course (scenery.h).
nlohmann::json Scene(const Course& course, const nlohmann::json& sceneTemplate, const Environment& env,
                     int environment);

/// The plan file the bot follows (docs/levels.md).
nlohmann::json Plan(const Course& course);

/// The turn clip "Rot x<to> from<from>": turns the runner's root from one heading to the next.
nlohmann::json TurnClip(int from, int to);

/// Every turn clip a course may name, as (clip name, from, to).
std::vector<std::tuple<std::string, int, int>> AllTurns();

}  // namespace qb::course

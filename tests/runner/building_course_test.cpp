// Building on a course: floor over a gap, stair up a step, ladder up a wall, with the runner moving
// forward each frame as its frame update moves it.
#include <algorithm>
#include <sstream>
#include <tuple>

#include "runner/stack_fixture.h"

namespace qb::test {
namespace {

nlohmann::json Course(nlohmann::json obstacle) {
    nlohmann::json course = obstacle;
    course.push_back(CourseBox("FinishLine", {0, 0.5f, 300}, {3, 1, 0.2f}, true));
    return course;
}

/// Ground up to z = 3, nothing for 1.5, ground again from 4.5.
nlohmann::json GapCourse() {
    return Course(
        {CourseBox("Near", {0, -0.5f, 0.5f}, {3, 1, 5}), CourseBox("Far", {0, -0.5f, 14.5f}, {3, 1, 20})});
}
/// Ground with a block of height `height` from z = 3 on.
nlohmann::json BlockCourse(float height) {
    return Course({CourseBox("Ground", {0, -0.5f, 10}, {3, 1, 24}),
                   CourseBox("Block", {0, height / 2, 10}, {3, height, 14})});
}

struct Crossing {
    const char* name;
    Held held;
    bool build;        // false: the same run without building, which must not get across
    float holdFromZ;   // the button is held from here ...
    float releaseAtZ;  // ... to here
    float topY;        // the height of the far side
};

void PrintTo(const Crossing& c, std::ostream* os) {
    *os << c.name;
}

class BuildingCourseTest : public StackTest, public ::testing::WithParamInterface<std::tuple<Crossing, int>> {
protected:
    nlohmann::json CourseOf(Held held) {
        if (held == Held::Floor) return GapCourse();
        return BlockCourse(held == Held::Stair ? 0.5f : 1.5f);
    }
};

TEST_P(BuildingCourseTest, BuildingCarriesTheRunnerAcross) {
    const Crossing& c = std::get<0>(GetParam());
    int fps = std::get<1>(GetParam());
    MainCharacter& r = Ready(0, CourseOf(c.held));
    H().Driver().SetFrameTime(1.0f / static_cast<float>(fps));
    Carry(20);
    stand->run = true;

    std::ostringstream trace;
    float lowest = 0;
    // Four seconds: at 20 frames a second the stair's slow speed (0.8) lays its pieces closer.
    for (int frame = 0; frame < fps * 4; ++frame) {
        Vec3 p = game->Position();
        // Held from a point before the obstacle until over it, as a player does.
        bool holding = c.build && p.z >= c.holdFromZ && p.z < c.releaseAtZ && p.y < c.topY + 0.2f;
        stand->held = holding ? c.held : Held::None;
        Step();
        p = game->Position();
        if (p.z > 2.5f && p.z < 4.5f) lowest = std::min(lowest, p.y);
        if (frame % (fps / 10) == 0)
            trace << frame << ": " << p.z << ", " << p.y << " bricks " << r.picked << "\n";
    }
    Vec3 end = game->Position();
    if (!c.build) {
        EXPECT_TRUE(end.z < 4 || end.y < c.topY - 0.5f) << trace.str();
        return;
    }
    EXPECT_GT(end.z, 6) << trace.str();
    EXPECT_NEAR(end.y, c.topY, 0.1f) << trace.str();
    if (c.held == Held::Floor) {
        EXPECT_GT(lowest, -0.2f) << trace.str();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Obstacles, BuildingCourseTest,
    ::testing::Combine(::testing::Values(Crossing{"FloorOverAGap", Held::Floor, true, 2.5f, 5, 0},
                                         Crossing{"NoFloorOverAGap", Held::Floor, false, 2.5f, 5, 0},
                                         Crossing{"StairUpAStep", Held::Stair, true, 1, 3.5f, 0.5f},
                                         Crossing{"NoStairUpAStep", Held::Stair, false, 1, 3.5f, 0.5f},
                                         Crossing{"LadderUpAWall", Held::Ladder, true, 2.5f, 3.5f, 1.5f},
                                         Crossing{"NoLadderUpAWall", Held::Ladder, false, 2.5f, 3.5f, 1.5f}),
                       ::testing::Values(60, 30, 20, 10)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "At" + std::to_string(std::get<1>(info.param)) +
               "fps";
    });

}  // namespace
}  // namespace qb::test

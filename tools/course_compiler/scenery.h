#pragma once
// The scenery around a laid-out course: the banks beside it, the horizon and the props.
#include <nlohmann/json.hpp>

#include <vector>

#include "course_compiler/course.h"

namespace qb::course {

/// An axis-aligned rectangle on the ground plane.
struct Rect {
    float x0, z0, x1, z1;
};

/// Where the runner may go: the path through every turn and gap, as wide as the track, and every
/// piece of ground. Scenery stays out of all of it.
std::vector<Rect> RunnersPath(const Course& course);

/// The root object "Scenery" for a course in environment 1 to 6.
nlohmann::json Scenery(const Course& course, int environment);

}  // namespace qb::course

#pragma once
// A skinned model's joints posed by an animator's clips: each clip curve whose path is a joint's
// name turns it (rotation, Euler degrees) or moves it (position, an offset from its rest place, in
// its parent's space); two clips blend angle by angle. Purely what is drawn: nothing in play reads it.
#include <array>

#include "platform/anim/animator.h"
#include "platform/render/model.h"

namespace qb {

/// Slot 0 is the identity (the vertices that follow no joint); slot k + 1 moves the vertices of joint
/// k from the rest pose to the posed one, in model space.
using JointMatrices = std::array<Mat4, Model::MAX_JOINTS + 1>;

/// Fills `out` for `model` in `pose`; the rest pose (identities) for a rigid model or no clip.
/// Gives the number of slots in use (1 + the model's joints).
size_t PoseJoints(const Model& model, const AnimatorPose& pose, JointMatrices& out);

}  // namespace qb

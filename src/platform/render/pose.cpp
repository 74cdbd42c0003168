#include "platform/render/pose.h"

namespace qb {

namespace {

struct JointPose {
    Vec3 euler, offset;
};

void Sample(const Clip& clip, float time, const Model& model, float weight,
            std::array<JointPose, Model::MAX_JOINTS>& into) {
    const std::vector<ModelJoint>& joints = model.Joints();
    for (const ClipCurve& c : clip.Curves()) {
        if (c.property != ClipProperty::Rotation && c.property != ClipProperty::Position) continue;
        size_t j = 0;
        while (j < joints.size() && joints[j].name != c.path) ++j;
        if (j == joints.size()) continue;
        const std::array<float, 4> v = c.Sample(time);
        Vec3& target = c.property == ClipProperty::Rotation ? into[j].euler : into[j].offset;
        float* ch[3] = {&target.x, &target.y, &target.z};
        for (int i = 0; i < c.channels && c.firstChannel + i < 3; ++i)
            *ch[c.firstChannel + i] += v[i] * weight;
    }
}

}  // namespace

size_t PoseJoints(const Model& model, const AnimatorPose& pose, JointMatrices& out) {
    const std::vector<ModelJoint>& joints = model.Joints();
    const size_t used = joints.size() + 1;
    for (size_t i = 0; i < used; ++i) out[i] = Mat4::Identity();
    if (joints.empty() || !pose.clip) return used;
    std::array<JointPose, Model::MAX_JOINTS> poses{};
    Sample(*pose.clip, pose.time, model, pose.from ? pose.weight : 1, poses);
    if (pose.from) Sample(*pose.from, pose.fromTime, model, 1 - pose.weight, poses);
    std::array<Mat4, Model::MAX_JOINTS> world;
    for (size_t j = 0; j < joints.size(); ++j) {
        const ModelJoint& joint = joints[j];
        const Mat4 local =
            joint.local * Mat4::FromTrs(poses[j].offset, Quat::Euler(poses[j].euler), Vec3::One());
        world[j] = joint.parent < 0 ? local : world[static_cast<size_t>(joint.parent)] * local;
        out[j + 1] = world[j] * joint.rest.RigidInverse();
    }
    return used;
}

}  // namespace qb

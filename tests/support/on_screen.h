#pragma once
// Where a world point lands in a capture of a given size, for tests that look at what a camera shows.
#include <utility>

#include "platform/render/mat4.h"
#include "platform/render/render_backend.h"

namespace qb::test {

/// The pixel (x, y from the top) of a world point seen by the camera in a width x height capture.
inline std::pair<int, int> OnScreen(const CameraView& c, Vec3 p, int width, int height) {
    const Mat4 vp = Mat4::Perspective(c.fieldOfView, float(width) / height, c.nearClip, c.farClip) * c.view;
    const float x = vp.At(0, 0) * p.x + vp.At(0, 1) * p.y + vp.At(0, 2) * p.z + vp.At(0, 3);
    const float y = vp.At(1, 0) * p.x + vp.At(1, 1) * p.y + vp.At(1, 2) * p.z + vp.At(1, 3);
    const float w = vp.At(3, 0) * p.x + vp.At(3, 1) * p.y + vp.At(3, 2) * p.z + vp.At(3, 3);
    return {static_cast<int>((x / w + 1) * 0.5f * width), static_cast<int>((1 - y / w) * 0.5f * height)};
}

}  // namespace qb::test

#pragma once
// A harness with its engine's render system and the null back end's record of the last frame.
#include <gtest/gtest.h>

#include "platform/render/null_render_backend.h"
#include "platform/render/render_system.h"
#include "support/harness.h"

namespace qb::test {

class RenderTest : public ::testing::Test {
protected:
    RenderTest() : rec_(*RenderSystem::Of(h_.GetEngine()).Recorder()) {}

    const FrameRecord& Frame() const { return rec_.LastFrame(); }
    /// The renderer's entry in the last frame drawn, or null.
    const DrawRecord* Drawn(const Component& c) const { return rec_.Drawn(c); }

    Harness h_;
    NullRenderBackend& rec_;
};

}  // namespace qb::test

#pragma once
// Runs frames without a window: a fixed raw frame time, N frames or until a condition holds.
#include <functional>

#include "platform/core/engine.h"

namespace qb {

class HeadlessDriver {
public:
    explicit HeadlessDriver(Engine& engine, float frameTime = 1.0f / 60.0f)
        : engine_(engine), frameTime_(frameTime) {}

    void SetFrameTime(float seconds) { frameTime_ = seconds; }
    float FrameTime() const { return frameTime_; }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine_.Frame(frameTime_);
    }
    /// Steps until the condition holds (tested before each frame); false if `limit` frames pass first.
    bool StepUntil(const std::function<bool()>& condition, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (condition()) return true;
            engine_.Frame(frameTime_);
        }
        return condition();
    }

private:
    Engine& engine_;
    float frameTime_;
};

}  // namespace qb

#pragma once
// Game time as components read it.

namespace qb {

struct TimeState {
    float deltaTime = 0;          // scaled, clamped frame time
    float unscaledDeltaTime = 0;  // raw frame time, clamped
    float timeScale = 1;
    double time = 0;          // scaled seconds since start
    double unscaledTime = 0;  // raw seconds since start
    int frameCount = 0;       // frames begun since start; the first frame is 1
    double fixedAccumulator = 0;
};

/// Static access to the running engine's time.
struct Time {
    static constexpr float fixedDeltaTime = 0.02f;
    static constexpr float maximumDeltaTime = 1.0f / 3.0f;

    static float DeltaTime();
    static float UnscaledDeltaTime();
    static float TimeScale();
    static void SetTimeScale(float scale);
    static double Now();
    static double UnscaledNow();
    static int FrameCount();
};

}  // namespace qb

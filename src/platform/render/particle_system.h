#pragma once
// A particle effect (confetti, a pick-up's sparkle) that plays for `duration` seconds of scaled game
// time, or over and over when it loops. While playing it emits its bursts: `count` particles when
// `time` seconds of each cycle have passed. Every particle lives `startLifetime` seconds; at most
// `maxParticles` live at once. Stopping ends the emission and lets the live particles run out;
// disabling the system, or deactivating its object, clears them. A time scale of 0 holds it.
//
// Scene fields: "duration", "loop", "playOnAwake" (play whenever the system is enabled on an active
// object), "startLifetime", "maxParticles", "burstTimes" and "burstCounts" (the bursts, as two lists
// of the same length), "material" (a material resource).
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/render/material.h"

namespace qb {

class ParticleSystem : public Component {
public:
    struct Burst {
        float time = 0;  // seconds into each cycle
        int count = 0;
        friend bool operator==(const Burst&, const Burst&) = default;
    };

    float duration = 5;
    bool loop = true;
    bool playOnAwake = true;
    float startLifetime = 5;
    int maxParticles = 1000;

    ParticleSystem() = default;
    // A copy is a new system: it takes the settings, not the particles or the place in the frame.
    ParticleSystem(const ParticleSystem& o);

    static void Reflect(TypeBuilder<ParticleSystem>& b);

    /// Starts a cycle from its beginning (bursts at 0 s emit at once); nothing while it already
    /// plays or while the system is not active and enabled.
    void Play();
    /// Ends the emission; live particles run out their lifetime.
    void Stop();
    /// Removes the live particles at once.
    void Clear();
    /// True from Play until Stop, or until `duration` has passed when it does not loop.
    bool IsPlaying() const;
    /// Emits `count` particles now, playing or not; nothing while not active and enabled.
    void Emit(int count);
    /// Particles alive now.
    int ParticleCount() const;
    /// Seconds of game time since the last Play; 0 before the first.
    float PlayTime() const;

    std::vector<Burst> Bursts() const;
    /// Replaces the bursts; a burst at or after `duration` never fires.
    void SetBursts(const std::vector<Burst>& bursts);

    const MaterialPtr& GetMaterial() const { return material_; }
    void SetMaterial(MaterialPtr material);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class RenderSystem;
    struct Batch {
        double birth;  // scaled game time
        int count;
        uint32_t firstSeed;
    };

    double Now() const;
    double CycleLength() const;
    /// Brings the emission up to `now`: it is a function of game time, so reading it catches up.
    void CatchUp(double now) const;
    void Spawn(double birth, int count) const;
    int Alive(double at) const;

    std::vector<float> burstTimes_;
    std::vector<int> burstCounts_;
    MaterialPtr material_;

    // The emission: state caught up lazily from game time.
    mutable bool playing_ = false;
    bool everPlayed_ = false;
    mutable double startedAt_ = 0;
    mutable long cycle_ = 0;
    mutable size_t nextBurst_ = 0;
    mutable std::vector<Batch> batches_;  // oldest first
    mutable uint32_t emitted_ = 0;        // particles ever born, for their seeds
    std::vector<Burst> bursts_;           // sorted by time
    bool inRenderSystem_ = false;
};

}  // namespace qb

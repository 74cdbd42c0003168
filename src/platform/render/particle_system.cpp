/*
 * Works out particles on demand from the engine clock instead of stepping them. A batch stores a
 * birth time and a count; CatchUp emits the bursts due since it last ran and drops batches whose
 * lifetime is over. Methods that start, stop, emit or count call it first, so batches stay in
 * order of birth and a burst keeps its due time even when the call comes late.
 */
#include "platform/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/render_system.h"

namespace qb {

namespace {
// A loop shorter than this would make catching up after a long frame spin.
constexpr float MIN_LOOP_DURATION = 0.01f;
}  // namespace

// Copies the settings and bursts but not the batches or play state, so a copy does not start with
// the original's particles. A new setting must be added to this list.
ParticleSystem::ParticleSystem(const ParticleSystem& o)
    : Component(o),
      duration(o.duration),
      loop(o.loop),
      playOnAwake(o.playOnAwake),
      startLifetime(o.startLifetime),
      maxParticles(o.maxParticles),
      burstTimes_(o.burstTimes_),
      burstCounts_(o.burstCounts_),
      material_(o.material_),
      bursts_(o.bursts_) {}

void ParticleSystem::Reflect(TypeBuilder<ParticleSystem>& b) {
    b.Field("duration", &ParticleSystem::duration)
        .Field("loop", &ParticleSystem::loop)
        .Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("startLifetime", &ParticleSystem::startLifetime)
        .Field("maxParticles", &ParticleSystem::maxParticles)
        .Field("burstTimes", &ParticleSystem::burstTimes_)
        .Field("burstCounts", &ParticleSystem::burstCounts_)
        .Field("material", &ParticleSystem::material_);
}

void ParticleSystem::Awake() {
    if (burstTimes_.size() != burstCounts_.size())
        Log::Error(GetGameObject().Path() +
                   ": ParticleSystem: burstTimes and burstCounts differ in length; " +
                   "the extra entries are ignored");
    std::vector<Burst> bursts;
    for (size_t i = 0; i < std::min(burstTimes_.size(), burstCounts_.size()); ++i)
        bursts.push_back({burstTimes_[i], burstCounts_[i]});
    SetBursts(bursts);
    GetMaterial();
}

void ParticleSystem::OnEnable() {
    RenderSystem::Of(GetGameObject().GetEngine()).Add(*this);
    if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
    playing_ = false;
    batches_.clear();
    if (RenderSystem* r = RenderSystem::Find(GetGameObject().GetEngine())) r->Remove(*this);
}

// CatchUp divides by this and steps loops by it, so a looping system must never get 0.
double ParticleSystem::CycleLength() const {
    return loop ? std::max(duration, MIN_LOOP_DURATION) : duration;
}

double ParticleSystem::Now() const {
    return GetGameObject().GetEngine().GetTime().time;
}

std::vector<ParticleSystem::Burst> ParticleSystem::Bursts() const {
    return bursts_;
}

// Bursts end up sorted, with times of at least 0 and counts above 0, as CatchUp needs to walk them
// with one index. The reflected lists are rewritten to match.
void ParticleSystem::SetBursts(const std::vector<Burst>& bursts) {
    bursts_.clear();
    for (Burst b : bursts)
        if (b.count > 0) bursts_.push_back({std::max(b.time, 0.0f), b.count});
    std::stable_sort(bursts_.begin(), bursts_.end(),
                     [](const Burst& a, const Burst& b) { return a.time < b.time; });
    burstTimes_.clear();
    burstCounts_.clear();
    for (const Burst& b : bursts_) {
        burstTimes_.push_back(b.time);
        burstCounts_.push_back(b.count);
    }
    // Bursts of the running cycle are counted again from the next burst due.
    if (playing_) {
        const double inCycle = Now() - startedAt_ - cycle_ * CycleLength();
        nextBurst_ = 0;
        while (nextBurst_ < bursts_.size() && bursts_[nextBurst_].time <= inCycle) ++nextBurst_;
    }
}

void ParticleSystem::SetMaterial(MaterialPtr material) {
    material_ = std::move(material);
}

// Does nothing while already playing. The last CatchUp runs after the start time is reset, so a
// burst at time 0 appears at once.
void ParticleSystem::Play() {
    if (!IsActiveAndEnabled() || IsPlaying()) return;
    const double now = Now();
    CatchUp(now);
    playing_ = true;
    everPlayed_ = true;
    startedAt_ = now;
    cycle_ = 0;
    nextBurst_ = 0;
    CatchUp(now);
}

// Bursts due up to now are still emitted. Living particles stay until their lifetime ends.
void ParticleSystem::Stop() {
    CatchUp(Now());
    playing_ = false;
}

void ParticleSystem::Clear() {
    batches_.clear();
}

bool ParticleSystem::IsPlaying() const {
    CatchUp(Now());
    return playing_;
}

void ParticleSystem::Emit(int count) {
    if (!IsActiveAndEnabled() || count <= 0) return;
    const double now = Now();
    CatchUp(now);
    Spawn(now, count);
}

int ParticleSystem::ParticleCount() const {
    const double now = Now();
    CatchUp(now);
    return Alive(now);
}

float ParticleSystem::PlayTime() const {
    return everPlayed_ ? static_cast<float>(Now() - startedAt_) : 0.0f;
}

int ParticleSystem::Alive(double at) const {
    int n = 0;
    for (const Batch& b : batches_)
        if (b.birth <= at && at < b.birth + startLifetime) n += b.count;
    return n;
}

// Room is measured at the birth time, not now, so particles that have died since still count. With
// 80 of 100 alive a burst of 30 adds 20, and the rest are lost.
void ParticleSystem::Spawn(double birth, int count) const {
    const int room = std::max(maxParticles, 0) - Alive(birth);
    if (room <= 0) return;
    batches_.push_back({birth, std::min(count, room), emitted_});
    emitted_ += static_cast<uint32_t>(std::min(count, room));
}

void ParticleSystem::CatchUp(double now) const {
    if (playing_) {
        const double d = CycleLength();
        const double elapsed = now - startedAt_;
        // Cycles that ended a lifetime ago leave no particle alive: skip them whole.
        if (loop) {
            // With a cycle of 2, a lifetime of 3 and 11 elapsed, (11 - 3) / 2 = 4, so cycles 0 to
            // 3 are skipped. Before one lifetime has passed the result is negative and skips
            // nothing.
            const long useful = static_cast<long>(std::floor((elapsed - startLifetime) / d));
            if (useful > cycle_) {
                cycle_ = useful;
                nextBurst_ = 0;
            }
        }
        for (;;) {
            const double cycleStart = cycle_ * d;
            while (nextBurst_ < bursts_.size() && bursts_[nextBurst_].time < d &&
                   cycleStart + bursts_[nextBurst_].time <= elapsed) {
                Spawn(startedAt_ + cycleStart + bursts_[nextBurst_].time, bursts_[nextBurst_].count);
                ++nextBurst_;
            }
            const bool cycleDone = nextBurst_ == bursts_.size() || bursts_[nextBurst_].time >= d;
            // Moves on at the exact boundary: with d = 2 and 4 elapsed, (1 + 1) * 2 > 4 is false,
            // so cycle 2 starts and its burst at time 0 is due.
            if (!cycleDone || !loop || (cycle_ + 1) * d > elapsed) break;
            ++cycle_;
            nextBurst_ = 0;
        }
        // Tested after the loop, so the last bursts of a single run are emitted before it ends.
        if (!loop && elapsed >= d) playing_ = false;
    }
    // Particles all live as long, so the oldest run out first.
    auto dead = std::find_if(batches_.begin(), batches_.end(),
                             [&](const Batch& b) { return now < b.birth + startLifetime; });
    batches_.erase(batches_.begin(), dead);
}

}  // namespace qb

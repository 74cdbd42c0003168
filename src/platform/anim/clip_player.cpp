#include "platform/anim/clip_player.h"

#include <cmath>

#include "platform/core/log.h"
#include "platform/core/time.h"

namespace qb {

namespace {
// A time past the ends of a loop brought into [0, length) forward, (0, length] backward, with how
// many cycle starts it passed (negative backwards): landing on the seam counts as passing it.
// Events and the pose use the same result, so no seam counts twice.
float WrapLoop(float time, float length, bool forward, double& wraps) {
    wraps = 0;
    if (length <= 0) return 0;
    double k = std::floor(time / length);
    float within = time - static_cast<float>(k) * length;
    if (within < 0) {
        within += length;
        k -= 1;
    }
    if (within >= length) {
        within = 0;
        k += 1;
    }
    if (!forward && within == 0) {
        within = length;
        k -= 1;
    }
    wraps = k;
    return within;
}
}  // namespace

bool ClipPlayer::LoadClips(std::string& error) {
    if (!clipsLoaded_) {
        clipsLoaded_ = true;
        for (size_t i = 0; i < clips.size(); ++i) {
            std::string why;
            if (auto clip = Clip::Load(clips[i], why))
                AddListed(i, std::move(clip));
            else if (loadError_.empty())
                loadError_ = why;
        }
    }
    if (!loadError_.empty()) error = loadError_;
    return loadError_.empty();
}

void ClipPlayer::Awake() {
    if (clipsLoaded_) return;
    clipsLoaded_ = true;
    for (size_t i = 0; i < clips.size(); ++i)
        if (auto clip = Clip::Load(clips[i])) AddListed(i, std::move(clip));  // else Load logged why
}

void ClipPlayer::AddListed(size_t index, std::shared_ptr<const Clip> clip) {
    std::string name = clip->Name();
    AddClip(std::move(clip));
    if (index < speeds.size()) SetSpeed(name, speeds[index]);
}

void ClipPlayer::OnEnable() {
    if (playAutomatically) Play();
}

void ClipPlayer::OnDisable() {
    Stop();
}

void ClipPlayer::AddClip(std::shared_ptr<const Clip> clip) {
    if (!clip) return;
    int i = IndexOf(clip->Name());
    if (i >= 0) {
        Log::Warning(GetGameObject().Path() + ": a second clip named " + clip->Name() +
                     " replaces the first");
        if (i == playing_) Stop();
        states_[i] = {std::move(clip), 1};
        return;
    }
    states_.push_back({std::move(clip), 1});
}

int ClipPlayer::IndexOf(std::string_view name) const {
    for (size_t i = 0; i < states_.size(); ++i)
        if (states_[i].clip->Name() == name) return static_cast<int>(i);
    return -1;
}

bool ClipPlayer::HasClip(std::string_view name) const {
    return IndexOf(name) >= 0;
}

std::vector<std::string> ClipPlayer::ClipNames() const {
    std::vector<std::string> names;
    for (const State& s : states_) names.push_back(s.clip->Name());
    return names;
}

std::string_view ClipPlayer::DefaultName() const {
    if (!defaultClip.empty()) return defaultClip;
    return states_.empty() ? std::string_view{} : std::string_view(states_.front().clip->Name());
}

bool ClipPlayer::Play() {
    return Play(DefaultName());
}

bool ClipPlayer::Play(std::string_view name) {
    if (!IsActiveAndEnabled()) return false;
    int i = IndexOf(name);
    if (i < 0) {
        Log::Warning(GetGameObject().Path() + ": no clip named '" + std::string(name) + "' to play");
        return false;
    }
    std::shared_ptr<const Clip> clip = states_[i].clip;
    bool forward = states_[i].speed >= 0;
    playing_ = i;
    time_ = forward ? 0 : clip->Length();
    startFrame_ = Time::FrameCount();
    ++playCount_;
    // Start events may play clips whose start events play clips: a cycle of them would never end.
    if (startDepth_ >= MAX_START_DEPTH) {
        Log::Error(GetGameObject().Path() + ": clip events keep playing clips; the start events of " +
                   clip->Name() + " are skipped");
    } else {
        Ref<ClipPlayer> self(this);
        ++startDepth_;
        bool carryOn = FireSpan(*clip, time_, true, time_, true, forward);
        if (!self) return true;
        --startDepth_;
        if (!carryOn) return true;
    }
    Sample(clip->Wrap() == ClipWrap::Once && clip->Length() <= 0);
    return true;
}

void ClipPlayer::Stop() {
    playing_ = -1;
    time_ = 0;
}

void ClipPlayer::Stop(std::string_view name) {
    if (IsPlaying(name)) Stop();
}

bool ClipPlayer::IsPlaying(std::string_view name) const {
    return playing_ >= 0 && states_[playing_].clip->Name() == name;
}

std::string_view ClipPlayer::PlayingClip() const {
    return playing_ >= 0 ? std::string_view(states_[playing_].clip->Name()) : std::string_view{};
}

void ClipPlayer::SetSpeed(std::string_view name, float speed) {
    if (int i = IndexOf(name); i >= 0) states_[i].speed = speed;
}

float ClipPlayer::Speed(std::string_view name) const {
    int i = IndexOf(name);
    return i >= 0 ? states_[i].speed : 0;
}

void ClipPlayer::Update() {
    // A clip played this frame holds its first pose until the next frame, wherever in the frame it started.
    if (playing_ < 0 || startFrame_ == Time::FrameCount()) return;
    // Events may stop this clip, play another or replace it: hold our own reference.
    std::shared_ptr<const Clip> clip = states_[playing_].clip;
    float speed = states_[playing_].speed;
    float delta = Time::DeltaTime() * speed;
    float length = clip->Length();
    float from = time_;
    double wraps = 0;
    bool ended = false;
    if (clip->Wrap() == ClipWrap::Loop) {
        time_ = WrapLoop(from + delta, length, speed >= 0, wraps);
    } else {
        if (clip->Wrap() == ClipWrap::Once) ended = speed >= 0 ? from + delta >= length : from + delta <= 0;
        time_ = Clamp(from + delta, 0, length);
    }
    if (delta != 0 && !FirePass(*clip, from, time_, wraps, delta > 0)) return;
    Sample(ended);
}

void ClipPlayer::Sample(bool ended) {
    // The clip may switch this object off (which stops it) or start another clip on it: hold our own
    // reference.
    std::shared_ptr<const Clip> clip = states_[playing_].clip;
    unsigned play = playCount_;
    clip->Apply(GetGameObject(), time_);
    if (ended && play == playCount_ && playing_ >= 0) playing_ = -1;
}

bool ClipPlayer::FirePass(const Clip& clip, float from, float to, double wraps, bool forward) {
    if (clip.Events().empty()) return true;
    float length = clip.Length();
    // Forward a pass covers (from, to], backward [to, from): whoever reached `from` fired it.
    if (forward) {
        if (wraps == 0) return FireSpan(clip, from, false, to, true, true);
        if (!FireSpan(clip, from, false, length, true, true)) return false;
        for (double c = 1; c < wraps; ++c)
            if (!FireSpan(clip, 0, true, length, true, true)) return false;
        return FireSpan(clip, 0, true, to, true, true);
    }
    if (wraps == 0) return FireSpan(clip, to, true, from, false, false);
    if (!FireSpan(clip, 0, true, from, false, false)) return false;
    for (double c = 1; c < -wraps; ++c)
        if (!FireSpan(clip, 0, true, length, true, false)) return false;
    return FireSpan(clip, to, true, length, true, false);
}

bool ClipPlayer::FireSpan(const Clip& clip, float lo, bool withLo, float hi, bool withHi, bool forward) {
    const std::vector<ClipEvent>& events = clip.Events();
    if (events.empty()) return true;
    // An operation may destroy this player (even at once, through a scene load): check the handle
    // before touching anything of ours.
    Ref<ClipPlayer> self(this);
    unsigned play = playCount_;
    auto fire = [&](const ClipEvent& e) {
        if (withLo ? e.time < lo : e.time <= lo) return true;
        if (withHi ? e.time > hi : e.time >= hi) return true;
        e.Fire(GetGameObject());
        return self.Get() == this && !GetGameObject().IsDestroyed() && playCount_ == play && playing_ >= 0;
    };
    if (forward) {
        for (const ClipEvent& e : events)
            if (!fire(e)) return false;
    } else {
        for (auto e = events.rbegin(); e != events.rend(); ++e)
            if (!fire(*e)) return false;
    }
    return true;
}

}  // namespace qb

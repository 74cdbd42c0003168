#include "platform/anim/clip_player.h"

#include <cmath>

#include "platform/core/log.h"
#include "platform/core/time.h"

namespace qb {

void ClipPlayer::Awake() {
    for (size_t i = 0; i < clips.size(); ++i) {
        auto clip = Clip::Load(clips[i]);
        if (!clip) continue;  // Load logged why
        AddClip(clip);
        if (i < speeds.size()) SetSpeed(clip->Name(), speeds[i]);
    }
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
    playing_ = i;
    time_ = states_[i].speed < 0 ? states_[i].clip->Length() : 0;
    startFrame_ = Time::FrameCount();
    ++playCount_;
    Sample();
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
    time_ += Time::DeltaTime() * states_[playing_].speed;
    Sample();
}

void ClipPlayer::Sample() {
    // The clip may switch this object off (which stops it) or start another clip on it: hold our own
    // reference.
    std::shared_ptr<const Clip> clip = states_[playing_].clip;
    float speed = states_[playing_].speed;
    float length = clip->Length();
    bool ended = false;
    switch (clip->Wrap()) {
        case ClipWrap::Once:
            ended = speed >= 0 ? time_ >= length : time_ <= 0;
            time_ = Clamp(time_, 0, length);
            break;
        case ClipWrap::Loop:
            time_ = length > 0 ? time_ - length * std::floor(time_ / length) : 0;
            break;
        case ClipWrap::Hold:
            time_ = Clamp(time_, 0, length);
            break;
    }
    unsigned play = playCount_;
    clip->Apply(GetGameObject(), time_);
    if (ended && play == playCount_ && playing_ >= 0) playing_ = -1;
}

}  // namespace qb

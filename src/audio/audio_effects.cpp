#include "audio/audio_effects.h"

#include "game/singleton.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace qb {

Ref<AudioEffects> AudioEffects::instance_;

namespace {

// Without a game manager (a bare test scene) there is no setting, and sound is on.
bool SoundsOff() {
    const Singleton* gm = Singleton::Instance();
    return gm && gm->disableSounds;
}

}  // namespace

void AudioEffects::Reflect(TypeBuilder<AudioEffects>& b) {
    b.Field("audioSources", &AudioEffects::audioSources)
        .Field("fallEnabled", &AudioEffects::fallEnabled)
        .Field("buildIndex", &AudioEffects::buildIndex)
        // What the game's code never plays is left to the scenes' clip events.
        .Method("Drop", &AudioEffects::Drop)
        .Method("Punch", &AudioEffects::Punch)
        .Method("Fall", &AudioEffects::Fall)
        .Method("Land", &AudioEffects::Land);
    b.StaticInstance([]() -> Component* { return AudioEffects::Instance(); });
}

AudioEffects* AudioEffects::Instance() {
    return instance_.Get();
}

void AudioEffects::Awake() {
    // One player at a time: a later one removes its whole object and leaves the live one be.
    AudioEffects* live = instance_.Get();
    if (live && live != this) {
        Destroy(GetGameObject());
        return;
    }
    instance_ = this;
}

void AudioEffects::Update() {
    // The toggle's click runs before component updates, so an effect it cut short stops in the
    // frame the setting changed; the click's own tap sound is among them.
    if (!SoundsOff()) return;
    for (const Ref<AudioSource>& source : audioSources)
        if (AudioSource* s = source.Get(); s && s->IsPlaying()) s->Stop();
}

void AudioEffects::OnDestroy() {
    if (instance_.Get() == this) instance_ = nullptr;
}

void AudioEffects::PlayEffect(const std::string& path, int sourceIndex) {
    // A missing source is a fault of the scene data; say so instead of reading past the list.
    AudioSource* source = sourceIndex >= 0 && static_cast<size_t>(sourceIndex) < audioSources.size()
                              ? audioSources[static_cast<size_t>(sourceIndex)].Get()
                              : nullptr;
    if (!source) {
        Log::Error(GetGameObject().Path() + ": AudioEffects has no audio source " +
                   std::to_string(sourceIndex) + " for " + path);
        return;
    }
    if (SoundsOff()) return;
    source->SetClip(AudioClip::Load(path));
    source->Play();
}

void AudioEffects::Build() {
    PlayEffect("Sounds/build" + std::to_string(buildIndex), 0);
    buildIndex = buildIndex >= BUILD_CLIPS - 1 ? 0 : buildIndex + 1;
}

void AudioEffects::Collect() {
    PlayEffect("Sounds/collect1", 1);
}
void AudioEffects::Coin() {
    PlayEffect("Sounds/coin", 1);
}
void AudioEffects::Fall() {
    PlayEffect("Sounds/fall", 1);
}
void AudioEffects::Drop() {
    PlayEffect("Sounds/drop", 1);
}
void AudioEffects::Punch() {
    PlayEffect("Sounds/punch", 1);
}
void AudioEffects::Firework() {
    PlayEffect("Sounds/Firework", 0);
}
void AudioEffects::Tap() {
    PlayEffect("Sounds/Tap", 0);
}

Sequence AudioEffects::Jump() {
    PlayEffect("Sounds/bounce", 0);
    co_await Seconds(FALL_DELAY);
    if (fallEnabled) PlayEffect("Sounds/fall", 1);
}

void AudioEffects::Land() {
    if (!fallEnabled) return;
    PlayEffect("Sounds/drop", 1);
    fallEnabled = false;
}

}  // namespace qb

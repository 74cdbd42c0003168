#include "platform/audio/openal_backend.h"

#if !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif
#include <cstdlib>
#include <utility>

#include <AL/al.h>
#include <AL/alc.h>

#include <set>
#include <string>
#include <unordered_map>

#include "platform/core/log.h"

namespace qb {

namespace {

// Packs both halves of the id, so ids that share an index but differ in generation get separate
// voices: index 2, generation 5 gives 0x200000005.
uint64_t Key(SlotId id) {
    return (uint64_t{id.index} << 32) | id.generation;
}

class OpenAlBackend : public AudioBackend {
public:
    // Takes ownership of both handles; the destructor destroys the context and closes the device.
    OpenAlBackend(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {}

    ~OpenAlBackend() override {
        alcMakeContextCurrent(context_);
        // Sources go before buffers, because OpenAL refuses to delete a buffer that is still
        // attached to a source.
        for (auto& [key, source] : sources_) alDeleteSources(1, &source);
        for (auto& [key, buffer] : buffers_) alDeleteBuffers(1, &buffer);
        // The context is let go before it is destroyed, and the device closes last, since it
        // cannot close while it still has contexts.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }

    void Play(SlotId source, const AudioClipPtr& clip, float volume, const AudioStamp& /*now*/) override {
        MakeCurrent();
        ALuint s = SourceFor(source);
        if (s == 0) return;
        // OpenAL rejects a buffer change on a playing source, so the stop comes first. Detaching
        // before the checks below means a null or refused clip leaves the voice empty instead of
        // holding the old sound.
        alSourceStop(s);
        alSourcei(s, AL_BUFFER, 0);
        if (!clip) return;
        ALuint buffer = BufferFor(*clip);
        if (buffer == 0) return;
        alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcef(s, AL_GAIN, volume);
        alSourcePlay(s);
    }

    void Stop(SlotId source, const AudioStamp& /*now*/) override {
        MakeCurrent();
        if (auto it = sources_.find(Key(source)); it != sources_.end()) alSourceStop(it->second);
    }

    bool IsPlaying(SlotId source, const AudioStamp& /*now*/) const override {
        auto it = sources_.find(Key(source));
        if (it == sources_.end()) return false;
        MakeCurrent();
        // Stays stopped if the query fails, so the answer is then false.
        ALint state = AL_STOPPED;
        alGetSourcei(it->second, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }

    void SetVolume(SlotId source, float volume) override {
        MakeCurrent();
        // Without a voice there is nothing to adjust; Play sets the gain from its own argument.
        if (auto it = sources_.find(Key(source)); it != sources_.end())
            alSourcef(it->second, AL_GAIN, volume);
    }

    void Release(SlotId source, const AudioStamp& /*now*/) override {
        auto it = sources_.find(Key(source));
        if (it == sources_.end()) return;
        MakeCurrent();
        alSourceStop(it->second);
        alDeleteSources(1, &it->second);
        sources_.erase(it);
    }

private:
    // Calls act on the current context; another engine's output may have made its own current.
    void MakeCurrent() const {
        if (alcGetCurrentContext() != context_) alcMakeContextCurrent(context_);
    }

    ALuint SourceFor(SlotId source) {
        if (auto it = sources_.find(Key(source)); it != sources_.end()) return it->second;
        // Clears any error left by earlier calls, so the check below speaks only for alGenSources.
        alGetError();
        ALuint s = 0;
        alGenSources(1, &s);
        // Devices cap their voices; a source past the cap stays silent rather than failing the game.
        if (alGetError() != AL_NO_ERROR) {
            WarnOnce("the audio device has no free voice; a sound is skipped");
            return 0;
        }
        sources_[Key(source)] = s;
        return s;
    }

    ALuint BufferFor(const AudioClip& clip) {
        if (auto it = buffers_.find(clip.Serial()); it != buffers_.end()) return it->second;
        alGetError();
        ALuint b = 0;
        alGenBuffers(1, &b);
        const PcmAudio& pcm = clip.Pcm();
        ALenum format = pcm.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        alBufferData(b, format, pcm.samples.data(),
                     static_cast<ALsizei>(pcm.samples.size() * sizeof(int16_t)), pcm.sampleRate);
        // OpenAL holds the first error until it is read, so one check covers both the generation
        // and the upload.
        if (alGetError() != AL_NO_ERROR) {
            // If the generation failed, b is still 0, which OpenAL accepts and ignores here.
            // Nothing is cached, so the clip's next Play tries again.
            alDeleteBuffers(1, &b);
            WarnOnce("the audio device refused the clip " + clip.Path());
            return 0;
        }
        buffers_[clip.Serial()] = b;
        return b;
    }

    void WarnOnce(const std::string& message) {
        // Repeats are judged by the whole text, so each refused clip path gets its own line.
        if (warned_.insert(message).second) Log::Warning(message);
    }

    ALCdevice* device_;
    ALCcontext* context_;
    std::unordered_map<uint64_t, ALuint> sources_;
    // Keyed by clip serial; kept until the device closes, as clips are few and small.
    std::unordered_map<uint64_t, ALuint> buffers_;
    std::set<std::string> warned_;
};

#if !defined(__EMSCRIPTEN__)
void Silent(const char*, int, const char*, int, const char*, ...) {}
#endif

// On a machine without a sound device ALSA and OpenAL each print their own complaints to stderr,
// several lines of them: they are quietened, and the game says it once, in its own log line.
void QuietSoundLibraries() {
#if !defined(__EMSCRIPTEN__)
    static const bool quiet = [] {
        ::setenv("ALSOFT_LOGLEVEL", "0", 0);  // a level the player set stays
        // OpenAL opens the same library; it stays loaded, so the handler holds.
        if (void* alsa = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL)) {
            using Set = int (*)(void (*)(const char*, int, const char*, int, const char*, ...));
            if (auto set = reinterpret_cast<Set>(::dlsym(alsa, "snd_lib_error_set_handler"))) set(&Silent);
        }
        return true;
    }();
    (void)quiet;
#endif
}

}  // namespace

std::unique_ptr<AudioBackend> OpenOpenAlBackend(const char* deviceName) {
    QuietSoundLibraries();
    ALCdevice* device = alcOpenDevice(deviceName);
    if (!device) {
        static bool said = false;
        if (!std::exchange(said, true))
            Log::Warning("sound: no sound device to open; the game plays silently");
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    return std::make_unique<OpenAlBackend>(device, context);
}

}  // namespace qb

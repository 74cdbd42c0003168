// quenbrook --bench-frames N: the running level drawn off-screen at a phone's size, with the bot
// playing, to measure frames per second and draw calls a frame on this machine's OpenGL.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <system_error>

#include "bot/autoplay.h"
#include "bot/plan.h"
#include "bot/recording.h"
#include "game/register.h"
#include "game/singleton.h"
#include "main/options.h"
#include "platform/core/log.h"
#include "platform/render/gl/gl_context.h"
#include "platform/render/gl/gl_renderer.h"

namespace qb {

namespace {

// Long enough to load the level, tap to play and have every model and texture uploaded.
constexpr int WARM_UP_FRAMES = 120;
constexpr float FRAME_TIME = 1.0f / 60.0f;

}  // namespace

int RunBench(const CommonOptions& options, int frames, int level, int width, int height) {
    std::string error;
    std::unique_ptr<OffscreenContext> context = OffscreenContext::Create(error);
    if (!context) {
        std::printf("bench: no OpenGL: %s\n", error.c_str());
        return 1;
    }
    std::unique_ptr<GlTarget> target = GlTarget::Create(width, height, 4, error);
    std::unique_ptr<GlRenderer> renderer = target ? GlRenderer::Create(GlDialect::Desktop33, error) : nullptr;
    if (!renderer) {
        std::printf("bench: %s\n", error.c_str());
        return 1;
    }
    GlRenderer* drawing = renderer.get();
    drawing->bindTarget = [&target](int& w, int& h) {
        target->Bind();
        w = target->Width(), h = target->Height();
    };

    // A data directory of its own, so the bench plays the level asked for and never touches the
    // player's save.
    std::string pattern = (std::filesystem::temp_directory_path() / "quenbrook-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::printf("bench: cannot make a data directory\n");
        return 1;
    }
    struct Cleanup {
        std::filesystem::path dir;
        ~Cleanup() {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    } cleanup{pattern};

    RegisterGameComponents();
    Log::SetQuiet(true);
    EngineConfig config = options.ToEngineConfig();
    config.device.dataDir = cleanup.dir;
    config.device.screenWidth = width;
    config.device.screenHeight = height;
    config.platform.render = [&renderer]() -> std::unique_ptr<RenderBackend> { return std::move(renderer); };
    Engine engine(std::move(config));
    options.ApplyOverlays(engine);
    if (!engine.LoadSceneNow("Boot", &error)) {
        std::printf("bench: the Boot scene does not load: %s\n", error.c_str());
        return 1;
    }
    Autoplay bot(engine, *FindScriptedInput(engine.GetInputSource()));
    auto step = [&] {
        const bool loading = engine.SceneLoadPending();
        bot.BeforeFrame();
        engine.Frame(FRAME_TIME);
        if (loading)
            if (const Singleton* gm = Singleton::Instance())
                bot.Reset(LoadPlan(engine.ResourceRoots(), gm->currentLevelReal));
    };
    step();
    if (Singleton* gm = Singleton::Instance(); gm && level != gm->currentLevel) {
        gm->currentLevel = level;
        gm->OpenLevel();
    }
    for (int i = 1; i < WARM_UP_FRAMES; ++i) step();
    context->Finish();

    const std::string from = engine.ActiveSceneName();
    long long drawCalls = 0;
    int mostDrawCalls = 0;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i) {
        step();
        // Each frame's drawing is finished before the next, as a window's buffer swap would wait.
        context->Finish();
        drawCalls += drawing->DrawCalls();
        mostDrawCalls = std::max(mostDrawCalls, drawing->DrawCalls());
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double fps = seconds > 0 ? frames / seconds : 0.0;
    std::printf("bench: %d frames from %s at %dx%d on %s\n", frames, from.c_str(), width, height,
                context->Renderer().c_str());
    std::printf("bench: %.1f frames per second (%.2f ms a frame), %.1f draw calls a frame (at most %d)\n",
                fps, frames > 0 ? seconds * 1000 / frames : 0.0,
                frames > 0 ? double(drawCalls) / frames : 0.0, mostDrawCalls);
    return 0;
}

}  // namespace qb

#pragma once
// The headless test harness: an engine with a temporary data directory, scripted input, fixed
// 1/60 s frames, scenes from small JSON fixtures, and the recording fakes of every service.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/app/headless.h"
#include "platform/audio/audio_backend.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "support/fake_services.h"

namespace qb::test {

struct HarnessOptions {
    std::string operatingSystem = "Android OS 13";
    bool is64Bit = true;
    int screenWidth = 1080, screenHeight = 1920;
    /// The device's country; none: the locale of the test's own environment.
    std::optional<std::string> country = "USA";
    std::filesystem::path resourceDir;  // empty: the build's resource directory
    uint64_t randomSeed = 1;            // tests draw the same numbers on every run
    /// The headless platform with the recording services; a test may give its own input or audio.
    std::function<std::unique_ptr<InputSource>()> input;
    std::function<std::unique_ptr<AudioBackend>()> audio;
    /// Where opened addresses go besides the device's record; never a browser.
    std::function<void(const std::string&)> openUrl;
};

/// A directory removed with everything in it when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

class Harness {
public:
    explicit Harness(HarnessOptions options = {});

    Engine& GetEngine() { return engine_; }
    /// The scripted input; only for harnesses made without an input of their own.
    ScriptedInput& Input() { return *input_; }
    const std::filesystem::path& DataDir() const { return dataDir_.Path(); }
    HeadlessDriver& Driver() { return driver_; }
    FakeServices& Services() { return services_; }

    /// Loads a scene from JSON text (the scene file format); fails the test on a load error.
    void LoadSceneJson(std::string_view json, const std::string& name = "Fixture");
    /// Adds a scene by name that SceneManager::LoadScene finds before the built ones.
    void AddScene(const std::string& name, std::string_view json);
    /// Lays a file over the built resources ("Prefabs/Brick.json"), found first by resource look-ups.
    void AddResource(const std::string& relativePath, std::string_view content);
    /// Loads a scene of the built resource directory by name ("Level7").
    void LoadScene(const std::string& name);

    void Step(int frames = 1) { driver_.Step(frames); }
    bool StepUntil(const std::function<bool()>& condition, int limit) {
        return driver_.StepUntil(condition, limit);
    }

    void TapKey(std::string key) { input_->TapKey(std::move(key)); }
    void PressKey(std::string key) { input_->PressKey(std::move(key)); }
    void ReleaseKey(std::string_view key) { input_->ReleaseKey(key); }

    GameObject& Find(std::string_view nameOrPath);

private:
    TempDir dataDir_;
    TempDir scratch_;
    std::shared_ptr<CallLog> calls_;
    Engine engine_;
    ScriptedInput* input_;
    HeadlessDriver driver_;
    FakeServices services_;
};

/// Collects log lines while alive.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    const std::vector<std::string>& Errors() const { return errors_; }
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    std::vector<std::string> errors_, lines_;
    Log::Sink previous_;
};

}  // namespace qb::test

#include "platform/device/device.h"

#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>

#include <cstdlib>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/device/country.h"

extern char** environ;

namespace qb {

Device::Device(const DeviceConfig& config, UrlOpener opener, Vibrator vibrator)
    : operatingSystem_(config.operatingSystem.empty() ? HostOperatingSystem() : config.operatingSystem),
      is64Bit_(config.is64Bit < 0 ? sizeof(void*) == 8 : config.is64Bit != 0),
      dataDir_(config.dataDir.empty() ? DefaultDataDir() : config.dataDir),
      country_(config.country),
      screenWidth_(config.screenWidth),
      screenHeight_(config.screenHeight),
      resolution_{config.screenWidth, config.screenHeight, true},
      urlOpener_(std::move(opener)),
      vibrator_(std::move(vibrator)) {}

std::optional<std::string> Device::Country() const {
    ++countryQueries_;
    return country_ ? country_ : CountryFromEnvironment();
}

// Leaves resolution_ alone: the window's size and the resolution the game asked for are separate
// values.
void Device::SetScreenSize(int width, int height) {
    screenWidth_ = width;
    screenHeight_ = height;
}

void Device::SetResolution(int width, int height, bool fullScreen) {
    resolution_ = {width, height, fullScreen};
    resolutionChanges_.push_back(resolution_);
}

void Device::OpenURL(const std::string& url) {
    openedUrls_.push_back(url);
    if (urlOpener_) urlOpener_(url);
}

void Device::SetKeepScreenOn(bool on) {
    if (on == keepScreenOn_) return;
    keepScreenOn_ = on;
    if (keepScreenOnHandler_) keepScreenOnHandler_(on);
}

void Device::Vibrate(int milliseconds) {
    if (milliseconds <= 0) return;
    vibrations_.push_back(milliseconds);
    if (vibrator_) vibrator_(milliseconds);
}

std::string Device::HostOperatingSystem() {
    utsname u{};
    if (uname(&u) != 0) return "Linux";
    return std::string(u.sysname) + " " + u.release;
}

std::filesystem::path Device::DefaultDataDir() {
    // An empty variable counts as unset; otherwise the path would become relative to the working
    // directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "quenbrook";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local/share/quenbrook";
    return std::filesystem::current_path() / "quenbrook-data";
}

bool Device::RunOpener(const std::string& program, const std::string& url) {
    // Only web addresses: anything else could make the opener run a local file.
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
        Log::Warning("refusing to open a non-web address: " + url);
        return false;
    }
    // argv needs writable char pointers, so the const strings are copied; the copies must live
    // until the spawn returns.
    std::string name = program;
    std::string address = url;
    char* argv[] = {name.data(), address.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, name.c_str(), nullptr, nullptr, argv, environ) != 0) {
        Log::Warning("could not start " + program + " for " + url);
        return false;
    }
    // The opener returns at once after handing the address to the browser.
    int status = 0;
    // Collects the child so that it does not stay behind as a zombie, and blocks the caller until
    // the opener exits.
    waitpid(pid, &status, 0);
    // A program killed by a signal counts as failed, like one with a nonzero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string SystemInfo::OperatingSystem() {
    return Engine::Current().GetDevice().OperatingSystem();
}
bool SystemInfo::Is64BitProcess() {
    return Engine::Current().GetDevice().Is64Bit();
}
std::optional<std::string> SystemInfo::DeviceCountry() {
    return Engine::Current().GetDevice().Country();
}

int Screen::Width() {
    return Engine::Current().GetDevice().ScreenWidth();
}
int Screen::Height() {
    return Engine::Current().GetDevice().ScreenHeight();
}
Resolution Screen::CurrentResolution() {
    return Engine::Current().GetDevice().CurrentResolution();
}
void Screen::SetResolution(int width, int height, bool fullScreen) {
    Engine::Current().GetDevice().SetResolution(width, height, fullScreen);
}

std::filesystem::path Application::PersistentDataPath() {
    return Engine::Current().GetDevice().DataDir();
}
void Application::SetTargetFrameRate(int fps) {
    Engine::Current().GetDevice().SetTargetFrameRate(fps);
}
int Application::TargetFrameRate() {
    return Engine::Current().GetDevice().TargetFrameRate();
}
void Application::OpenURL(const std::string& url) {
    Engine::Current().GetDevice().OpenURL(url);
}

}  // namespace qb

#pragma once
// Facts about the device the game runs on, and the few things it asks of it.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qb {

struct Resolution {
    int width = 0, height = 0;
    bool fullScreen = false;
    friend bool operator==(const Resolution&, const Resolution&) = default;
};

/// The screen's edges that the device covers (a notch, rounded corners, a home bar), in pixels.
struct SafeInsets {
    int left = 0, right = 0, top = 0, bottom = 0;
    friend bool operator==(const SafeInsets&, const SafeInsets&) = default;
};

struct DeviceConfig {
    std::string operatingSystem;    // empty: the host's own name
    int is64Bit = -1;               // -1: the process's own width
    std::filesystem::path dataDir;  // empty: $XDG_DATA_HOME/quenbrook, else ~/.local/share/quenbrook
    int screenWidth = 1080, screenHeight = 1920;
    /// The country code the device reports ("DEU", empty for none); unset: the desktop's locale.
    std::optional<std::string> country;
};

class Device {
public:
    using UrlOpener = std::function<void(const std::string&)>;
    using Vibrator = std::function<void(int milliseconds)>;

    /// `opener` hands addresses to a browser, `vibrator` buzzes; without them both are only recorded.
    explicit Device(const DeviceConfig& config = {}, UrlOpener opener = {}, Vibrator vibrator = {});

    const std::string& OperatingSystem() const { return operatingSystem_; }
    bool Is64Bit() const { return is64Bit_; }
    const std::filesystem::path& DataDir() const { return dataDir_; }
    /// The ISO 3166 three-letter code of the device's country, empty for a locale without one, none
    /// when it cannot be found. A phone asks its platform's locale; the desktop reads its own.
    std::optional<std::string> Country() const;
    /// How often Country() was asked: a phone's platform call is not free.
    int CountryQueries() const { return countryQueries_; }

    int ScreenWidth() const { return screenWidth_; }
    int ScreenHeight() const { return screenHeight_; }
    /// The window driver reports a new window size here.
    void SetScreenSize(int width, int height);
    /// Where the interface keeps clear of; none on the desktop.
    const SafeInsets& SafeArea() const { return safeArea_; }
    void SetSafeArea(const SafeInsets& insets) { safeArea_ = insets; }
    Resolution CurrentResolution() const { return resolution_; }
    void SetResolution(int width, int height, bool fullScreen);
    const std::vector<Resolution>& ResolutionChanges() const { return resolutionChanges_; }

    int TargetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

    /// Opens an address in the browser through the opener; recorded either way.
    void OpenURL(const std::string& url);
    const std::vector<std::string>& OpenedUrls() const { return openedUrls_; }
    /// While set, the screen stays on (a level being played); the platform is told of each change.
    void SetKeepScreenOn(bool on);
    bool KeepScreenOn() const { return keepScreenOn_; }
    void SetKeepScreenOnHandler(std::function<void(bool)> handler) {
        keepScreenOnHandler_ = std::move(handler);
    }
    /// Buzzes for `milliseconds` where the device can; recorded either way.
    void Vibrate(int milliseconds);
    const std::vector<int>& Vibrations() const { return vibrations_; }

    static std::string HostOperatingSystem();
    static std::filesystem::path DefaultDataDir();
    /// Runs the desktop's opener (xdg-open) with the address as one argument, never through a shell.
    static void OpenWithDesktop(const std::string& url) { RunOpener("xdg-open", url); }
    /// Runs `program url` and waits for it; false when the address is not a web address or it fails.
    static bool RunOpener(const std::string& program, const std::string& url);

private:
    std::string operatingSystem_;
    bool is64Bit_;
    std::filesystem::path dataDir_;
    std::optional<std::string> country_;
    mutable int countryQueries_ = 0;
    int screenWidth_, screenHeight_;
    SafeInsets safeArea_;
    Resolution resolution_;
    std::vector<Resolution> resolutionChanges_;
    int targetFrameRate_ = -1;
    UrlOpener urlOpener_;
    std::vector<std::string> openedUrls_;
    Vibrator vibrator_;
    bool keepScreenOn_ = false;
    std::function<void(bool)> keepScreenOnHandler_;
    std::vector<int> vibrations_;
};

/// Static access to the running engine's device.
struct SystemInfo {
    static std::string OperatingSystem();
    static bool Is64BitProcess();
    /// The running device's country (Device::Country).
    static std::optional<std::string> DeviceCountry();
};

struct Screen {
    static int Width();
    static int Height();
    static Resolution CurrentResolution();
    static void SetResolution(int width, int height, bool fullScreen);
};

struct Application {
    static std::filesystem::path PersistentDataPath();
    static void SetTargetFrameRate(int fps);
    static int TargetFrameRate();
    static void OpenURL(const std::string& url);
};

}  // namespace qb

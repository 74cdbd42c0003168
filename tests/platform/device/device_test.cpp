/*
 * Checks what a device reports about its data directory, operating system, word size and screen,
 * and how it opens web addresses. Values in a DeviceConfig take precedence over what the machine
 * says, which lets one machine act as another. The tests reach the device directly or through the
 * static Screen and Application calls, which act on the harness's engine. Variables changed on the
 * way are restored by a scoped guard.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/device/device.h"
#include "support/harness.h"

namespace qb {
namespace {

// Sets a variable for the life of a scope, or unsets it when value is null, and restores the
// earlier state on destruction. Only the pointer to the name is kept, so pass a literal or
// something that outlives the guard.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~EnvVar() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(Device, DataDirectoryFollowsXdgThenHomeUnlessGiven) {
    {
        EnvVar xdg("XDG_DATA_HOME", "/tmp/xdg");
        EXPECT_EQ(Device().DataDir(), std::filesystem::path("/tmp/xdg/quenbrook"));
        DeviceConfig c;
        c.dataDir = "/tmp/given";
        EXPECT_EQ(Device(c).DataDir(), std::filesystem::path("/tmp/given"));
    }
    // HOME matters only when XDG_DATA_HOME is absent, so that variable is removed for the rest of
    // the test.
    EnvVar noXdg("XDG_DATA_HOME", nullptr);
    EnvVar home("HOME", "/home/player");
    EXPECT_EQ(Device().DataDir(), std::filesystem::path("/home/player/.local/share/quenbrook"));
}

TEST(Device, OperatingSystemAndWidthCanActAsAnotherDevice) {
    DeviceConfig c;
    c.operatingSystem = "Windows 10  (10.0.0) 64bit";
    c.is64Bit = 0;
    Device d(c);
    EXPECT_EQ(d.OperatingSystem(), "Windows 10  (10.0.0) 64bit");
    EXPECT_FALSE(d.Is64Bit());
    // With no override the answer follows the pointer size of this build.
    EXPECT_EQ(Device().Is64Bit(), sizeof(void*) == 8);
    EXPECT_FALSE(Device().OperatingSystem().empty());
}

TEST(Device, ResolutionChangesAreRecorded) {
    test::HarnessOptions options;
    options.screenWidth = 1170;
    options.screenHeight = 2532;
    test::Harness h(options);
    EXPECT_EQ(Screen::Width(), 1170);
    Screen::SetResolution(643, 1392, true);
    EXPECT_EQ(Screen::CurrentResolution(), (Resolution{643, 1392, true}));
    EXPECT_EQ(Screen::Width(), 1170) << "the screen size is the panel's, not the render resolution";
    // The starting size of 1170 x 2532 is not recorded as a change; only the explicit call is.
    EXPECT_EQ(h.GetEngine().GetDevice().ResolutionChanges().size(), 1u);
}

TEST(Device, TheOpenerGetsTheAddressAsOneArgumentAndNoShell) {
    test::TempDir dir;
    auto script = dir.Path() / "opener";
    auto out = dir.Path() / "args";
    // Prints each argument in brackets on its own line, so an address split in two would show as
    // two lines. The temporary stream closes at the end of the statement; Linux refuses to execute
    // a file still open for writing.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > " << out.string() << "\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    auto marker = dir.Path() / "pwned";
    // A shell would split this at the space and run touch after the semicolon, creating the marker
    // file.
    std::string url = "https://example.test/policy page;touch " + marker.string();

    EXPECT_TRUE(Device::RunOpener(script.string(), url));
    // The output is read straight away, so RunOpener must not return before the script has
    // finished.
    std::ifstream in(out);
    std::string line, all;
    while (std::getline(in, line)) all += line + "\n";
    EXPECT_EQ(all, "[" + url + "]\n");
    EXPECT_FALSE(std::filesystem::exists(marker));

    for (const char* bad : {"file:///etc/passwd", "-x", "javascript:alert(1)", ""}) {
        EXPECT_FALSE(Device::RunOpener(script.string(), bad)) << bad;
    }
}

TEST(Device, OpenUrlGoesThroughTheEngine) {
    // Declared before the harness, whose callback refers to it, so that it is destroyed after it.
    std::vector<std::string> opened;
    test::Harness h({.openUrl = [&](const std::string& u) { opened.push_back(u); }});
    Application::OpenURL("https://example.test/policy/quenbrook.html");
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.test/policy/quenbrook.html"});
    EXPECT_EQ(h.GetEngine().GetDevice().OpenedUrls(), opened) << "and recorded";
}

}  // namespace
}  // namespace qb

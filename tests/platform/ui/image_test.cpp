#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "platform/ui/image.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text.h"
#include "support/harness.h"

namespace qb {
namespace {

// PNG stores integers with the highest byte first: 64 becomes 00 00 00 40.
void Put32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xff));
}

// Writes length, type, data and checksum. The length counts the data alone, while the checksum
// covers type and data. The type must have four characters, since exactly four are read.
void PutChunk(std::string& out, const char* type, const std::string& data) {
    Put32(out, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    Put32(out, static_cast<uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

/// A valid grey PNG of the given size.
void WritePng(const std::filesystem::path& file, uint32_t width, uint32_t height) {
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    Put32(ihdr, width);
    Put32(ihdr, height);
    // The explicit length is needed because the text holds zero bytes and would otherwise end at
    // the first. With the two sizes before it, the header comes to 4 + 4 + 5 = 13 bytes, as PNG
    // requires.
    ihdr += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit greyscale, no interlace
    PutChunk(png, "IHDR", ihdr);
    std::string raw;
    // Each row starts with a filter byte, 0 for unfiltered, followed by one byte per pixel. A 64 x
    // 32 image gives 32 * 65 = 2080 bytes.
    for (uint32_t y = 0; y < height; ++y) raw += '\0' + std::string(width, '\x80');
    // The worst-case size to reserve. compress overwrites it with the length really used, and the
    // buffer is then cut to that.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    packed.resize(size);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", "");
    std::filesystem::create_directories(file.parent_path());
    // Binary mode keeps line-ending translation away from the bytes. The temporary stream closes
    // at the end of the statement, so the file is complete on return.
    std::ofstream(file, std::ios::binary) << png;
}

class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        WritePng(resources.Path() / "UI/Icon.png", 64, 32);
        WritePng(resources.Path() / "UI/Wide.png", 300, 10);
        std::ofstream(resources.Path() / "UI/Broken.png") << "not an image";
        // A folder with a sprite's file name: the path exists but there is no file to read.
        std::filesystem::create_directories(resources.Path() / "UI/Folder.png");
        // A valid PNG next to the resource folder, which a path starting with "../" would reach.
        // The folder's own name is part of the file name, which keeps it apart from the files of
        // other runs.
        WritePng(resources.Path().parent_path() / (resources.Path().filename().string() + "-outside.png"), 8,
                 8);
        options.resourceDir = resources.Path();
    }
    void TearDown() override {
        // This file lies beside the temporary folder and not inside it, so it is removed
        // separately.
        std::filesystem::remove(resources.Path().parent_path() /
                                (resources.Path().filename().string() + "-outside.png"));
    }
    test::TempDir resources;
    test::HarnessOptions options;
};

TEST_F(SpriteTest, ASpriteIsItsPathAndThePixelSizeOfItsPng) {
    test::Harness h(options);
    struct Case {
        std::string path;
        std::string loaded;  // the sprite's path, empty for an empty sprite
        int width, height, errors;
    };
    // A path that is missing, empty, a folder or outside the resources gives an empty sprite
    // without an error. A file that exists but cannot be read as a PNG also logs one.
    const Case cases[] = {
        {"UI/Icon", "UI/Icon", 64, 32, 0},
        {"UI/Wide", "UI/Wide", 300, 10, 0},
        {"UI/Missing", "", 0, 0, 0},
        {"", "", 0, 0, 0},
        {"UI/Folder", "", 0, 0, 0},
        {"../" + resources.Path().filename().string() + "-outside", "", 0, 0, 0},
        {"UI/Broken", "", 0, 0, 1},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so errors do not add up from one row to the next.
        test::LogCapture log;
        Sprite s = Sprite::Load(c.path);
        EXPECT_EQ(s.Path(), c.loaded) << c.path;
        EXPECT_EQ(s.IsEmpty(), c.loaded.empty()) << c.path;
        EXPECT_EQ(s.Width(), c.width) << c.path;
        EXPECT_EQ(s.Height(), c.height) << c.path;
        // An assertion and not an expectation, because the first error is read right after it.
        ASSERT_EQ(log.Errors().size(), static_cast<size_t>(c.errors)) << c.path;
        if (c.errors) {
            EXPECT_NE(log.Errors()[0].find("Broken.png"), std::string::npos) << log.Errors()[0];
        }
    }
}

TEST_F(SpriteTest, AnImageShowsTheSceneSpriteAndTheOneSetLast) {
    test::Harness h(options);
    h.LoadSceneJson(R"({"objects": [{"name": "Toggle", "components": [
        {"type": "Image", "sprite": "UI/Icon", "color": [1, 0.5, 0, 0.25], "fillAmount": 0.5}]},
        {"name": "Plain", "components": [{"type": "Image"}]}]})");
    Image& image = *h.Find("Toggle").GetComponent<Image>();
    EXPECT_EQ(image.GetSprite().Path(), "UI/Icon");
    EXPECT_EQ(image.GetSprite().Width(), 64);
    EXPECT_EQ(image.color, (Color{1, 0.5f, 0, 0.25f}));
    EXPECT_TRUE(h.Find("Plain").GetComponent<Image>()->GetSprite().IsEmpty());

    image.SetSprite(Sprite::Load("UI/Wide"));
    EXPECT_EQ(image.GetSprite().Path(), "UI/Wide");
    EXPECT_EQ(image.GetSprite().Height(), 10);
    image.SetSprite(Sprite::Load("UI/Missing"));
    EXPECT_TRUE(image.GetSprite().IsEmpty()) << "a path that names nothing leaves the image without a sprite";

    // Back to a real sprite before copying; otherwise the comparison below would match two empty
    // ones.
    image.SetSprite(Sprite::Load("UI/Icon"));
    GameObject& copy = Instantiate(h.Find("Toggle"));
    const Image& copied = *copy.GetComponent<Image>();
    EXPECT_EQ(copied.GetSprite(), image.GetSprite());
    EXPECT_EQ(copied.color, image.color);
    EXPECT_EQ(copied.fillAmount, 0.5f);
}

TEST(ImageTest, TheFillKeepsWhatWasSetAndShowsItClampedToZeroOne) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float set, shown;
    };
    // The field holds what was set and the clamping happens on reading: 1.7 is kept but shown as
    // 1. NaN needs care, since comparisons with it are false and a clamp built on them may let it
    // through; it is shown as 0.
    const Case cases[] = {{-0.5f, 0}, {0, 0},   {0.185f, 0.185f}, {0.925f, 0.925f}, {1, 1},
                          {1.7f, 1},  {inf, 1}, {-inf, 0},        {nan, 0}};
    test::Harness h;
    Image& image = h.GetEngine().CreateObject("Bar").AddComponent<Image>();
    EXPECT_EQ(image.fillAmount, 1.0f) << "full by default";
    for (const Case& c : cases) {
        image.fillAmount = c.set;
        EXPECT_EQ(image.ShownFillAmount(), c.shown) << c.set;
        // NaN is not equal to itself, so the equality check in the other branch could not pass.
        if (std::isnan(c.set)) {
            EXPECT_TRUE(std::isnan(image.fillAmount)) << "stored as set";
        } else {
            EXPECT_EQ(image.fillAmount, c.set) << "stored as set";
        }
    }
}

TEST(ImageTest, FillMethodsAndTextAlignmentsByName) {
    test::Harness h;
    GameObject& o = h.GetEngine().CreateObject("O");
    EXPECT_EQ(o.AddComponent<Image>().GetFillMethod(), FillMethod::Horizontal);
    EXPECT_EQ(o.AddComponent<Text>().Alignment(), TextAnchor::MiddleCenter);

    const std::pair<const char*, FillMethod> fills[] = {{"horizontal", FillMethod::Horizontal},
                                                        {"vertical", FillMethod::Vertical},
                                                        {"radial", FillMethod::Radial}};
    const std::pair<const char*, TextAnchor> anchors[] = {{"UpperLeft", TextAnchor::UpperLeft},
                                                          {"MiddleRight", TextAnchor::MiddleRight},
                                                          {"LowerCenter", TextAnchor::LowerCenter},
                                                          {"LowerRight", TextAnchor::LowerRight},
                                                          {"MiddleCenter", TextAnchor::MiddleCenter}};
    for (auto [fill, method] : fills)
        for (auto [anchor, alignment] : anchors) {
            h.LoadSceneJson(
                std::string(
                    R"({"objects": [{"name": "O", "components": [{"type": "Image", "fillMethod": ")") +
                fill + R"("}, {"type": "Text", "alignment": ")" + anchor + R"("}]}]})");
            GameObject& loaded = h.Find("O");
            EXPECT_EQ(loaded.GetComponent<Image>()->GetFillMethod(), method) << fill;
            EXPECT_EQ(loaded.GetComponent<Text>()->Alignment(), alignment) << anchor;
        }

    // A name the type does not know is refused with the names it does.
    test::LogCapture log;
    test::TempDir dir;
    std::string error;
    std::ofstream(dir.Path() / "Bad.json")
        << R"({"objects": [{"name": "O", "components": [{"type": "Text", "alignment": "middlecenter"}]}]})";
    EXPECT_FALSE(h.GetEngine().LoadSceneFile(dir.Path() / "Bad.json", "Bad", &error));
    EXPECT_NE(error.find("O: Text.alignment: 'middlecenter' is not one of 'UpperLeft', "), std::string::npos)
        << error;
    EXPECT_NE(error.find(" or 'LowerRight'"), std::string::npos) << error;
}

}  // namespace
}  // namespace qb

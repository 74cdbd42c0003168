// The catalogue's pictures as the build draws them: each shows what choosing its item puts on, in the
// colour of the material the game applies.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace qb {
namespace {

using Rgb = std::array<int, 3>;

const std::filesystem::path RESOURCES = QB_TEST_RESOURCE_DIR;

Rgb MaterialColorAt(const std::string& path) {
    std::ifstream in(RESOURCES / (path + ".json"));
    const nlohmann::json color = nlohmann::json::parse(in).at("color");
    Rgb out;
    for (size_t i = 0; i < 3; ++i) out[i] = static_cast<int>(std::lround(color[i].get<double>() * 255));
    return out;
}

Rgb MaterialColor(const std::string& material) {
    return MaterialColorAt("Material/0.2/" + material);
}

/// The first material of brick skin `i` on the runner, the one its model is mostly made of.
std::string SkinMaterial(int i) {
    std::ifstream in(RESOURCES / "Prefabs/Runner.json");
    const nlohmann::json prefab = nlohmann::json::parse(in);
    for (const auto& object : prefab.at("children"))
        for (const auto& part : object.value("children", nlohmann::json::array()))
            if (part.at("name") == "Stack")
                for (const auto& brick : part.at("children"))
                    if (brick.at("name") == "Brick" + std::to_string(i))
                        for (const auto& component : brick.at("components"))
                            if (component.at("type") == "MeshRenderer")
                                return component.at("materials").at(0).get<std::string>();
    ADD_FAILURE() << "no Stack/Brick" << i << " on the runner";
    return "";
}

/// The colour most of the picture's opaque pixels have: its largest flat surface.
Rgb DominantColor(const std::string& sprite) {
    const std::string file = (RESOURCES / (sprite + ".png")).string();
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(file.c_str(), &width, &height, &channels, 4);
    if (!pixels) {
        ADD_FAILURE() << "cannot read " << file;
        return {-1, -1, -1};
    }
    std::map<Rgb, int> counts;
    for (int i = 0; i < width * height; ++i) {
        const unsigned char* p = pixels + static_cast<ptrdiff_t>(i) * 4;
        if (p[3] == 255) ++counts[{p[0], p[1], p[2]}];
    }
    stbi_image_free(pixels);
    Rgb best{-1, -1, -1};
    int most = 0;
    for (const auto& [color, count] : counts)
        if (count > most) best = color, most = count;
    return best;
}

void ExpectNear(const Rgb& got, const Rgb& want) {
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1) << "channel " << i;
}

TEST(CataloguePictures, ShowTheColoursTheirItemsPutOn) {
    for (int i = 0; i < 9; ++i) {
        const std::string n = std::to_string(i);
        {
            // Brick skin i as its model wears it (skin 0 in colour 0, the colour it starts in).
            SCOPED_TRACE("UI/Brick" + n);
            ExpectNear(DominantColor("UI/Brick" + n), MaterialColorAt(SkinMaterial(i)));
        }
        {
            SCOPED_TRACE("UI/Color" + n);
            ExpectNear(DominantColor("UI/Color" + n), MaterialColor("Character" + n));
        }
        {
            // A new player's colour: the one every character wears until another is chosen.
            SCOPED_TRACE("UI/Character" + n);
            ExpectNear(DominantColor("UI/Character" + n), MaterialColor("Character0"));
        }
    }
}

}  // namespace
}  // namespace qb

#include "platform/render/material.h"

#include <gtest/gtest.h>

#include "support/harness.h"

namespace qb {
namespace {

TEST(Material, LoadsItsColourAndTextureFromAResourceFile) {
    test::Harness h;
    h.AddResource("Textures/Bricks.png", "png bytes are the back end's business");
    h.AddResource("Material/0.2/Brick3.json",
                  R"({"color": [0.5, 0.25, 1, 0.75], "texture": "Textures/Bricks"})");
    h.AddResource("Material/0.2/Character2.json", R"({"color": [0.1, 0.2, 0.3]})");

    MaterialPtr brick = Material::Load("Material/0.2/Brick3");
    ASSERT_NE(brick, nullptr);
    EXPECT_EQ(brick->Path(), "Material/0.2/Brick3");
    EXPECT_EQ(brick->GetColor(), (Color{0.5f, 0.25f, 1, 0.75f}));
    EXPECT_EQ(brick->TexturePath(), "Textures/Bricks");

    MaterialPtr character = Material::Load("Material/0.2/Character2");
    ASSERT_NE(character, nullptr);
    EXPECT_EQ(character->GetColor(), (Color{0.1f, 0.2f, 0.3f, 1})) << "alpha defaults to 1";
    EXPECT_TRUE(character->TexturePath().empty());
    EXPECT_NE(character->Serial(), brick->Serial());

    EXPECT_EQ(Material::Load("Material/0.2/Brick3"), brick) << "read once per engine";
    EXPECT_EQ(ResourceTraits<MaterialPtr>::PathOf(brick), "Material/0.2/Brick3");
    EXPECT_EQ(ResourceTraits<MaterialPtr>::PathOf(nullptr), "");
    std::string error;
    EXPECT_EQ(ResourceTraits<MaterialPtr>::Load("Material/0.2/Brick3", error), brick);
    EXPECT_TRUE(error.empty()) << error;
}

// Both engines hold the same path with different colours, so a cache that outlived the first
// engine would give red again instead of blue.
TEST(Material, EachEngineReadsItsOwnFiles) {
    MaterialPtr first;
    {
        test::Harness h;
        h.AddResource("Material/Tint.json", R"({"color": [1, 0, 0]})");
        // The pointer is declared outside the block so that it still holds the material once the
        // harness is gone.
        first = Material::Load("Material/Tint");
    }
    test::Harness h;
    h.AddResource("Material/Tint.json", R"({"color": [0, 0, 1]})");
    MaterialPtr second = Material::Load("Material/Tint");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetColor(), (Color{1, 0, 0, 1})) << "a material outlives its engine unchanged";
    EXPECT_EQ(second->GetColor(), (Color{0, 0, 1, 1}));
}

TEST(Material, AMissingOrMalformedFileGivesNullAndTheReason) {
    struct Case {
        const char* path;
        const char* content;  // null: no file at all
        const char* reason;   // a part of the error
    };
    const Case cases[] = {
        {"Material/Nothing", nullptr, "no material named 'Material/Nothing'"},
        {"../Material/Escape", nullptr, "no material named"},
        {"Material/Garbled", "{\"color\": [1, 0,", "not valid JSON"},
        {"Material/List", "[1, 0, 0]", "expected an object"},
        {"Material/NoColour", R"({"texture": "Textures/Bricks"})", "color: missing"},
        {"Material/TwoParts", R"({"color": [1, 0]})", "color: expected [r, g, b] or [r, g, b, a]"},
        {"Material/Bright", R"({"color": [1, 2, 0]})", "color: each part must be a number from 0 to 1"},
        {"Material/Words", R"({"color": ["red", 0, 0]})", "color: each part must be a number from 0 to 1"},
        {"Material/NumberTexture", R"({"color": [1, 1, 1], "texture": 3})",
         "texture: expected a resource path"},
        {"Material/LostTexture", R"({"color": [1, 1, 1], "texture": "Textures/Gone"})",
         "texture: no PNG named 'Textures/Gone'"},
        {"Material/Typo", R"({"colour": [1, 1, 1]})", "unknown key 'colour'"},
    };
    test::Harness h;
    h.AddResource("Textures/Bricks.png", "png");
    for (const Case& c : cases)
        if (c.content) h.AddResource(std::string(c.path) + ".json", c.content);
    test::LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_EQ(Material::Load(c.path, error), nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // A second look-up answers from the cache with the same reason.
        std::string again;
        EXPECT_EQ(ResourceTraits<MaterialPtr>::Load(c.path, again), nullptr);
        EXPECT_EQ(again, error);
        EXPECT_EQ(Material::Load(c.path), nullptr);
    }
    EXPECT_EQ(log.Lines().size(), std::size(cases)) << "one log line per path";
}

}  // namespace
}  // namespace qb

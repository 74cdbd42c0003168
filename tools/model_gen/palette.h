/*
 * Pairs each material path with the colour that Part writes into the model as a fallback. Model
 * parts refer to these constants, and OwnPaints lists those whose materials belong to the models
 * themselves. The path identifies the material, not the constant's name or its colour, so two
 * paints with equal colours are still separate materials.
 */
#pragma once
// The models' own materials. The colour-taking parts name the materials of the colours tab
// (Material/0.2/Character0, Material/0.2/Brick0) and the ground those of the environments.
#include "model_gen/models.h"

namespace qb::models::paint {

// Parts that take the chosen colour (slots 0 and 1 of a character, slot 0 of brick skin 0).
inline constexpr Paint TINT{"Material/0.2/Character0", 0xF25A4D};
inline constexpr Paint BRICK_TINT{"Material/0.2/Brick0", 0xE86E64};

// Material names under Characters. Some constants are shorter than their paths, such as BEAR for
// BearFur and HAT for WizardHat, so search for the path when tracing a material.
inline constexpr Paint SKIN{"Material/Characters/Skin", 0xF6C9A0};
inline constexpr Paint DARK{"Material/Characters/Dark", 0x2B2B38};
inline constexpr Paint HAIR{"Material/Characters/Hair", 0x6B4226};
inline constexpr Paint WHITE{"Material/Characters/White", 0xF4F4F8};
inline constexpr Paint GOLD{"Material/Characters/Gold", 0xFFC83D};
inline constexpr Paint RUBY{"Material/Characters/Ruby", 0xE8304A};
inline constexpr Paint FUR{"Material/Characters/Fur", 0xFAF3EA};
inline constexpr Paint PINK{"Material/Characters/Pink", 0xFF9CB8};
inline constexpr Paint BEAR{"Material/Characters/BearFur", 0xA0673A};
inline constexpr Paint MUZZLE{"Material/Characters/Muzzle", 0xE8C39A};
inline constexpr Paint METAL{"Material/Characters/Metal", 0xB8C2CE};
inline constexpr Paint GLOW{"Material/Characters/Glow", 0x5CF0E8};
inline constexpr Paint VISOR{"Material/Characters/Visor", 0x26365A};
inline constexpr Paint HAT{"Material/Characters/WizardHat", 0x3B3F9E};
inline constexpr Paint WOOD{"Material/Characters/Wood", 0x8A5A32};
inline constexpr Paint GINGER{"Material/Characters/Ginger", 0xE07B2E};
inline constexpr Paint IVORY{"Material/Characters/Ivory", 0xF2E6C8};
inline constexpr Paint LEATHER{"Material/Characters/Leather", 0x6E4A2E};
inline constexpr Paint BEAK{"Material/Characters/Beak", 0xFF9A2E};

// The B_ prefix keeps these apart from the character paints in the same namespace: WOOD and B_WOOD
// differ in both path and colour.
inline constexpr Paint B_WOOD{"Material/Bricks/Wood", 0xB07A4A};
inline constexpr Paint B_WOOD_DARK{"Material/Bricks/WoodDark", 0x7E5230};
inline constexpr Paint B_STONE{"Material/Bricks/Stone", 0xA3ABB8};
inline constexpr Paint B_STONE_DARK{"Material/Bricks/StoneDark", 0x6E7686};
inline constexpr Paint B_ICE{"Material/Bricks/Ice", 0xBDE8FF};
inline constexpr Paint B_FROST{"Material/Bricks/Frost", 0xF4FBFF};
inline constexpr Paint B_GOLD{"Material/Bricks/Gold", 0xFFCB3D};
inline constexpr Paint B_GOLD_DARK{"Material/Bricks/GoldDark", 0xD89A18};
inline constexpr Paint B_LAVA{"Material/Bricks/LavaRock", 0x3A2E36};
inline constexpr Paint B_LAVA_GLOW{"Material/Bricks/LavaGlow", 0xFF5A2A};
inline constexpr Paint B_GRASS{"Material/Bricks/Grass", 0x6CD46A};
inline constexpr Paint B_DIRT{"Material/Bricks/Dirt", 0x9A6A3E};
inline constexpr Paint B_CANDY{"Material/Bricks/Candy", 0xFF9CCB};
inline constexpr Paint B_CANDY_STRIPE{"Material/Bricks/CandyStripe", 0xFFFFFF};
inline constexpr Paint B_DIAMOND{"Material/Bricks/Diamond", 0x5CF0F0};
inline constexpr Paint B_DIAMOND_DARK{"Material/Bricks/DiamondDark", 0x22A8C8};

// GROUND and EARTH name environment materials, so OwnPaints does not return them.
inline constexpr Paint GROUND{"Material/Env/Ground1", 0x8CC773};
inline constexpr Paint EARTH{"Material/Env/Earth1", 0x658F53};
inline constexpr Paint RED{"Material/Course/Red", 0xE84545};
// Prefixed because WHITE is already taken by the character material, which has a slightly
// different colour.
inline constexpr Paint C_WHITE{"Material/Course/White", 0xF4F4F4};
inline constexpr Paint BLACK{"Material/Course/Black", 0x2B2B38};
inline constexpr Paint YELLOW{"Material/Course/Yellow", 0xFFC83D};
// Has the same colour as GOLD, YELLOW and the last zone, but its own path, so it can be changed
// without touching them.
inline constexpr Paint COIN{"Material/Course/Coin", 0xFFC83D};
inline constexpr Paint COIN_RIM{"Material/Course/CoinRim", 0xD89A18};
inline constexpr Paint COIN_SHINE{"Material/Course/CoinShine", 0xFFE38A};
// The array counts from 0 and the paths from 1, so ZONES[0] is Zone1 and ZONES[5] is Zone6.
// OwnPaints copies the array from begin to end, so an added entry is picked up there without
// another edit.
inline constexpr Paint ZONES[6] = {{"Material/Course/Zone1", 0xF25F7A}, {"Material/Course/Zone2", 0x4CC85A},
                                   {"Material/Course/Zone3", 0x3D8BFF}, {"Material/Course/Zone4", 0x8E5CF5},
                                   {"Material/Course/Zone5", 0xFF8A3D}, {"Material/Course/Zone6", 0xFFC83D}};

}  // namespace qb::models::paint

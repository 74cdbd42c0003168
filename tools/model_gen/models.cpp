#include "model_gen/models.h"

#include <algorithm>
#include <string>

#include "model_gen/palette.h"

namespace qb::models {

SubMesh Part(const Paint& paint) {
    SubMesh m;
    m.name = paint.material;  // the glTF material's name says which material the slot is given
    // Unpacks red, green and blue from the high byte down into 0..1: 0xF25A4D gives about 0.95,
    // 0.35, 0.30. Alpha is 1.
    m.color = {static_cast<float>((paint.rgb >> 16) & 0xff) / 255.0f,
               static_cast<float>((paint.rgb >> 8) & 0xff) / 255.0f,
               static_cast<float>(paint.rgb & 0xff) / 255.0f, 1};
    return m;
}

std::vector<Model> AllModels() {
    std::vector<Model> all = Characters();
    for (auto* group : {Bricks, Course, Props})
        for (Model& m : group()) all.push_back(std::move(m));
    return all;
}

std::vector<Paint> OwnPaints() {
    using namespace paint;
    std::vector<Paint> out{SKIN,    DARK,    HAIR,           WHITE,     GOLD,           RUBY,
                           FUR,     PINK,    BEAR,           MUZZLE,    METAL,          GLOW,
                           VISOR,   HAT,     WOOD,           GINGER,    IVORY,          LEATHER,
                           BEAK,    B_WOOD,  B_WOOD_DARK,    B_STONE,   B_STONE_DARK,   B_ICE,
                           B_FROST, B_GOLD,  B_GOLD_DARK,    B_LAVA,    B_LAVA_GLOW,    B_GRASS,
                           B_DIRT,  B_CANDY, B_CANDY_STRIPE, B_DIAMOND, B_DIAMOND_DARK, RED,
                           C_WHITE, BLACK,   YELLOW,         COIN,      COIN_RIM,       COIN_SHINE};
    out.insert(out.end(), std::begin(ZONES), std::end(ZONES));
    for (const Paint& p : PropPaints()) out.push_back(p);
    return out;
}

}  // namespace qb::models

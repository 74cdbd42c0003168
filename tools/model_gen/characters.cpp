// The nine characters: chunky toys about 1 m tall, origin at the feet, facing +Z. Parts 0 and 1 are
// the clothes that take the chosen colour (and the hit flash); the rest keep their own materials.
// Character 1 is character 0 wearing a cape (model 1) and a crown (Character1Crown), so those two fit
// model 0's body.
//
// Every character has the same skeleton of seven joints, so one set of clips moves them all: each
// piece follows one joint rigidly, as a toy's jointed limbs do.
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "model_gen/palette.h"

namespace qb::models {

namespace {

using namespace paint;

// Chained transforms read from the model's space inwards: in At(...) * RotZ(...) * Scale(...) the
// shape is scaled first, then turned about its own origin, then moved. Swapping the factors would
// skew squashed shapes or swing them around the model's origin.
Xf At(float x, float y, float z) {
    return Xf::At(x, y, z);
}

enum : uint8_t { ROOT, BODY, HEAD, ARM_L, ARM_R, LEG_L, LEG_R };

/// The skeleton: the body turns at the hips, the head at the neck, arms at the shoulders (±x, y, z),
/// legs at the hips (±legX). The character's left is -X.
std::vector<Joint> Skeleton(float hip, float legX, V3 shoulder, float neck) {
    return {{"Root", -1, {0, 0, 0}},
            {"Body", ROOT, {0, hip, 0}},
            {"Head", BODY, {0, neck, 0}},
            {"ArmL", BODY, {-shoulder.x, shoulder.y, shoulder.z}},
            {"ArmR", BODY, {shoulder.x, shoulder.y, shoulder.z}},
            {"LegL", ROOT, {-legX, hip, 0}},
            {"LegR", ROOT, {legX, hip, 0}}};
}

/// Sets the joint that the next shapes of every part listed follow.
void Follow(std::initializer_list<SubMesh*> parts, uint8_t joint) {
    for (SubMesh* p : parts) p->joint = joint;
}

uint8_t Side(float s, uint8_t left, uint8_t right) {
    return s < 0 ? left : right;
}

/// Two eyes on a head of radius `r` centred at (0, y, z), looking along +Z.
void Eyes(SubMesh& m, float y, float z, float r, float apart, float size) {
    for (float s : {-1.f, 1.f}) {
        float x = s * apart;
        // The depth of the head's surface at the eye's own x and y: 0.0004 is 0.02 squared, the
        // eye's height above y. For Character0, r 0.17 and x 0.06 give sqrt(0.0289 - 0.0036 -
        // 0.0004) = 0.158. The max keeps the root real when the eyes are set wider than the head.
        float front = std::sqrt(std::max(0.0f, r * r - x * x - 0.0004f));
        // Sunk by a quarter of its size while its half depth is 0.4 of it, so the eye is seated in
        // the head and still bulges out.
        Sphere(m, At(x, y + 0.02f, z + front - size * 0.25f), {size * 0.7f, size, size * 0.4f}, 8, 4);
    }
}

/// Arms hanging from the shoulders at (±x, y), slightly spread, with round hands.
void Arms(SubMesh& sleeve, SubMesh& hand, float x, float y, float length, float r, float spread = 12) {
    const uint8_t was[2] = {sleeve.joint, hand.joint};
    for (float s : {-1.f, 1.f}) {
        Follow({&sleeve, &hand}, Side(s, ARM_L, ARM_R));
        Xf arm = At(s * x, y - length / 2, 0) * Xf::RotZ(s * spread);
        Capsule(sleeve, arm, r, length, 8, 2);
        Sphere(hand, arm * At(0, -length / 2, 0), {r * 1.15f, r * 1.15f, r * 1.15f}, 8, 4);
    }
    sleeve.joint = was[0];
    hand.joint = was[1];
}

Model Runner() {
    Model m{"Models/Characters/Character0", {Part(TINT), Part(TINT), Part(SKIN), Part(DARK), Part(HAIR)}};
    SubMesh& body = m.parts[0];
    SubMesh& legs = m.parts[1];
    SubMesh& skin = m.parts[2];
    SubMesh& dark = m.parts[3];
    SubMesh& hair = m.parts[4];
    m.joints = Skeleton(0.36f, 0.075f, {0.19f, 0.66f, 0}, 0.7f);
    for (float s : {-1.f, 1.f}) {
        Follow({&dark, &legs}, Side(s, LEG_L, LEG_R));
        Box(dark, At(s * 0.075f, 0.03f, 0.02f), {0.1f, 0.06f, 0.15f}, 0.02f);
        Capsule(legs, At(s * 0.075f, 0.22f, 0), 0.055f, 0.34f, 8, 2);
    }
    Follow({&body}, BODY);
    Capsule(body, At(0, 0.5f, 0) * Xf::Scale({1, 1, 0.8f}), 0.15f, 0.38f, 12, 3);
    Arms(body, skin, 0.19f, 0.66f, 0.3f, 0.048f);
    Follow({&skin, &dark, &hair}, HEAD);
    Sphere(skin, At(0, 0.83f, 0), {0.17f, 0.17f, 0.17f}, 12, 8);
    Eyes(dark, 0.83f, 0, 0.17f, 0.06f, 0.034f);
    Box(dark, At(0, 0.765f, 0.152f) * Xf::RotX(-20), {0.05f, 0.012f, 0.012f});
    // A cap of hair, tilted back so it clears the eyes.
    std::vector<V2> cap;
    for (int i = 0; i <= 4; ++i) {
        float a = (25 + 65 * static_cast<float>(i) / 4) * 3.14159265f / 180;
        cap.push_back({0.18f * std::cos(a), 0.18f * std::sin(a)});
    }
    cap.back().x = 0;
    Lathe(hair, At(0, 0.83f, 0) * Xf::RotX(-18), cap, 12, 60);
    Cone(hair, At(0.02f, 0.99f, 0.02f) * Xf::RotZ(-25), 0.04f, 0.07f, 6);
    return m;
}

Model Cape() {
    Model m{"Models/Characters/Character1", {Part(TINT), Part(TINT), Part(WHITE)}};
    SubMesh& cape = m.parts[0];
    SubMesh& clasp = m.parts[1];
    SubMesh& collar = m.parts[2];
    // Worn over character 0, so it has that skeleton and turns with the body.
    m.joints = Skeleton(0.36f, 0.075f, {0.19f, 0.66f, 0}, 0.7f);
    Follow({&cape, &clasp, &collar}, BODY);
    std::vector<V3> slab;
    for (float t : {0.f, 0.025f}) {
        slab.push_back({-0.15f, 0.68f, -0.11f - t});
        slab.push_back({0.15f, 0.68f, -0.11f - t});
        slab.push_back({-0.23f, 0.12f, -0.21f - t});
        slab.push_back({0.23f, 0.12f, -0.21f - t});
    }
    Hull(cape, Xf{}, slab);
    for (float s : {-1.f, 1.f}) Sphere(clasp, At(s * 0.08f, 0.655f, 0.105f), {0.03f, 0.03f, 0.02f}, 8, 4);
    std::vector<V2> ring;
    for (int i = 0; i <= 8; ++i) {
        float a = -3.14159265f / 2 + 2 * 3.14159265f * static_cast<float>(i) / 8;
        ring.push_back({0.125f + 0.04f * std::cos(a), 0.675f + 0.03f * std::sin(a)});
    }
    Lathe(collar, Xf{}, ring, 12, 70);
    return m;
}

Model Crown() {
    Model m{"Models/Characters/Character1Crown", {Part(GOLD), Part(RUBY)}};
    SubMesh& gold = m.parts[0];
    SubMesh& ruby = m.parts[1];
    m.joints = Skeleton(0.36f, 0.075f, {0.19f, 0.66f, 0}, 0.7f);
    Follow({&gold, &ruby}, HEAD);
    Lathe(gold, Xf{}, {{0.11f, 0.97f}, {0.125f, 0.97f}, {0.125f, 1.04f}, {0.11f, 1.04f}, {0.11f, 0.97f}}, 10,
          40);
    for (int i = 0; i < 5; ++i) {
        float a = 2 * 3.14159265f * static_cast<float>(i) / 5;
        Cone(gold, At(0.118f * std::sin(a), 1.035f, 0.118f * std::cos(a)), 0.024f, 0.07f, 5);
        Sphere(ruby, At(0.118f * std::sin(a), 1.11f, 0.118f * std::cos(a)), {0.012f, 0.012f, 0.012f}, 6, 3);
    }
    Sphere(ruby, At(0, 1.005f, 0.128f), {0.022f, 0.022f, 0.012f}, 8, 4);
    return m;
}

Model Bunny() {
    Model m{"Models/Characters/Character2", {Part(TINT), Part(TINT), Part(FUR), Part(DARK), Part(PINK)}};
    SubMesh& body = m.parts[0];
    SubMesh& feet = m.parts[1];
    SubMesh& fur = m.parts[2];
    SubMesh& dark = m.parts[3];
    SubMesh& pink = m.parts[4];
    m.joints = Skeleton(0.12f, 0.085f, {0.16f, 0.46f, 0}, 0.52f);
    for (float s : {-1.f, 1.f}) {
        Follow({&feet}, Side(s, LEG_L, LEG_R));
        Sphere(feet, At(s * 0.085f, 0.045f, 0.04f), {0.07f, 0.045f, 0.11f}, 10, 5);
    }
    Follow({&body, &fur}, BODY);
    Lathe(body, Xf{}, {{0, 0.05f}, {0.15f, 0.07f}, {0.2f, 0.2f}, {0.18f, 0.38f}, {0.11f, 0.52f}, {0, 0.56f}},
          12);
    Arms(body, fur, 0.16f, 0.46f, 0.18f, 0.045f, 25);
    Sphere(fur, At(0, 0.08f, -0.19f), {0.06f, 0.06f, 0.06f}, 8, 4);  // tail
    Follow({&fur, &pink, &dark}, HEAD);
    Sphere(fur, At(0, 0.66f, 0), {0.165f, 0.15f, 0.15f}, 12, 8);
    for (float s : {-1.f, 1.f}) {
        Xf ear = At(s * 0.065f, 0.93f, -0.02f) * Xf::RotZ(-s * 10) * Xf::RotX(-8);
        Capsule(fur, ear * Xf::Scale({1, 1, 0.55f}), 0.05f, 0.34f, 8, 2);
        Capsule(pink, ear * At(0, 0.0f, 0.018f) * Xf::Scale({1, 1, 0.3f}), 0.03f, 0.26f, 8, 2);
        Sphere(pink, At(s * 0.095f, 0.62f, 0.12f), {0.03f, 0.02f, 0.01f}, 6, 3);  // cheeks
    }
    Eyes(dark, 0.68f, 0, 0.15f, 0.06f, 0.032f);
    Sphere(pink, At(0, 0.64f, 0.148f), {0.022f, 0.016f, 0.014f}, 6, 3);
    return m;
}

Model Bear() {
    Model m{"Models/Characters/Character3", {Part(TINT), Part(TINT), Part(BEAR), Part(DARK), Part(MUZZLE)}};
    SubMesh& sweater = m.parts[0];
    SubMesh& scarf = m.parts[1];
    SubMesh& fur = m.parts[2];
    SubMesh& dark = m.parts[3];
    SubMesh& muzzle = m.parts[4];
    m.joints = Skeleton(0.2f, 0.1f, {0.22f, 0.55f, 0}, 0.62f);
    for (float s : {-1.f, 1.f}) {
        Follow({&fur, &muzzle}, Side(s, LEG_L, LEG_R));
        Capsule(fur, At(s * 0.1f, 0.12f, 0.0f), 0.075f, 0.24f, 8, 2);
        Sphere(muzzle, At(s * 0.1f, 0.05f, 0.07f), {0.05f, 0.04f, 0.02f}, 6, 3);  // paw pads
    }
    Follow({&sweater, &scarf, &fur}, BODY);
    Lathe(sweater, Xf{},
          {{0, 0.16f}, {0.2f, 0.18f}, {0.24f, 0.32f}, {0.22f, 0.5f}, {0.14f, 0.6f}, {0, 0.62f}}, 12);
    Arms(fur, fur, 0.22f, 0.55f, 0.24f, 0.065f, 18);
    std::vector<V2> ring;
    for (int i = 0; i <= 8; ++i) {
        float a = -3.14159265f / 2 + 2 * 3.14159265f * static_cast<float>(i) / 8;
        ring.push_back({0.14f + 0.045f * std::cos(a), 0.6f + 0.035f * std::sin(a)});
    }
    Lathe(scarf, Xf{}, ring, 12, 70);
    Box(scarf, At(0.08f, 0.5f, 0.17f) * Xf::RotZ(-8) * Xf::RotX(-10), {0.07f, 0.16f, 0.03f}, 0.01f);
    Follow({&fur, &muzzle, &dark}, HEAD);
    Sphere(fur, At(0, 0.78f, 0), {0.19f, 0.17f, 0.17f}, 12, 8);
    for (float s : {-1.f, 1.f}) {
        Sphere(fur, At(s * 0.13f, 0.93f, -0.02f), {0.06f, 0.06f, 0.035f}, 8, 4);
        Sphere(muzzle, At(s * 0.13f, 0.93f, 0.005f), {0.035f, 0.035f, 0.02f}, 6, 3);
    }
    Sphere(muzzle, At(0, 0.73f, 0.13f), {0.085f, 0.065f, 0.06f}, 10, 5);
    Sphere(dark, At(0, 0.76f, 0.185f), {0.03f, 0.022f, 0.018f}, 6, 3);
    Eyes(dark, 0.8f, 0, 0.17f, 0.07f, 0.028f);
    return m;
}

Model Robot() {
    Model m{"Models/Characters/Character4", {Part(TINT), Part(TINT), Part(METAL), Part(DARK), Part(GLOW)}};
    SubMesh& torso = m.parts[0];
    SubMesh& arms = m.parts[1];
    SubMesh& metal = m.parts[2];
    SubMesh& dark = m.parts[3];
    SubMesh& glow = m.parts[4];
    m.joints = Skeleton(0.33f, 0.085f, {0.22f, 0.6f, 0}, 0.68f);
    for (float s : {-1.f, 1.f}) {
        Follow({&dark, &metal}, Side(s, LEG_L, LEG_R));
        Box(dark, At(s * 0.085f, 0.03f, 0.02f), {0.12f, 0.06f, 0.17f}, 0.015f);
        Cylinder(metal, At(s * 0.085f, 0.19f, 0), 0.045f, 0.28f, 8);
        Follow({&arms, &metal}, Side(s, ARM_L, ARM_R));
        Box(arms, At(s * 0.22f, 0.6f, 0), {0.09f, 0.09f, 0.11f}, 0.02f);  // shoulders
        Cylinder(metal, At(s * 0.235f, 0.46f, 0) * Xf::RotZ(s * 6), 0.03f, 0.2f, 8);
        Box(arms, At(s * 0.245f, 0.34f, 0.01f), {0.07f, 0.07f, 0.08f}, 0.015f);  // fists
    }
    Follow({&torso, &dark, &glow, &metal}, BODY);
    Box(torso, At(0, 0.48f, 0), {0.36f, 0.34f, 0.24f}, 0.04f);
    Box(dark, At(0, 0.5f, 0.118f), {0.2f, 0.12f, 0.012f}, 0.004f);  // chest panel
    for (float x : {-0.05f, 0.0f, 0.05f}) Box(glow, At(x, 0.5f, 0.125f), {0.03f, 0.03f, 0.01f});
    Cylinder(metal, At(0, 0.68f, 0), 0.05f, 0.06f, 8);
    Follow({&metal, &dark, &glow, &arms}, HEAD);
    Box(metal, At(0, 0.82f, 0), {0.32f, 0.24f, 0.26f}, 0.05f);
    Box(dark, At(0, 0.83f, 0.125f), {0.24f, 0.1f, 0.02f}, 0.01f);  // visor
    for (float s : {-1.f, 1.f}) {
        Sphere(glow, At(s * 0.06f, 0.83f, 0.135f), {0.026f, 0.026f, 0.012f}, 8, 4);
        Cylinder(arms, At(s * 0.17f, 0.82f, 0) * Xf::RotZ(90), 0.04f, 0.04f, 8);  // ear bolts
    }
    Cylinder(metal, At(0, 0.99f, 0), 0.01f, 0.1f, 6);
    Sphere(glow, At(0, 1.05f, 0), {0.03f, 0.03f, 0.03f}, 8, 4);
    return m;
}

Model Wizard() {
    Model m{"Models/Characters/Character5",
            {Part(TINT), Part(TINT), Part(SKIN), Part(DARK), Part(WHITE), Part(HAT), Part(GOLD), Part(WOOD)}};
    SubMesh& robe = m.parts[0];
    SubMesh& sleeves = m.parts[1];
    SubMesh& skin = m.parts[2];
    SubMesh& dark = m.parts[3];
    SubMesh& beard = m.parts[4];
    SubMesh& hat = m.parts[5];
    SubMesh& gold = m.parts[6];
    SubMesh& wood = m.parts[7];
    m.joints = Skeleton(0.25f, 0.08f, {0.15f, 0.58f, 0}, 0.6f);
    // Shoes peeping out under the robe, so the run shows.
    for (float s : {-1.f, 1.f}) {
        Follow({&dark}, Side(s, LEG_L, LEG_R));
        Box(dark, At(s * 0.08f, 0.03f, 0.1f), {0.09f, 0.06f, 0.14f}, 0.02f);
    }
    Follow({&robe, &sleeves, &skin, &wood, &gold}, BODY);
    Lathe(robe, Xf{}, {{0, 0}, {0.21f, 0}, {0.19f, 0.2f}, {0.14f, 0.5f}, {0.1f, 0.62f}, {0, 0.64f}}, 12);
    Arms(sleeves, skin, 0.15f, 0.58f, 0.26f, 0.055f, 22);
    Follow({&skin, &dark, &beard, &hat, &gold}, HEAD);
    Sphere(skin, At(0, 0.72f, 0), {0.14f, 0.14f, 0.14f}, 12, 8);
    Eyes(dark, 0.73f, 0, 0.14f, 0.05f, 0.026f);
    Sphere(skin, At(0, 0.71f, 0.14f), {0.03f, 0.03f, 0.03f}, 6, 3);  // nose
    Lathe(beard, At(0, 0.44f, 0.1f) * Xf::RotX(10) * Xf::Scale({1, 1, 0.6f}),
          {{0, 0}, {0.06f, 0.06f}, {0.11f, 0.18f}, {0.1f, 0.25f}, {0, 0.27f}}, 10);
    Cylinder(hat, At(0, 0.82f, 0), 0.24f, 0.025f, 14);
    Lathe(hat, At(0, 0.83f, 0) * Xf::RotX(-10),
          {{0, 0}, {0.15f, 0}, {0.1f, 0.14f}, {0.05f, 0.28f}, {0, 0.36f}}, 12, 40);
    // A five-pointed star on the hat's front.
    std::vector<V2> star;
    for (int i = 0; i < 10; ++i) {
        float a = 3.14159265f / 2 + 3.14159265f * static_cast<float>(i) / 5;
        float r = i % 2 ? 0.017f : 0.04f;
        star.push_back({r * std::cos(a), r * std::sin(a)});
    }
    Extrude(gold, At(0, 0.93f, 0.112f) * Xf::RotX(-30), star, 0.01f);
    Follow({&wood, &gold}, ARM_R);
    Cylinder(wood, At(0.215f, 0.45f, 0.05f), 0.018f, 0.9f, 6);  // staff in the right hand
    Sphere(gold, At(0.215f, 0.93f, 0.05f), {0.05f, 0.05f, 0.05f}, 8, 5);
    return m;
}

Model Astronaut() {
    Model m{"Models/Characters/Character6", {Part(TINT), Part(TINT), Part(WHITE), Part(VISOR), Part(BEAK)}};
    SubMesh& suit = m.parts[0];
    SubMesh& limbs = m.parts[1];
    SubMesh& white = m.parts[2];
    SubMesh& visor = m.parts[3];
    SubMesh& patch = m.parts[4];
    m.joints = Skeleton(0.34f, 0.08f, {0.2f, 0.62f, 0}, 0.64f);
    for (float s : {-1.f, 1.f}) {
        Follow({&white, &limbs}, Side(s, LEG_L, LEG_R));
        Box(white, At(s * 0.08f, 0.045f, 0.02f), {0.12f, 0.09f, 0.17f}, 0.03f);
        Capsule(limbs, At(s * 0.08f, 0.21f, 0), 0.065f, 0.3f, 8, 2);
    }
    Follow({&suit, &limbs, &white, &patch}, BODY);
    Capsule(suit, At(0, 0.48f, 0) * Xf::Scale({1, 1, 0.85f}), 0.17f, 0.38f, 12, 3);
    Arms(limbs, white, 0.2f, 0.62f, 0.28f, 0.055f, 14);
    Box(white, At(0, 0.52f, -0.16f), {0.26f, 0.3f, 0.1f}, 0.03f);  // life support pack
    Box(patch, At(0.07f, 0.55f, 0.135f), {0.06f, 0.04f, 0.01f});   // badge
    Follow({&white, &visor, &patch}, HEAD);
    Sphere(white, At(0, 0.8f, 0), {0.2f, 0.19f, 0.19f}, 14, 9);
    Sphere(visor, At(0, 0.81f, 0.07f), {0.155f, 0.115f, 0.13f}, 12, 7);
    Cylinder(white, At(0.12f, 1.0f, -0.04f), 0.01f, 0.1f, 6);  // aerial
    Sphere(patch, At(0.12f, 1.06f, -0.04f), {0.022f, 0.022f, 0.022f}, 6, 3);
    return m;
}

Model Viking() {
    Model m{"Models/Characters/Character7",
            {Part(TINT), Part(TINT), Part(SKIN), Part(DARK), Part(GINGER), Part(METAL), Part(IVORY),
             Part(LEATHER)}};
    SubMesh& tunic = m.parts[0];
    SubMesh& pants = m.parts[1];
    SubMesh& skin = m.parts[2];
    SubMesh& dark = m.parts[3];
    SubMesh& beard = m.parts[4];
    SubMesh& metal = m.parts[5];
    SubMesh& horn = m.parts[6];
    SubMesh& leather = m.parts[7];
    m.joints = Skeleton(0.3f, 0.09f, {0.23f, 0.62f, 0}, 0.66f);
    for (float s : {-1.f, 1.f}) {
        Follow({&leather, &pants}, Side(s, LEG_L, LEG_R));
        Box(leather, At(s * 0.09f, 0.045f, 0.02f), {0.12f, 0.09f, 0.17f}, 0.025f);
        Capsule(pants, At(s * 0.09f, 0.2f, 0), 0.07f, 0.26f, 8, 2);
    }
    Follow({&tunic, &leather, &metal, &skin}, BODY);
    Lathe(tunic, Xf{}, {{0, 0.26f}, {0.22f, 0.28f}, {0.23f, 0.42f}, {0.2f, 0.6f}, {0.1f, 0.66f}, {0, 0.67f}},
          12);
    Cylinder(leather, At(0, 0.34f, 0), 0.232f, 0.06f, 12);  // belt
    Box(metal, At(0, 0.34f, 0.225f), {0.07f, 0.05f, 0.02f}, 0.008f);
    Arms(skin, skin, 0.23f, 0.62f, 0.27f, 0.062f, 16);
    Follow({&skin, &dark, &beard, &metal, &horn}, HEAD);
    Sphere(skin, At(0, 0.79f, 0), {0.16f, 0.16f, 0.16f}, 12, 8);
    Eyes(dark, 0.79f, 0, 0.16f, 0.055f, 0.028f);
    // A big beard and moustache.
    Lathe(beard, At(0, 0.55f, 0.09f) * Xf::RotX(14) * Xf::Scale({1.2f, 1, 0.55f}),
          {{0, 0}, {0.07f, 0.04f}, {0.12f, 0.14f}, {0.13f, 0.2f}, {0, 0.22f}}, 10);
    for (float s : {-1.f, 1.f})
        Capsule(beard, At(s * 0.05f, 0.745f, 0.15f) * Xf::RotZ(s * 70), 0.02f, 0.1f, 6, 2);
    std::vector<V2> dome;
    for (int i = 0; i <= 4; ++i) {
        float a = (10 + 80 * static_cast<float>(i) / 4) * 3.14159265f / 180;
        dome.push_back({0.175f * std::cos(a), 0.175f * std::sin(a)});
    }
    dome.front() = {0.185f, 0.0f};
    dome.back().x = 0;
    Lathe(metal, At(0, 0.855f, 0), dome, 12, 60);
    for (float s : {-1.f, 1.f}) {
        Xf base = At(s * 0.16f, 0.91f, 0) * Xf::RotZ(-s * 60);
        Cone(horn, base, 0.04f, 0.1f, 8);
        Cone(horn, base * At(0, 0.08f, 0) * Xf::RotZ(s * 40), 0.028f, 0.08f, 8);
    }
    return m;
}

Model Penguin() {
    Model m{"Models/Characters/Character8", {Part(TINT), Part(TINT), Part(WHITE), Part(DARK), Part(BEAK)}};
    SubMesh& body = m.parts[0];
    SubMesh& flippers = m.parts[1];
    SubMesh& belly = m.parts[2];
    SubMesh& dark = m.parts[3];
    SubMesh& beak = m.parts[4];
    // Head and body are one: it waddles with the whole of it.
    m.joints = Skeleton(0.1f, 0.09f, {0.22f, 0.6f, 0}, 0.62f);
    Follow({&body, &belly, &dark, &beak}, BODY);
    Lathe(body, Xf{},
          {{0, 0.04f},
           {0.17f, 0.06f},
           {0.23f, 0.24f},
           {0.22f, 0.45f},
           {0.18f, 0.7f},
           {0.12f, 0.88f},
           {0, 0.94f}},
          14);
    Sphere(belly, At(0, 0.38f, 0.1f), {0.18f, 0.28f, 0.16f}, 12, 8);
    Sphere(belly, At(0, 0.76f, 0.11f), {0.12f, 0.1f, 0.08f}, 10, 6);  // face
    for (float s : {-1.f, 1.f}) {
        Follow({&flippers}, Side(s, ARM_L, ARM_R));
        Follow({&beak}, Side(s, LEG_L, LEG_R));
        Capsule(flippers, At(s * 0.24f, 0.45f, -0.01f) * Xf::RotZ(s * 20) * Xf::Scale({0.4f, 1, 1}), 0.06f,
                0.3f, 8, 2);
        Box(beak, At(s * 0.09f, 0.02f, 0.08f) * Xf::RotY(s * 10), {0.1f, 0.04f, 0.16f}, 0.015f);
    }
    Follow({&beak}, BODY);
    Eyes(dark, 0.76f, 0.065f, 0.135f, 0.05f, 0.028f);
    Cone(beak, At(0, 0.71f, 0.18f) * Xf::RotX(90) * Xf::Scale({1, 1, 0.6f}), 0.045f, 0.1f, 8);
    return m;
}

}  // namespace

// Ten models for nine characters, as the crown is a model of its own. Each path must be unique and
// begin with "Models/": the program cuts that prefix off and uses the rest as the output file's
// name.
std::vector<Model> Characters() {
    return {Runner(), Cape(), Bunny(), Bear(), Robot(), Wizard(), Astronaut(), Viking(), Penguin(), Crown()};
}

}  // namespace qb::models

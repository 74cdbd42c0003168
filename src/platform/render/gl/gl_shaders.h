#pragma once
// The renderer's shaders, as bodies without a #version line (CompileProgram adds the dialect's).
// They use only what GLSL 3.30 and GLSL ES 3.00 share.

namespace qb::gl_shaders {

// Shading shared by meshes and particles: a soft directional light (wrapped, so the side away from
// the sun still shows its shape), a sky-and-ground ambient, and distance fog.
#define QB_GL_LIGHTING                                                                            \
    "uniform vec3 uToLight;\n"                                                                    \
    "uniform vec3 uLightColor;\n"                                                                 \
    "uniform vec3 uAmbient;\n"                                                                    \
    "uniform vec3 uFogColor;\n"                                                                   \
    "uniform vec2 uFogRange;\n"                                                                   \
    "uniform vec3 uEye;\n"                                                                        \
    "vec3 Shade(vec3 albedo, vec3 n) {\n"                                                         \
    "    float wrap = clamp(dot(n, uToLight) * 0.6 + 0.4, 0.0, 1.0);\n"                           \
    "    float hemi = n.y * 0.5 + 0.5;\n"                                                         \
    "    vec3 ambient = uAmbient * mix(0.75, 1.0, hemi);\n"                                       \
    "    return albedo * (ambient * 0.75 + uLightColor * wrap * wrap * 0.7);\n"                   \
    "}\n"                                                                                         \
    "vec3 Fog(vec3 color, vec3 world) {\n"                                                        \
    "    float d = distance(world, uEye);\n"                                                      \
    "    float f = clamp((d - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);\n" \
    "    return mix(color, uFogColor, f * f);\n"                                                  \
    "}\n"

inline constexpr const char* MESH_VERTEX = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
// Per instance: the world matrix's first three rows, and the normal matrix's columns.
layout(location = 3) in vec4 aRow0;
layout(location = 4) in vec4 aRow1;
layout(location = 5) in vec4 aRow2;
layout(location = 6) in vec3 aNormal0;
layout(location = 7) in vec3 aNormal1;
layout(location = 8) in vec3 aNormal2;
// The joint the vertex follows: 0 none (the identity), k + 1 the model's joint k.
layout(location = 9) in float aJoint;
uniform mat4 uViewProjection;
uniform float uInset;
uniform mat4 uJoints[17];
out vec3 vNormal;
out vec2 vUv;
out vec3 vWorld;
void main() {
    // Every shape sinks a hair towards its origin's height, the taller the more: where a thin piece
    // lies flush on a thick one (a floor piece on the ground, a tile on a floor), the thin one's top
    // wins the depth test, while side by side neighbours of one height still meet without a seam.
    mat4 joint = uJoints[int(aJoint + 0.5)];
    vec4 p = joint * vec4(aPosition.x, aPosition.y * uInset, aPosition.z, 1.0);
    vWorld = vec3(dot(aRow0, p), dot(aRow1, p), dot(aRow2, p));
    vNormal = mat3(aNormal0, aNormal1, aNormal2) * (mat3(joint) * aNormal);
    vUv = aUv;
    gl_Position = uViewProjection * vec4(vWorld, 1.0);
}
)";

inline constexpr const char* MESH_FRAGMENT = QB_GL_LIGHTING R"(
uniform vec4 uColor;
uniform sampler2D uTexture;
// 1: every other pixel is left out, in a checkerboard fixed to the screen, so overlapping pieces
// leave out the same pixels and what lies behind them shows through.
uniform float uSeeThrough;
in vec3 vNormal;
in vec2 vUv;
in vec3 vWorld;
out vec4 fragColor;
void main() {
    if (uSeeThrough > 0.5 && mod(floor(gl_FragCoord.x) + floor(gl_FragCoord.y), 2.0) < 0.5) discard;
    vec4 base = uColor * texture(uTexture, vUv);
    vec3 n = normalize(vNormal);
    fragColor = vec4(Fog(Shade(base.rgb, n), vWorld), base.a);
}
)";

// The sky: a full-screen triangle behind everything, from the fog colour at the horizon up to the
// sky colour overhead.
inline constexpr const char* SKY_VERTEX = R"(
uniform vec3 uForward;
uniform vec3 uRight;
uniform vec3 uUp;
out vec3 vRay;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vRay = uForward + p.x * uRight + p.y * uUp;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The ray is interpolated without being normalised, so its length is taken out here; `up` is then
// the sine of the angle above the horizon. Rays below -0.05 show the pure horizon colour and those
// from 0.6, about 37 degrees up, the pure sky colour. A level ray already holds nearly 2 percent
// of the sky colour.
inline constexpr const char* SKY_FRAGMENT = R"(
uniform vec3 uSky;
uniform vec3 uHorizon;
in vec3 vRay;
out vec4 fragColor;
void main() {
    float up = normalize(vRay).y;
    fragColor = vec4(mix(uHorizon, uSky, smoothstep(-0.05, 0.6, up)), 1.0);
}
)";

// Particles: camera-facing quads whose flight follows from their age and seed alone, so a frame
// drawn twice looks the same. Thrown up and out, slowed by the air, they flutter down and fade.
inline constexpr const char* PARTICLE_VERTEX = QB_GL_LIGHTING R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aOriginSeed;  // where the system is, and the particle's seed
layout(location = 2) in vec4 aAgeLife;     // age, the time it fades by, its size, spin
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aThrow;       // how hard it is thrown
uniform mat4 uViewProjection;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
out vec4 vColor;
float Hash(float n) { return fract(sin(n * 12.9898 + 4.1414) * 43758.5453); }
void main() {
    float seed = aOriginSeed.w;
    float age = aAgeLife.x, fadeBy = aAgeLife.y;
    vec3 dir = normalize(vec3(Hash(seed) * 2.0 - 1.0, 0.6 + Hash(seed + 1.0), Hash(seed + 2.0) * 2.0 - 1.0));
    float speed = (1.2 + 1.6 * Hash(seed + 3.0)) * aThrow.x;
    // Air drag k: the throw dies away as (1 - e^-kt) / k, then a slow fall at terminal speed.
    float k = 3.0;
    float glide = (1.0 - exp(-k * age)) / k;
    vec3 world = aOriginSeed.xyz + dir * speed * glide + vec3(0.0, -0.7 * max(age - glide, 0.0), 0.0);
    world.x += 0.15 * sin(age * 5.0 + seed);
    float fade = 1.0 - smoothstep(fadeBy * 0.6, fadeBy, age);
    float size = aAgeLife.z * (0.6 + 0.4 * fade) * min(age * 12.0 + 0.2, 1.0);
    float spin = aAgeLife.w * age + seed;
    vec2 c = vec2(cos(spin) * aCorner.x - sin(spin) * aCorner.y, sin(spin) * aCorner.x + cos(spin) * aCorner.y);
    world += (c.x * uCameraRight + c.y * uCameraUp) * size;
    vColor = vec4(Fog(aColor.rgb, world), aColor.a * fade);
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// Fog and fade are already in the interpolated colour. The fade lives in alpha alone, so it needs
// blending to show: with a fade time of 2, alpha is whole until age 1.2, half at 1.6 and zero from
// 2.
inline constexpr const char* PARTICLE_FRAGMENT = R"(
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// Soft round shadows under the characters: flat discs darkening the ground, strongest at the centre.
inline constexpr const char* SHADOW_VERTEX = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCentreRadius;
uniform mat4 uViewProjection;
out vec2 vAt;
void main() {
    vAt = aCorner;
    vec3 world = aCentreRadius.xyz + vec3(aCorner.x, 0.0, aCorner.y) * aCentreRadius.w;
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// The distance is in shadow radii, as vAt is the same corner that the vertex body scales by the
// radius. Strength is full out to 0.35, half at 0.675 and zero from 1, so a quad corner at (1,1),
// 1.41 away, stays clear. The colour is plain black and only alpha shapes the disc; drawn without
// blending, the whole quad would be black.
inline constexpr const char* SHADOW_FRAGMENT = R"(
uniform float uStrength;
in vec2 vAt;
out vec4 fragColor;
void main() {
    float d = length(vAt);
    fragColor = vec4(0.0, 0.0, 0.0, uStrength * (1.0 - smoothstep(0.35, 1.0, d)));
}
)";

#undef QB_GL_LIGHTING

}  // namespace qb::gl_shaders

// The OpenGL back end. Sections: set-up; uploads (models, textures); the frame; meshes; sky;
// particles.
#include "platform/render/gl/gl_renderer.h"

#include <stb_image.h>
#include "platform/render/gl/gl_api.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <tuple>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/environment.h"
#include "platform/render/gl/gl_shaders.h"
#include "platform/render/gl/ui_pass.h"
#include "platform/render/render_system.h"
#include "platform/scene/resources.h"

namespace qb {

namespace {

// How far every shape shrinks towards its origin (see the mesh shader): 0.2 %, far below a pixel.
constexpr float INSET = 0.998f;
// Used for a sub-mesh that has neither a material nor a base colour of its own.
constexpr Color FALLBACK_GREY{0.6f, 0.6f, 0.62f, 1};
// Particles without a material take the party's colours.
constexpr Color CONFETTI[] = {{1, 0.35f, 0.35f, 1}, {1, 0.8f, 0.2f, 1}, {0.3f, 0.8f, 0.4f, 1},
                              {0.3f, 0.6f, 1, 1},   {0.8f, 0.4f, 1, 1}, {1, 0.55f, 0.2f, 1}};
// A particle is gone from sight after this long, whatever its system's lifetime: a small burst
// (a pick-up's sparkle) soon, a big one (confetti, the celebration) later.
constexpr float SPARKLE_FADE_BY = 0.6f, CONFETTI_FADE_BY = 2.2f;
// Counted per batch: 19 particles make a sparkle, 20 make a big burst, which changes fade time,
// throw, size and paleness.
constexpr int BIG_BURST = 20;
// Scaled per particle in `DrawParticles`: big bursts range from about 0.0245 to 0.0455, sparkles
// from about 0.0147 to 0.0273.
constexpr float PARTICLE_SIZE = 0.035f;
// Four attributes of four floats. The attribute set-up in `Build` and the row written in
// `DrawParticles` must both keep to this layout; the last three floats are padding.
constexpr int PARTICLE_FLOATS = 16;

// Scrambles the bits so that neighbouring seeds give unrelated values. The same input gives the
// same output, which lets a particle keep its look from frame to frame with nothing stored. Each
// step can be undone, so different inputs never collide.
uint32_t Mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Maps the low 24 bits to 0 up to but not including 1: 0x800000 gives 0.5. A float holds 24 bits
// exactly, so the largest value is not rounded up to 1.
float Unit(uint32_t h) {
    return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0x1000000);
}

// Gives -1 for a name the linked program does not use, and GL silently ignores a write to -1.
GLint Uniform(unsigned program, const char* name) {
    return glGetUniformLocation(program, name);
}

// glUniform writes to the program in use, not to the one passed here for the lookup, so `program`
// must already be in use. The same goes for `SetRgb` and `SetLighting`.
void SetVec3(unsigned program, const char* name, Vec3 v) {
    glUniform3f(Uniform(program, name), v.x, v.y, v.z);
}
void SetRgb(unsigned program, const char* name, Color c) {
    glUniform3f(Uniform(program, name), c.r, c.g, c.b);
}

// Columns 0 to 2 are the matrix's own axes in the outer space, and their lengths are its scale
// along each.
Vec3 Column(const Mat4& m, int c) {
    return {m.At(0, c), m.At(1, c), m.At(2, c)};
}

/// The six planes of a view-projection's frustum, each (a, b, c, d) with the inside positive.
struct Frustum {
    // Two per axis, the lower side first: x, then y, then z.
    float planes[6][4];

    explicit Frustum(const Mat4& vp) {
        for (int i = 0; i < 3; ++i)
            for (int sign = 0; sign < 2; ++sign) {
                float* p = planes[i * 2 + sign];
                // A point is inside when -w <= x <= w in clip space, and likewise for y and z. Row
                // 3 plus row i gives w + x >= 0, row 3 minus row i gives w - x >= 0, so both
                // planes come straight from the matrix and work on world positions.
                for (int c = 0; c < 4; ++c) p[c] = vp.At(3, c) + (sign ? -1.0f : 1.0f) * vp.At(i, c);
                // With a normal of length 1 the plane's value is a distance in world units, which
                // `Sees` can compare with a radius.
                const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
                if (length > 0)
                    for (int c = 0; c < 4; ++c) p[c] /= length;
            }
    }
    // Rejects a sphere only when it lies wholly behind one plane. One just off a corner of the
    // frustum may still pass, which costs a draw but never loses a visible model.
    bool Sees(Vec3 centre, float radius) const {
        for (const auto& p : planes)
            if (p[0] * centre.x + p[1] * centre.y + p[2] * centre.z + p[3] < -radius) return false;
        return true;
    }
};

}  // namespace

// --- Set-up ------------------------------------------------------------------------------------

std::unique_ptr<GlRenderer> GlRenderer::Create(GlDialect dialect, std::string& error) {
    // Needs a current context. A failed step returns null with its message in `error`, and the
    // renderer built so far is destroyed.
    std::unique_ptr<GlRenderer> r(new GlRenderer(dialect));
    if (!r->Build(error)) return nullptr;
    r->ui_ = GlUiPass::Create(dialect, error);
    if (!r->ui_) return nullptr;
    // The lambda keeps a plain pointer to the pass `ui_` owns, so it must not be called once `ui_`
    // is replaced or gone. It returns its draw calls, which `DrawFrame` adds to its own; with no
    // engine it draws nothing and returns 0.
    r->overlay = [ui = r->ui_.get()](int width, int height) {
        const Engine* engine = Engine::TryCurrent();
        if (!engine) return 0;
        ui->Draw(*engine, width, height);
        return ui->DrawCalls();
    };
    return r;
}

bool GlRenderer::Build(std::string& error) {
    meshProgram_ = CompileProgram(dialect_, gl_shaders::MESH_VERTEX, gl_shaders::MESH_FRAGMENT, error);
    if (!meshProgram_) return false;
    skyProgram_ = CompileProgram(dialect_, gl_shaders::SKY_VERTEX, gl_shaders::SKY_FRAGMENT, error);
    if (!skyProgram_) return false;
    particleProgram_ =
        CompileProgram(dialect_, gl_shaders::PARTICLE_VERTEX, gl_shaders::PARTICLE_FRAGMENT, error);
    if (!particleProgram_) return false;
    shadowProgram_ = CompileProgram(dialect_, gl_shaders::SHADOW_VERTEX, gl_shaders::SHADOW_FRAGMENT, error);
    if (!shadowProgram_) return false;

    // The core profile refuses to draw without a vertex array bound, even when the shader reads no
    // attributes, as for the sky.
    glGenVertexArrays(1, &emptyVao_);
    glGenBuffers(1, &instanceBuffer_);
    // One white texel for batches without a picture, so textured and plain ones go through the
    // same program.
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // A particle: four corners, and per particle its origin and seed, age, fade, size, spin, colour.
    glGenVertexArrays(1, &particleVao_);
    glBindVertexArray(particleVao_);
    glGenBuffers(1, &particleCorners_);
    glBindBuffer(GL_ARRAY_BUFFER, particleCorners_);
    // Ordered for a triangle strip: lower left, lower right, upper left, upper right.
    const float corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &particleBuffer_);
    glBindBuffer(GL_ARRAY_BUFFER, particleBuffer_);
    for (GLuint a = 1; a <= 4; ++a) {
        glEnableVertexAttribArray(a);
        // Attributes 1 to 4 start at bytes 0, 16, 32 and 48 of a 64-byte row. The pointer
        // remembers the buffer bound at this moment, so `particleBuffer_` has to be bound first;
        // refilling that buffer later keeps the link.
        glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, PARTICLE_FLOATS * sizeof(float),
                              reinterpret_cast<const void*>((a - 1) * 4 * sizeof(float)));
        // A divisor of 1 moves to the next row once per particle instead of once per corner.
        glVertexAttribDivisor(a, 1);
    }
    // A shadow: the same four corners, and per shadow its centre and radius.
    glGenVertexArrays(1, &shadowVao_);
    glBindVertexArray(shadowVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleCorners_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &shadowBuffer_);
    glBindBuffer(GL_ARRAY_BUFFER, shadowBuffer_);
    glEnableVertexAttribArray(1);
    // A stride of 0 means tightly packed: 16 bytes per shadow, matching the four floats
    // `DrawMeshes` appends.
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    glVertexAttribDivisor(1, 1);
    glBindVertexArray(0);
    return true;
}

// The context that made these names must still be current.
GlRenderer::~GlRenderer() {
    for (auto& [serial, m] : models_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vertices);
        glDeleteBuffers(1, &m.indices);
    }
    for (auto& [path, texture] : textures_)
        if (texture) glDeleteTextures(1, &texture);
    const GLuint buffers[] = {instanceBuffer_, particleCorners_, particleBuffer_, shadowBuffer_};
    glDeleteBuffers(4, buffers);
    const GLuint arrays[] = {emptyVao_, particleVao_, shadowVao_};
    glDeleteVertexArrays(3, arrays);
    glDeleteTextures(1, &whiteTexture_);
    for (unsigned p : {meshProgram_, skyProgram_, particleProgram_, shadowProgram_})
        if (p) glDeleteProgram(p);
}

// --- Uploads -----------------------------------------------------------------------------------

const GlRenderer::GpuModel* GlRenderer::Upload(const ModelPtr& model) {
    auto it = models_.find(model->Serial());
    if (it != models_.end()) return &it->second;
    GpuModel g;
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;
    for (const SubMesh& s : model->SubMeshes()) {
        const auto base = static_cast<uint32_t>(vertices.size());
        g.parts.push_back({indices.size(), static_cast<int>(s.indices.size())});
        vertices.insert(vertices.end(), s.vertices.begin(), s.vertices.end());
        for (uint32_t i : s.indices) indices.push_back(base + i);
    }
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vertices);
    glBindBuffer(GL_ARRAY_BUFFER, g.vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)),
                 vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<const void*>(offsetof(MeshVertex, uv)));
    glEnableVertexAttribArray(9);
    glVertexAttribPointer(9, 1, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<const void*>(offsetof(MeshVertex, joint)));
    // The instance attributes are pointed into the frame's instance buffer at each draw.
    for (GLuint a = 3; a <= 8; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glGenBuffers(1, &g.indices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    return &models_.emplace(model->Serial(), g).first->second;
}

// Returns 0 when there is no usable picture. That result is cached as well, so a bad path is tried
// and logged once, not every frame.
unsigned GlRenderer::TextureFor(const std::string& path) {
    auto it = textures_.find(path);
    if (it != textures_.end()) return it->second;
    unsigned texture = 0;
    int w = 0, h = 0, channels = 0;
    std::optional<std::filesystem::path> file = Resources::Find(path, {".png"});
    // The last argument asks for four channels whatever the file has, matching GL_RGBA below;
    // `channels` only reports what the file held.
    unsigned char* pixels = file ? stbi_load(file->c_str(), &w, &h, &channels, 4) : nullptr;
    if (pixels) {
        // Rows go up top first, so v = 0 is the picture's top edge, as in glTF.
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        // Built from level 0, so it must follow the upload; the minifying filter reads these
        // levels.
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        stbi_image_free(pixels);
    } else {
        Log::Error("renderer: texture " + path + " did not decode; its materials are drawn in their colour");
    }
    textures_.emplace(path, texture);
    return texture;
}

// --- The frame ---------------------------------------------------------------------------------

void GlRenderer::Draw(const RenderFrame& frame) {
    // The target's size comes from `bindTarget`, which binds it too, or else from the viewport the
    // caller has set.
    int width = 0, height = 0;
    if (bindTarget) {
        bindTarget(width, height);
    } else {
        GLint viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        width = viewport[2], height = viewport[3];
    }
    record_.Draw(frame);
    // `record_` has been given the frame even when there is nothing to draw on. A zero size stops
    // here, which keeps the aspect ratio from dividing by zero.
    if (width > 0 && height > 0) DrawFrame(frame, width, height);
}

void GlRenderer::DrawFrame(const RenderFrame& frame, int width, int height) {
    drawCalls_ = 0;
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    const Color bg = frame.camera ? frame.camera->background : Color{0.45f, 0.72f, 0.95f, 1};
    glClearColor(bg.r, bg.g, bg.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (frame.camera) {
        const CameraView& c = *frame.camera;
        const float aspect = static_cast<float>(width) / static_cast<float>(height);
        const Mat4 viewProjection = Mat4::Perspective(c.fieldOfView, aspect, c.nearClip, c.farClip) * c.view;
        DrawMeshes(frame, viewProjection, aspect);
        DrawParticles(frame, viewProjection, c.world);
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    if (overlay) drawCalls_ += overlay(width, height);
}

// Takes the frame's environment, or the values of a default-built one when it has none. `program`
// must be in use.
void GlRenderer::SetLighting(unsigned program, const RenderFrame& frame, Vec3 eye) {
    const Environment defaults;
    const EnvironmentView* e = frame.environment;
    const Vec3 travel = e ? e->lightDirection : defaults.LightDirection();
    // The environment gives the way the light travels; the shader gets the way towards it, hence
    // the minus.
    SetVec3(program, "uToLight", -travel);
    SetRgb(program, "uLightColor", e ? e->lightColor : defaults.lightColor);
    SetRgb(program, "uAmbient", e ? e->ambient : defaults.ambient);
    SetRgb(program, "uFogColor", e ? e->fog : Color{});
    // Without an environment there is no fog.
    glUniform2f(Uniform(program, "uFogRange"), e ? e->fogStart : 1e6f, e ? e->fogEnd : 2e6f);
    SetVec3(program, "uEye", eye);
}

// --- Meshes ------------------------------------------------------------------------------------

void GlRenderer::DrawMeshes(const RenderFrame& frame, const Mat4& viewProjection, float aspect) {
    std::vector<Pending>& pending = pending_;
    pending.clear();
    shadows_.clear();
    poses_.clear();
    poseSlots_.clear();
    const Frustum frustum(viewProjection);
    RenderSystem& render = RenderSystem::Of(Engine::Current());
    for (const DrawItem& item : frame.items) {
        if (item.mesh.empty()) continue;
        ModelPtr model = render.LoadModel(item.mesh);
        if (!model || model->SubMeshes().empty()) continue;
        const Mat4 w = WorldOf(frame.anchors, item);
        const Vec3 x = Column(w, 0), y = Column(w, 1), z = Column(w, 2);
        const float scale = std::max({x.Length(), y.Length(), z.Length()});
        const Vec3 centre = w.TransformPoint((model->BoundsMin() + model->BoundsMax()) * 0.5f);
        // A posed character reaches past its rest bounds (arms up, a jump).
        const float reach = model->Joints().empty() ? 0.5f : 0.8f;
        if (!frustum.Sees(centre, (model->BoundsMax() - model->BoundsMin()).Length() * reach * scale))
            continue;
        int pose = -1;
        if (!model->Joints().empty()) {
            pose = static_cast<int>(poses_.size());
            poses_.emplace_back();
            poseSlots_.push_back(PoseJoints(*model, item.pose ? *item.pose : AnimatorPose{}, poses_.back()));
        }
        // Only what stands on its own feet casts one: not a cape or a crown worn over a character.
        if (item.kind == RendererKind::SkinnedMesh && model->BoundsMin().y < 0.05f) {
            // Under the model's feet, as wide as it is.
            const Vec3 lo = model->BoundsMin(), hi = model->BoundsMax();
            const Vec3 feet = w.TransformPoint({(lo.x + hi.x) * 0.5f, lo.y, (lo.z + hi.z) * 0.5f});
            const float radius = std::max((hi.x - lo.x) * x.Length(), (hi.z - lo.z) * z.Length()) * 0.8f;
            shadows_.insert(shadows_.end(), {feet.x, feet.y + 0.01f, feet.z, radius});
        }
        const GpuModel* gpu = Upload(model);
        Instance in;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) in.rows[r * 4 + c] = w.At(r, c);
        // The normal matrix is the inverse transpose of the linear part: its cofactors over the
        // determinant, whose size the shader's normalize takes away but whose sign it must keep.
        const Vec3 n0 = Cross(y, z), n1 = Cross(z, x), n2 = Cross(x, y);
        const float det = Dot(x, n0);
        const float sign = det < 0 ? -1.0f : 1.0f;
        const Vec3 cols[3] = {n0 * sign, n1 * sign, n2 * sign};
        for (int c = 0; c < 3; ++c) {
            in.normal[c * 3 + 0] = cols[c].x;
            in.normal[c * 3 + 1] = cols[c].y;
            in.normal[c * 3 + 2] = cols[c].z;
        }
        for (size_t part = 0; part < model->SubMeshes().size(); ++part) {
            const MaterialPtr material = part < item.materials.size() ? item.materials[part] : nullptr;
            const SubMesh& sub = model->SubMeshes()[part];
            Batch b{gpu,           static_cast<int>(part), 0,    det < 0,        false,
                    FALLBACK_GREY, whiteTexture_,          pose, item.seeThrough};
            if (material) {
                b.material = material->Serial();
                b.color = material->GetColor();
                if (!material->TexturePath().empty())
                    if (unsigned t = TextureFor(material->TexturePath())) b.texture = t;
            } else if (sub.baseColor) {
                b.color = *sub.baseColor;
            }
            b.transparent = b.color.a < 1;
            pending.push_back({b, in});
        }
    }
    // One draw per model, sub-mesh, material and facing; the opaque ones first.
    auto key = [](const Batch& b) {
        return std::tuple(b.transparent, b.gpu, b.part, b.material, b.mirrored, b.seeThrough, b.pose);
    };
    std::stable_sort(pending.begin(), pending.end(),
                     [&](const Pending& a, const Pending& b) { return key(a.batch) < key(b.batch); });
    batches_.clear();
    instances_.clear();
    for (const Pending& p : pending) {
        if (batches_.empty() || key(batches_.back()) != key(p.batch)) {
            batches_.push_back(p.batch);
            batches_.back().first = instances_.size();
        }
        ++batches_.back().count;
        instances_.push_back(p.instance);
    }
    if (batches_.empty()) {
        DrawSky(frame, frame.camera->world, aspect);
        return;
    }

    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(Instance)),
                 instances_.data(), GL_STREAM_DRAW);
    glUseProgram(meshProgram_);
    glUniformMatrix4fv(Uniform(meshProgram_, "uViewProjection"), 1, GL_FALSE, viewProjection.m);
    glUniform1f(Uniform(meshProgram_, "uInset"), INSET);
    glUniform1i(Uniform(meshProgram_, "uTexture"), 0);
    SetLighting(meshProgram_, frame, frame.camera->world.Translation());
    // Slot 0 stays the identity: what follows no joint never moves.
    const GLint jointsAt = Uniform(meshProgram_, "uJoints");
    glUniformMatrix4fv(jointsAt, 1, GL_FALSE, Mat4::Identity().m);
    int posed = -1;
    const GLint seeThroughAt = Uniform(meshProgram_, "uSeeThrough");
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    bool shadowsDrawn = false;
    for (const Batch& b : batches_) {
        if (b.transparent && !shadowsDrawn) {
            DrawSky(frame, frame.camera->world, aspect);
            DrawShadows(viewProjection);
            shadowsDrawn = true;
            glUseProgram(meshProgram_);
        }
        if (b.transparent) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
        }
        // The engine's fronts turn clockwise on screen; a mirroring matrix turns them over.
        glFrontFace(b.mirrored ? GL_CCW : GL_CW);
        glBindVertexArray(b.gpu->vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
        const size_t base = b.first * sizeof(Instance);
        for (GLuint a = 0; a < 3; ++a)
            glVertexAttribPointer(3 + a, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<const void*>(base + offsetof(Instance, rows) + a * 16));
        for (GLuint a = 0; a < 3; ++a)
            glVertexAttribPointer(6 + a, 3, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<const void*>(base + offsetof(Instance, normal) + a * 12));
        glUniform4f(Uniform(meshProgram_, "uColor"), b.color.r, b.color.g, b.color.b, b.color.a);
        glUniform1f(seeThroughAt, b.seeThrough ? 1.0f : 0.0f);
        if (b.pose >= 0 && b.pose != posed) {
            const auto slots = static_cast<GLsizei>(poseSlots_[static_cast<size_t>(b.pose)]);
            glUniformMatrix4fv(jointsAt, slots, GL_FALSE, poses_[static_cast<size_t>(b.pose)][0].m);
            posed = b.pose;
        }
        glBindTexture(GL_TEXTURE_2D, b.texture);
        const GpuModel::Part& part = b.gpu->parts[static_cast<size_t>(b.part)];
        glDrawElementsInstanced(GL_TRIANGLES, part.count, GL_UNSIGNED_INT,
                                reinterpret_cast<const void*>(part.firstIndex * sizeof(uint32_t)),
                                static_cast<GLsizei>(b.count));
        ++drawCalls_;
    }
    if (!shadowsDrawn) {
        DrawSky(frame, frame.camera->world, aspect);
        DrawShadows(viewProjection);
    }
    glFrontFace(GL_CCW);
    glDisable(GL_CULL_FACE);
}

// Called from within `DrawMeshes` and relies on the depth test it has enabled. With no shadows it
// returns before touching any state.
void GlRenderer::DrawShadows(const Mat4& viewProjection) {
    if (shadows_.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, shadowBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(shadows_.size() * sizeof(float)), shadows_.data(),
                 GL_STREAM_DRAW);
    glUseProgram(shadowProgram_);
    glUniformMatrix4fv(Uniform(shadowProgram_, "uViewProjection"), 1, GL_FALSE, viewProjection.m);
    glUniform1f(Uniform(shadowProgram_, "uStrength"), 0.28f);
    // Otherwise the front face left by the last batch would decide whether the quads show.
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    // Drawn onto the ground it lies on, never into it.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-2, -2);
    glBindVertexArray(shadowVao_);
    // Each shadow is four floats, so eight floats draw two instances.
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(shadows_.size() / 4));
    ++drawCalls_;
    glDisable(GL_POLYGON_OFFSET_FILL);
    // Puts depth writes, blending and culling back as the mesh loop had them.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
}

// --- Sky ---------------------------------------------------------------------------------------

void GlRenderer::DrawSky(const RenderFrame& frame, const Mat4& world, float aspect) {
    const CameraView& c = *frame.camera;
    const Color sky = frame.environment ? frame.environment->sky : c.background;
    const Color horizon = frame.environment ? frame.environment->fog : c.background;
    const float tanY = std::tan(c.fieldOfView * DEG2RAD * 0.5f);
    // At the far plane after the opaque meshes: only the pixels nothing covered pay for the sky.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    GLboolean culling = glIsEnabled(GL_CULL_FACE);
    glDisable(GL_CULL_FACE);
    glUseProgram(skyProgram_);
    SetVec3(skyProgram_, "uForward", Column(world, 2));
    SetVec3(skyProgram_, "uRight", Column(world, 0) * (tanY * aspect));
    SetVec3(skyProgram_, "uUp", Column(world, 1) * tanY);
    SetRgb(skyProgram_, "uSky", sky);
    SetRgb(skyProgram_, "uHorizon", horizon);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++drawCalls_;
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    if (culling) glEnable(GL_CULL_FACE);
}

// --- Particles ---------------------------------------------------------------------------------

void GlRenderer::DrawParticles(const RenderFrame& frame, const Mat4& viewProjection,
                               const Mat4& cameraWorld) {
    // The rows are rebuilt every frame from each batch's seed, age and count. A particle's look
    // comes from its hash alone, so nothing about it is kept between frames.
    particleData_.clear();
    for (const ParticleDraw& p : frame.particles) {
        const Vec3 origin = p.world.Translation();
        for (const ParticleBatch& batch : p.batches) {
            const bool big = batch.count >= BIG_BURST;
            // The shorter of the two times wins: a big burst with a lifetime of 1 is gone at 1,
            // one with a lifetime of 5 at 2.2.
            const float fadeBy = std::min(p.lifetime, big ? CONFETTI_FADE_BY : SPARKLE_FADE_BY);
            // Big bursts throw wider and higher.
            const float throw_ = big ? 1.8f : 0.8f;
            // Skips the whole batch, since its particles share one age.
            if (batch.age >= fadeBy) continue;
            for (int k = 0; k < batch.count; ++k) {
                // Seeds differ between systems, so two coins never sparkle alike.
                const uint32_t h = Mix(batch.firstSeed + static_cast<uint32_t>(k) + p.system.index * 7919u);
                // The hash picks one of the party colours, so a particle keeps its colour as it
                // ages.
                Color c = p.material ? p.material->GetColor() : CONFETTI[h % std::size(CONFETTI)];
                // A material's colour varies a little from particle to particle, so a burst glitters.
                const float shade = p.material ? 0.85f + 0.35f * Unit(Mix(h + 3)) : 1.0f;
                // The shade runs from 0.85 to just under 1.2, so a channel of 0.9 could come to
                // about 1.08; it is held at 1. Alpha is left alone.
                c = {std::min(c.r * shade, 1.0f), std::min(c.g * shade, 1.0f), std::min(c.b * shade, 1.0f),
                     c.a};
                // A sparkle glints: small flecks, paler than what it came from, so the pick-ups a runner
                // passes do not leave a trail of what look like broken bricks.
                if (!big)
                    c = {c.r + (1 - c.r) * 0.45f, c.g + (1 - c.g) * 0.45f, c.b + (1 - c.b) * 0.45f, c.a};
                // Between 2 and 8 in size, with the hash's lowest bit choosing the direction.
                // Hashing h + 1, h + 2 and h + 3 keeps spin, size and shade independent of each
                // other.
                const float spin = (Unit(Mix(h + 1)) * 6 + 2) * (h & 1 ? 1.0f : -1.0f);
                const float size = PARTICLE_SIZE * (big ? 1.0f : 0.6f) * (0.7f + 0.6f * Unit(Mix(h + 2)));
                // Must stay at `PARTICLE_FLOATS` values in the order the attributes read them:
                // origin and seed; age, fade, size and spin; colour; throw and padding. A value
                // more or less would shift every particle after it.
                particleData_.insert(particleData_.end(),
                                     {origin.x, origin.y, origin.z, Unit(h) * 1000, batch.age, fadeBy, size,
                                      spin, c.r, c.g, c.b, c.a, throw_, 0, 0, 0});
            }
        }
    }
    if (particleData_.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, particleBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleData_.size() * sizeof(float)),
                 particleData_.data(), GL_STREAM_DRAW);
    glUseProgram(particleProgram_);
    glUniformMatrix4fv(Uniform(particleProgram_, "uViewProjection"), 1, GL_FALSE, viewProjection.m);
    // The camera's own right and up axes let the quads be turned to face it.
    SetVec3(particleProgram_, "uCameraRight", Column(cameraWorld, 0));
    SetVec3(particleProgram_, "uCameraUp", Column(cameraWorld, 1));
    SetLighting(particleProgram_, frame, cameraWorld.Translation());
    glEnable(GL_DEPTH_TEST);
    // Particles are hidden by meshes in front of them but write no depth, so they do not cut
    // pieces out of one another.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(particleVao_);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4,
                          static_cast<GLsizei>(particleData_.size() / PARTICLE_FLOATS));
    ++drawCalls_;
    // A clear in the next frame needs depth writes on, so the mask does not stay off.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

}  // namespace qb

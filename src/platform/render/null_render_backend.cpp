#include "platform/render/null_render_backend.h"

#include "platform/core/object.h"

namespace qb {

std::string DrawRecord::MaterialPath(size_t slot) const {
    return slot < materials.size() && materials[slot] ? materials[slot]->Path() : std::string();
}

void NullRenderBackend::Draw(const RenderFrame& frame) {
    ++framesDrawn_;
    last_.frame = frame.frame;
    last_.time = frame.time;
    last_.camera.reset();
    if (frame.camera) last_.camera = *frame.camera;
    // Records are overwritten in place so a steady scene allocates nothing per frame.
    last_.draws.resize(frame.items.size());
    for (size_t i = 0; i < frame.items.size(); ++i) {
        const DrawItem& in = frame.items[i];
        DrawRecord& out = last_.draws[i];
        out.renderer = in.renderer;
        out.object = in.object;
        out.kind = in.kind;
        out.mesh.assign(in.mesh);
        out.world = in.world;
        out.materials.assign(in.materials.begin(), in.materials.end());
    }
    last_.particles.assign(frame.particles.begin(), frame.particles.end());
}

const DrawRecord* NullRenderBackend::Drawn(SlotId renderer) const {
    for (const DrawRecord& d : last_.draws)
        if (d.renderer == renderer) return &d;
    return nullptr;
}

const DrawRecord* NullRenderBackend::Drawn(const Component& renderer) const { return Drawn(renderer.Id()); }

const ParticleDraw* NullRenderBackend::Particles(SlotId system) const {
    for (const ParticleDraw& p : last_.particles)
        if (p.system == system) return &p;
    return nullptr;
}

const ParticleDraw* NullRenderBackend::Particles(const Component& system) const { return Particles(system.Id()); }

}  // namespace qb

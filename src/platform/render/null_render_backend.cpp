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
    last_.environment.reset();
    if (frame.environment) last_.environment = *frame.environment;
    // Records are overwritten in place so a steady scene allocates nothing per frame, and only
    // those the frame says changed once they are all in place. Every posed item is among those, so
    // the poses are gathered anew each frame.
    last_.poses.clear();
    auto copy = [&](size_t i) {
        const DrawItem& in = frame.items[i];
        DrawRecord& out = last_.draws[i];
        out.renderer = in.renderer;
        out.object = in.object;
        out.kind = in.kind;
        out.mesh.assign(in.mesh);
        out.matrix = in.matrix;
        out.anchor = in.anchor;
        out.anchors = &last_.anchors;
        out.materials.assign(in.materials.begin(), in.materials.end());
        out.pose = -1;
        if (in.pose) {
            out.pose = static_cast<int>(last_.poses.size());
            last_.poses.push_back(*in.pose);
        }
        out.seeThrough = in.seeThrough;
    };
    if (frame.itemsRebuilt || last_.anchors.size() > frame.anchors.size()) {
        last_.anchors.assign(frame.anchors.begin(), frame.anchors.end());
    } else {
        last_.anchors.resize(frame.anchors.size());
        for (size_t i : frame.changedAnchors) last_.anchors[i] = frame.anchors[i];
    }
    if (frame.itemsRebuilt || last_.draws.size() > frame.items.size()) {
        last_.draws.resize(frame.items.size());
        for (size_t i = 0; i < frame.items.size(); ++i) copy(i);
        itemsCopied_ = frame.items.size();
    } else {
        last_.draws.resize(frame.items.size());
        for (size_t i : frame.changedItems) copy(i);
        itemsCopied_ = frame.changedItems.size();
    }
    last_.particles.assign(frame.particles.begin(), frame.particles.end());
    last_.particleBatches.clear();
    for (const ParticleDraw& p : frame.particles)
        last_.particleBatches.insert(last_.particleBatches.end(), p.batches.begin(), p.batches.end());
    size_t at = 0;
    for (ParticleDraw& p : last_.particles) {
        p.batches = std::span<const ParticleBatch>(last_.particleBatches).subspan(at, p.batches.size());
        at += p.batches.size();
    }
}

RenderFrame FrameRecord::View(std::vector<DrawItem>& items) const {
    items.clear();
    for (const DrawRecord& d : draws)
        items.push_back({d.renderer, d.object, d.kind, d.mesh, d.matrix, d.anchor, d.materials,
                         d.pose >= 0 ? &poses[static_cast<size_t>(d.pose)] : nullptr, d.seeThrough});
    RenderFrame f;
    f.frame = frame;
    f.time = time;
    f.camera = camera ? &*camera : nullptr;
    f.environment = environment ? &*environment : nullptr;
    f.items = items;
    f.anchors = anchors;
    f.particles = particles;
    return f;
}

const DrawRecord* NullRenderBackend::Drawn(SlotId renderer) const {
    // A blank record (a renderer that left) has no renderer to find.
    if (renderer.IsNull()) return nullptr;
    for (const DrawRecord& d : last_.draws)
        if (d.renderer == renderer) return &d;
    return nullptr;
}

const DrawRecord* NullRenderBackend::Drawn(const Component& renderer) const {
    return Drawn(renderer.Id());
}

const ParticleDraw* NullRenderBackend::Particles(SlotId system) const {
    for (const ParticleDraw& p : last_.particles)
        if (p.system == system) return &p;
    return nullptr;
}

const ParticleDraw* NullRenderBackend::Particles(const Component& system) const {
    return Particles(system.Id());
}

}  // namespace qb

#pragma once
// A mesh drawn with its materials at its object's pose. Scene fields: see renderer.h.
#include "platform/render/renderer.h"

namespace qb {

class MeshRenderer : public Renderer {
public:
    MeshRenderer() : Renderer(RendererKind::Mesh) {}
    static void Reflect(TypeBuilder<MeshRenderer>& b) { ReflectRenderer(b); }
};

}  // namespace qb

#pragma once
// A character model drawn with its materials. Its "mesh" is a model resource path; the model's
// bones and their animation are the back end's and the animator's business, not the renderer's.
// Scene fields: see renderer.h.
#include "platform/render/renderer.h"

namespace qb {

class SkinnedMeshRenderer : public Renderer {
public:
    SkinnedMeshRenderer() : Renderer(RendererKind::SkinnedMesh) {}
    static void Reflect(TypeBuilder<SkinnedMeshRenderer>& b) { ReflectRenderer(b); }
};

}  // namespace qb

#pragma once
// What mesh and skinned-mesh renderers share: a mesh by name and a list of materials, one per
// sub-mesh. An enabled renderer on an active object is in its engine's render system and is drawn
// every frame; disabling it, deactivating or destroying its object hides it.
// Scene fields: "mesh" (text), "materials" (material resource paths, read at Awake).
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/render/render_backend.h"

namespace qb {

class Renderer : public Component {
public:
    /// A built-in mesh ("Cube", "Quad", "Capsule") or a model resource path; empty draws nothing.
    std::string mesh;

    RendererKind Kind() const { return kind_; }
    /// One material per sub-mesh; an entry is null where its path named nothing. Also right on a
    /// renderer that never woke (an inactive model): the scene's paths are read on first use.
    const std::vector<MaterialPtr>& Materials() const;
    /// The material of slot 0, or null.
    MaterialPtr FirstMaterial() const;
    /// Replaces the whole list; it shows from the next frame drawn.
    void SetMaterials(std::vector<MaterialPtr> materials);
    /// Puts `material` in slot `index`; false, changing nothing, when the list has no such slot.
    bool SetMaterial(size_t index, MaterialPtr material);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

protected:
    explicit Renderer(RendererKind kind) : kind_(kind) {}
    // A copy is a new renderer: it takes the mesh and materials, not the place in the render system.
    Renderer(const Renderer& o)
        : Component(o),
          mesh(o.mesh),
          kind_(o.kind_),
          materialPaths_(o.materialPaths_),
          materials_(o.materials_),
          resolved_(o.resolved_) {}

    template <class T>
    static void ReflectRenderer(TypeBuilder<T>& b) {
        b.template Field<std::string>("mesh", &Renderer::mesh)
            .template Field<std::vector<std::string>>("materials", &Renderer::materialPaths_);
    }

private:
    friend class RenderSystem;

    RendererKind kind_;
    std::vector<std::string> materialPaths_;  // the materials as scene files name them
    // Loaded from the paths on first need; a cache of them, hence mutable.
    mutable std::vector<MaterialPtr> materials_;
    mutable bool resolved_ = false;
    int renderSlot_ = -1;
};

}  // namespace qb

#pragma once
// What mesh and skinned-mesh renderers share: a mesh by name and a list of materials, one per
// sub-mesh. An enabled renderer on an active object is in its engine's render system and is drawn
// every frame; disabling it, deactivating or destroying its object hides it.
// Scene fields: "mesh" (text), "materials" (material resources, loaded with the scene).
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/watched.h"
#include "platform/render/render_backend.h"

namespace qb {

class Renderer : public Component {
public:
    /// A built-in mesh ("Cube", "Quad", "Capsule") or a model resource path; empty draws nothing.
    /// Read a part of it with Get() (`mesh.Get().empty()`).
    Watched<std::string, Renderer> mesh{*this};

    RendererKind Kind() const { return kind_; }
    /// One material per sub-mesh; an entry is null where the scene gave none. Right from the scene
    /// load on, also on a renderer that never woke (an inactive model).
    const std::vector<MaterialPtr>& Materials() const { return materials_; }
    /// The material of slot 0, or null.
    MaterialPtr FirstMaterial() const;
    /// Replaces the whole list; it shows from the next frame drawn.
    void SetMaterials(std::vector<MaterialPtr> materials);
    /// Puts `material` in slot `index`; false, changing nothing, when the list has no such slot.
    bool SetMaterial(size_t index, MaterialPtr material);

    /// Drawn with every other pixel left out, so what lies behind shows through however many of
    /// these overlap (the upper part of a carried stack over the road ahead). Only drawn, never saved.
    void SetSeeThrough(bool on);
    bool SeeThrough() const { return seeThrough_; }

    void OnEnable() override;
    void OnDisable() override;

protected:
    explicit Renderer(RendererKind kind) : kind_(kind) {}
    // A copy is a new renderer: it takes the mesh and materials, not the place in the render system.
    Renderer(const Renderer& o)
        : Component(o), mesh(o.mesh), kind_(o.kind_), materials_(o.materials_), seeThrough_(o.seeThrough_) {}

    template <class T>
    static void ReflectRenderer(TypeBuilder<T>& b) {
        b.template Field<Watched<std::string, Renderer>>("mesh", &Renderer::mesh)
            .template Field<std::vector<MaterialPtr>>("materials", &Renderer::materials_);
    }

private:
    friend class RenderSystem;
    friend void detail::NoteEdit(Renderer&);

    RendererKind kind_;
    std::vector<MaterialPtr> materials_;
    int renderSlot_ = -1;
    bool seeThrough_ = false;
};

}  // namespace qb

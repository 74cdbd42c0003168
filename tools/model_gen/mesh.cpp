#include "model_gen/mesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace qb::models {

namespace {
constexpr float PI = 3.14159265358979f;
}

float Dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 Cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(V3 a) {
    return std::sqrt(Dot(a, a));
}
V3 Normalized(V3 a) {
    float l = Length(a);
    // A vector too short to have a direction becomes +Y, which avoids a division by zero.
    return l > 1e-12f ? a * (1 / l) : V3{0, 1, 0};
}

Xf Xf::At(V3 p) {
    Xf x;
    x.t = p;
    return x;
}
Xf Xf::Scale(V3 s) {
    Xf x;
    x.cx = {s.x, 0, 0}, x.cy = {0, s.y, 0}, x.cz = {0, 0, s.z};
    return x;
}
Xf Xf::RotX(float d) {
    float c = std::cos(d * PI / 180), s = std::sin(d * PI / 180);
    Xf x;
    // The columns are where the axes land: at 90 degrees +Y goes to +Z and +Z to -Y.
    x.cy = {0, c, s}, x.cz = {0, -s, c};
    return x;
}
Xf Xf::RotY(float d) {
    float c = std::cos(d * PI / 180), s = std::sin(d * PI / 180);
    Xf x;
    x.cx = {c, 0, -s}, x.cz = {s, 0, c};
    return x;
}
Xf Xf::RotZ(float d) {
    float c = std::cos(d * PI / 180), s = std::sin(d * PI / 180);
    Xf x;
    x.cx = {c, s, 0}, x.cy = {-s, c, 0};
    return x;
}
Xf Xf::operator*(const Xf& in) const {
    Xf o;
    // Columns are directions, so they skip the translation; only in.t goes through Point.
    // At({1,0,0}) * Scale({2,2,2}) takes (1,0,0) to (3,0,0), while the reverse order gives
    // (4,0,0).
    auto dir = [&](V3 v) { return cx * v.x + cy * v.y + cz * v.z; };
    o.cx = dir(in.cx), o.cy = dir(in.cy), o.cz = dir(in.cz);
    o.t = Point(in.t);
    return o;
}

// --- Surface -----------------------------------------------------------------------------------

void Surface::Tri(V3 a, V3 b, V3 c) {
    // The cross product's length is twice the area. Lathe relies on this test to drop the
    // triangles that collapse where its profile touches the axis.
    if (Length(Cross(b - a, c - a)) < 1e-10f) return;
    tris_.push_back({a, b, c});
}

void Surface::TriFacing(V3 a, V3 b, V3 c, V3 out) {
    if (Dot(Cross(b - a, c - a), out) < 0) std::swap(b, c);
    Tri(a, b, c);
}

Surface::~Surface() {
    using Key = std::tuple<long, long, long>;
    auto key = [](V3 p) {
        return Key{std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f)};
    };
    std::vector<V3> face(tris_.size());
    std::map<Key, std::vector<size_t>> at;  // triangles meeting at a position
    for (size_t i = 0; i < tris_.size(); ++i) {
        const auto& t = tris_[i];
        face[i] = Cross(t[1] - t[0], t[2] - t[0]);  // length is twice the area: area-weighted
        for (V3 p : t) at[key(p)].push_back(i);
    }
    const float limit = std::cos(smooth_ * PI / 180);
    std::map<std::tuple<Key, Key, Key>, uint32_t> shared;
    for (size_t i = 0; i < tris_.size(); ++i) {
        V3 fn = Normalized(face[i]);
        // Texture coordinates projected along the face's main axis, one unit a metre.
        float ax = std::fabs(fn.x), ay = std::fabs(fn.y), az = std::fabs(fn.z);
        for (V3 p : tris_[i]) {
            V3 n = fn;
            if (smooth_ > 0) {
                V3 sum{};
                for (size_t j : at[key(p)])
                    if (Dot(Normalized(face[j]), fn) >= limit) sum = sum + face[j];
                n = Normalized(sum);
            }
            V2 uv = ax >= ay && ax >= az ? V2{p.z, -p.y} : ay >= az ? V2{p.x, -p.z} : V2{p.x, -p.y};
            auto k = std::tuple{key(p), key(n * 1e-1f), key(V3{uv.x, uv.y, 0})};
            auto [it, added] = shared.emplace(k, static_cast<uint32_t>(into_.vertices.size()));
            if (added) into_.vertices.push_back({p, n, uv, into_.joint});
            into_.indices.push_back(it->second);
        }
    }
}

// --- Shapes ------------------------------------------------------------------------------------

namespace {

/// Triangles built in a shape's own space and placed by `xf`; a mirroring transform keeps them
/// facing out.
class Placed {
public:
    Placed(SubMesh& m, const Xf& xf, float smooth) : s_(m, smooth), xf_(xf) {
        // This is the determinant of the matrix, negative when it mirrors: Scale({-1,1,1}) gives
        // -1.
        flip_ = Dot(Cross(xf.cx, xf.cy), xf.cz) < 0;
    }
    void Facing(V3 a, V3 b, V3 c, V3 out) {
        // The test runs before the transform because `out` is in the shape's own space. A
        // mirroring transform then reverses the winding, which the second swap cancels in advance.
        if (Dot(Cross(b - a, c - a), out) < 0) std::swap(b, c);
        if (flip_) std::swap(b, c);
        s_.Tri(xf_.Point(a), xf_.Point(b), xf_.Point(c));
    }

private:
    Surface s_;
    Xf xf_;
    bool flip_ = false;
};

}  // namespace

// Tries the plane through every three points and keeps those with no point in front. The work
// grows with about the fourth power of the point count, so keep the input small.
void Hull(SubMesh& m, const Xf& xf, const std::vector<V3>& input) {
    std::vector<V3> pts;
    // Repeated points are dropped: a box with no bevel arrives as 24 points and leaves as 8.
    for (V3 p : input)
        if (std::none_of(pts.begin(), pts.end(), [&](V3 q) { return Length(p - q) < 1e-6f; }))
            pts.push_back(p);
    V3 centre{};
    for (V3 p : pts) centre = centre + p * (1.0f / static_cast<float>(pts.size()));

    struct Plane {
        V3 n;
        float d;
    };
    std::vector<Plane> planes;
    const float eps = 1e-5f;
    for (size_t i = 0; i < pts.size(); ++i)
        for (size_t j = i + 1; j < pts.size(); ++j)
            for (size_t k = j + 1; k < pts.size(); ++k) {
                V3 c = Cross(pts[j] - pts[i], pts[k] - pts[i]);
                if (Length(c) < 1e-9f) continue;
                V3 n = Normalized(c);
                // The mean of the points is never outside the hull, so a normal facing it is
                // turned round. This must come before d, which depends on the normal's sign.
                if (Dot(n, centre - pts[i]) > 0) n = n * -1;
                float d = Dot(n, pts[i]);
                if (std::any_of(pts.begin(), pts.end(), [&](V3 p) { return Dot(n, p) > d + eps; })) continue;
                // A square face is found by four different triples; without this check it would be
                // drawn four times.
                if (std::any_of(planes.begin(), planes.end(), [&](const Plane& q) {
                        return Dot(q.n, n) > 1 - 1e-5f && std::fabs(q.d - d) < eps;
                    }))
                    continue;
                planes.push_back({n, d});
            }

    Placed out(m, xf, 0);
    for (const Plane& pl : planes) {
        std::vector<V3> on;
        for (V3 p : pts)
            if (std::fabs(Dot(pl.n, p) - pl.d) < eps) on.push_back(p);
        V3 c{};
        for (V3 p : on) c = c + p * (1.0f / static_cast<float>(on.size()));
        // u and w span the plane, so sorting by the angle about the mean puts the points in order
        // round the face, ready for a fan.
        V3 u = Normalized(on[0] - c), w = Cross(pl.n, u);
        std::sort(on.begin(), on.end(), [&](V3 a, V3 b) {
            return std::atan2(Dot(a - c, w), Dot(a - c, u)) < std::atan2(Dot(b - c, w), Dot(b - c, u));
        });
        for (size_t i = 1; i + 1 < on.size(); ++i) out.Facing(on[0], on[i], on[i + 1], pl.n);
    }
}

// Each corner becomes three points, each at full extent on one axis and pulled in by the bevel on
// the other two. A size of 2 and bevel of 0.1 give (1, 0.9, 0.9), (0.9, 1, 0.9) and (0.9, 0.9, 1).
// Keep the bevel below half the smallest side.
std::vector<V3> BoxPoints(V3 size, float bevel) {
    V3 h = size * 0.5f;
    V3 in{h.x - bevel, h.y - bevel, h.z - bevel};
    std::vector<V3> pts;
    for (float sx : {-1.f, 1.f})
        for (float sy : {-1.f, 1.f})
            for (float sz : {-1.f, 1.f}) {
                pts.push_back({sx * h.x, sy * in.y, sz * in.z});
                pts.push_back({sx * in.x, sy * h.y, sz * in.z});
                pts.push_back({sx * in.x, sy * in.y, sz * h.z});
            }
    return pts;
}

void Box(SubMesh& m, const Xf& xf, V3 size, float bevel) {
    Hull(m, xf, BoxPoints(size, bevel));
}

void Lathe(SubMesh& m, const Xf& xf, const std::vector<V2>& profile, int segments, float smoothDegrees) {
    Placed out(m, xf, smoothDegrees);
    auto at = [&](V2 p, int j) {
        // Angle 0 is +Z and grows towards +X. At j == segments the point returns to the start but
        // for rounding, which the position grid in Surface absorbs.
        float a = 2 * PI * static_cast<float>(j) / static_cast<float>(segments);
        return V3{p.x * std::sin(a), p.y, p.x * std::cos(a)};
    };
    for (size_t k = 0; k + 1 < profile.size(); ++k) {
        V2 p = profile[k], q = profile[k + 1];
        // Walking the profile up its outside, the outward normal is (dy, -dr).
        float nr = q.y - p.y, ny = -(q.x - p.x);
        for (int j = 0; j < segments; ++j) {
            // A flat side faces the middle of its segment, hence the half step.
            float mid = 2 * PI * (static_cast<float>(j) + 0.5f) / static_cast<float>(segments);
            V3 n{nr * std::sin(mid), ny, nr * std::cos(mid)};
            V3 a = at(p, j), b = at(p, j + 1), c = at(q, j + 1), d = at(q, j);
            // At radius 0 two corners coincide, so one of the two triangles is dropped and the
            // other closes the end.
            out.Facing(a, b, c, n);
            out.Facing(a, c, d, n);
        }
    }
}

void Cylinder(SubMesh& m, const Xf& xf, float r, float h, int segments) {
    // The points at radius 0 make the caps. They meet the side at 90 degrees, above the limit of
    // 70, so the rims stay sharp; the side is smooth from 6 segments (60 degrees a step) up.
    Lathe(m, xf, {{0, -h / 2}, {r, -h / 2}, {r, h / 2}, {0, h / 2}}, segments, 70);
}

void Cone(SubMesh& m, const Xf& xf, float r, float h, int segments) {
    Lathe(m, xf, {{0, 0}, {r, 0}, {0, h}}, segments, 70);
}

void Sphere(SubMesh& m, const Xf& xf, V3 radii, int segments, int rings) {
    std::vector<V2> profile;
    for (int i = 0; i <= rings; ++i) {
        float a = -PI / 2 + PI * static_cast<float>(i) / static_cast<float>(rings);
        profile.push_back({std::cos(a), std::sin(a)});
    }
    // The cosine of a rounded PI / 2 is not exactly 0, so the poles are set to 0 to make each a
    // single point.
    profile.front().x = profile.back().x = 0;
    // The scale is on the right, so it stretches the unit sphere before xf places it.
    Lathe(m, xf * Xf::Scale(radii), profile, segments, 60);
}

void Capsule(SubMesh& m, const Xf& xf, float r, float h, int segments, int rings) {
    // Half the straight part: height 1.8 and radius 0.3 give 0.6. A height under two radii gives
    // 0, and the result is a sphere 2r high.
    float half = std::max(0.0f, h / 2 - r);
    std::vector<V2> profile;
    for (int i = 0; i <= rings; ++i) {
        float a = -PI / 2 + PI / 2 * static_cast<float>(i) / static_cast<float>(rings);
        profile.push_back({r * std::cos(a), -half + r * std::sin(a)});
    }
    for (int i = 0; i <= rings; ++i) {
        float a = PI / 2 * static_cast<float>(i) / static_cast<float>(rings);
        profile.push_back({r * std::cos(a), half + r * std::sin(a)});
    }
    profile.front().x = profile.back().x = 0;
    Lathe(m, xf, profile, segments, 60);
}

void Extrude(SubMesh& m, const Xf& xf, const std::vector<V2>& polygon, float depth) {
    std::vector<V2> poly = polygon;
    float area = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        V2 a = poly[i], b = poly[(i + 1) % poly.size()];
        area += a.x * b.y - b.x * a.y;
    }
    // A negative area means clockwise. The side normals and the ear test below both need
    // counter-clockwise order.
    if (area < 0) std::reverse(poly.begin(), poly.end());
    const float z = depth / 2;
    Placed out(m, xf, 0);
    for (size_t i = 0; i < poly.size(); ++i) {
        V2 a = poly[i], b = poly[(i + 1) % poly.size()];
        V3 n{b.y - a.y, -(b.x - a.x), 0};
        out.Facing({a.x, a.y, -z}, {b.x, b.y, -z}, {b.x, b.y, z}, n);
        out.Facing({a.x, a.y, -z}, {b.x, b.y, z}, {a.x, a.y, z}, n);
    }
    // Ear clipping for the caps: the polygons here are a few dozen points.
    std::vector<size_t> left(poly.size());
    for (size_t i = 0; i < left.size(); ++i) left[i] = i;
    auto cross = [](V2 o, V2 a, V2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    while (left.size() >= 3) {
        bool clipped = false;
        for (size_t i = 0; i < left.size(); ++i) {
            size_t ia = left[(i + left.size() - 1) % left.size()], ib = left[i],
                   ic = left[(i + 1) % left.size()];
            V2 a = poly[ia], b = poly[ib], c = poly[ic];
            // Skips corners that are straight or turn inward, which cannot be ears.
            if (cross(a, b, c) <= 1e-9f) continue;
            bool inside = false;
            for (size_t j : left) {
                if (j == ia || j == ib || j == ic) continue;
                V2 p = poly[j];
                if (cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0) inside = true;
            }
            if (inside) continue;
            out.Facing({a.x, a.y, z}, {b.x, b.y, z}, {c.x, c.y, z}, {0, 0, 1});
            out.Facing({a.x, a.y, -z}, {b.x, b.y, -z}, {c.x, c.y, -z}, {0, 0, -1});
            // Each clip removes one point, and the scan restarts because the positions have
            // shifted. A hexagon takes four clips.
            left.erase(left.begin() + static_cast<long>(i));
            clipped = true;
            break;
        }
        if (!clipped) break;  // what is left is degenerate
    }
}

Bounds BoundsOf(const std::vector<SubMesh>& meshes) {
    // Starts inverted, so the first vertex replaces both ends; with no vertices it is returned
    // that way.
    Bounds b;
    for (const SubMesh& m : meshes)
        for (const Vertex& v : m.vertices) {
            b.min = {std::min(b.min.x, v.position.x), std::min(b.min.y, v.position.y),
                     std::min(b.min.z, v.position.z)};
            b.max = {std::max(b.max.x, v.position.x), std::max(b.max.y, v.position.y),
                     std::max(b.max.z, v.position.z)};
        }
    return b;
}

}  // namespace qb::models

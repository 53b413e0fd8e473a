#include "platform/physics/internal/WheelCast.h"

#include "platform/physics/internal/Lanes4.h"
#include "platform/physics/internal/Packed3.h"
#include "platform/physics/internal/WheelModel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace engine::wheelcast {
namespace {

// The tyre's reach towards a surface of normal n, from n along the axle (a) and the
// length of the rest (rl); Support's and PlaneDistance's one formula.
float Reach(const Sweep& s, float a, float rl) { return s.radius * rl + s.halfWidth * std::fabs(a); }

// How far the tyre reaches from its centre towards a surface of normal n, and the
// offset from its centre to the point that reaches furthest.
[[gnu::always_inline]] inline float Support(const Sweep& s, Packed3 n, Packed3& offset) {
    const Packed3 axle = Packed3::Of(s.axle);
    const float a = Dot(n, axle);
    const Packed3 radial = n - axle * a;
    const float rl = Length(radial);
    offset = Packed3(0.0f, 0.0f, 0.0f);
    if (rl > 1e-6f) offset = offset - radial * (s.radius / rl);
    // On level ground the whole tread touches: the contact is its middle, moving
    // smoothly to the low edge as the ground banks.
    const float side = a * 20.0f;
    offset = offset - axle * (s.halfWidth * (side > 1.0f ? 1.0f : (side < -1.0f ? -1.0f : side)));
    return Reach(s, a, rl);
}
[[gnu::always_inline]] inline float Support(const Sweep& s, const btVector3& n, btVector3& offset) {
    Packed3 packed;
    const float reach = Support(s, Packed3::Of(n), packed);
    offset = packed.Bt();
    return reach;
}

// Where the tyre centre meets the plane n.x = constant, from the reach towards it;
// a tyre that starts in the ground is at 0.
float PlaneMeet(const Sweep& s, const btVector3& normal, float constant, float rate, float reach) {
    const float dist0 = normal.dot(s.start) - constant;
    float t = (dist0 - reach) / -rate;
    if (t < 0.0f) t = 0.0f; // started in the ground: as compressed as can be measured
    return t;
}

bool Accept(const Sweep& s, const btVector3& centre, const btVector3& point, const btVector3& normal) {
    if (-normal.dot(s.dir) < wheel::kMinGroundNormalDot) return false; // a wall, not ground
    return std::fabs((point - centre).dot(s.axle)) <= s.halfWidth + 1e-4f;
}

void Keep(Contact& best, float t, const btVector3& point, const btVector3& normal, int triangle, bool edge = false) {
    if (best.found && !(t < best.t)) return;
    best.found = true;
    best.t = t;
    best.point = point;
    best.normal = normal;
    best.triangle = triangle;
    best.edge = edge;
}

bool InsideTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c, const btVector3& n) {
    const float eps = -1e-6f;
    return (b - a).cross(p - a).dot(n) >= eps && (c - b).cross(p - b).dot(n) >= eps && (a - c).cross(p - c).dot(n) >= eps;
}

// Sphere of the tyre's radius against an edge's line (a capsule around it).
bool SweepEdge(const Sweep& s, const btVector3& a, const btVector3& b, float& t, btVector3& q) {
    const btVector3 e = b - a;
    const float len = e.length();
    if (len < 1e-6f) return false;
    const btVector3 u = e / len;
    const btVector3 m = s.start - a;
    const float du = s.dir.dot(u), mu = m.dot(u);
    const float qa = 1.0f - du * du;
    if (qa < 1e-6f) return false;
    const float qb = 2.0f * (m.dot(s.dir) - mu * du);
    const float qc = m.length2() - mu * mu - s.radius * s.radius;
    if (qc < 0.0f) return false; // starts inside: the faces and the ray decide
    const float disc = qb * qb - 4.0f * qa * qc;
    if (disc < 0.0f) return false;
    t = (-qb - std::sqrt(disc)) / (2.0f * qa);
    if (t < 0.0f || t > s.length) return false;
    const float along = mu + t * du;
    if (along < 0.0f || along > len) return false;
    q = a + u * along;
    return true;
}

bool SweepVertex(const Sweep& s, const btVector3& v, float& t) {
    const btVector3 m = s.start - v;
    const float b = m.dot(s.dir);
    const float c = m.length2() - s.radius * s.radius;
    if (c < 0.0f) return false;
    const float disc = b * b - c;
    if (disc < 0.0f) return false;
    t = -b - std::sqrt(disc);
    return t >= 0.0f && t <= s.length;
}

} // namespace

namespace {

// Normal facing the sweep, and its approach rate; false for a degenerate triangle.
bool Facing(const Sweep& s, const Triangle& t, btVector3& n, float& rate) {
    if (t.normal.isZero()) return false;
    n = t.normal;
    if (n.dot(s.dir) > 0.0f) n = -n; // two-sided: face the wheel
    rate = n.dot(s.dir);             // < 0 approaching
    return true;
}

} // namespace

void Triangle::Prepare() {
    lo = v[0];
    hi = v[0];
    lo.setMin(v[1]);
    lo.setMin(v[2]);
    hi.setMax(v[1]);
    hi.setMax(v[2]);
    wound = (v[1] - v[0]).cross(v[2] - v[0]);
    const float l2 = wound.length2();
    normal = l2 < 1e-18f ? btVector3(0, 0, 0) : wound * (1.0f / std::sqrt(l2));
}

bool SweepTriangleFace(const Sweep& s, const Triangle& tri, Contact& best) {
    const btVector3& a = tri.v[0];
    const btVector3& b = tri.v[1];
    const btVector3& c = tri.v[2];
    const btVector3& wound = tri.wound;
    const int triangle = tri.index;
    btVector3 n;
    float rate;
    if (!Facing(s, tri, n, rate)) return true;
    const float limit = best.found ? best.t : s.length;
    if (-rate < wheel::kMinGroundNormalDot) return false; // a wall: only its edges can be ground
    const float dist0 = (s.start - a).dot(n);
    // Nothing of the tyre meets this triangle before its plane is within reach.
    if (dist0 - s.reach > limit * -rate) return true;
    // Face, met by the cylinder.
    btVector3 offset;
    const float reach = Support(s, n, offset);
    const float t = (dist0 - reach) / -rate;
    if (t <= limit && dist0 > -reach) {
        const float tc = t < 0.0f ? 0.0f : t;
        const btVector3 centre = s.start + s.dir * tc;
        // The contact on the plane, below the tyre's reaching point.
        const btVector3 q = centre + offset - n * (n.dot(centre + offset - a));
        if (InsideTriangle(q, a, b, c, wound)) {
            Keep(best, tc, q, n, triangle);
            return true;
        }
    }
    return false;
}

void SweepTriangleEdges(const Sweep& s, const Triangle& tri, Contact& best) {
    const btVector3& a = tri.v[0];
    const btVector3& b = tri.v[1];
    const btVector3& c = tri.v[2];
    const int triangle = tri.index;
    btVector3 n;
    float rate;
    if (!Facing(s, tri, n, rate)) return;
    // The sphere meets the triangle no earlier than its plane.
    if (best.found && -rate > 1e-6f && ((s.start - a).dot(n) - s.radius) / -rate >= best.t) return;
    // Edges and corners, met by the sphere; only those under the tread count.
    bool hitEdge = false;
    const btVector3* v[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        float t;
        btVector3 q;
        if (SweepEdge(s, *v[i], *v[(i + 1) % 3], t, q) && (!best.found || t < best.t)) {
            const btVector3 centre = s.start + s.dir * t;
            const btVector3 nn = (centre - q) / s.radius;
            if (Accept(s, centre, q, nn)) {
                Keep(best, t, q, nn, triangle, true);
                hitEdge = true;
            }
        }
        if (SweepVertex(s, *v[i], t) && (!best.found || t < best.t)) {
            const btVector3 centre = s.start + s.dir * t;
            const btVector3 nn = (centre - *v[i]) / s.radius;
            if (Accept(s, centre, *v[i], nn)) {
                Keep(best, t, *v[i], nn, triangle, true);
                hitEdge = true;
            }
        }
    }
    if (hitEdge) return;
    // Nothing under the tread met the sphere: the ground straight below the centre.
    if (-rate < wheel::kMinGroundNormalDot) return;
    const btVector3 e1 = b - a, e2 = c - a;
    const btVector3 p = s.dir.cross(e2);
    const float det = e1.dot(p);
    if (std::fabs(det) < 1e-12f) return;
    const float inv = 1.0f / det;
    const btVector3 tv = s.start - a;
    const float bu = tv.dot(p) * inv;
    if (bu < 0.0f || bu > 1.0f) return;
    const btVector3 qv = tv.cross(e1);
    const float bv = s.dir.dot(qv) * inv;
    if (bv < 0.0f || bu + bv > 1.0f) return;
    const float tr = e2.dot(qv) * inv;
    if (tr < 0.0f) return;
    const float t = tr - s.radius;
    const float tc = t < 0.0f ? 0.0f : t;
    if (tc > s.length || (best.found && !(tc < best.t))) return;
    Keep(best, tc, s.start + s.dir * tr, n, triangle);
}

void SweepTriangle(const Sweep& s, const btVector3& a, const btVector3& b, const btVector3& c, int triangle, Contact& best) {
    Triangle t;
    t.v[0] = a;
    t.v[1] = b;
    t.v[2] = c;
    t.index = triangle;
    t.Prepare();
    if (!SweepTriangleFace(s, t, best)) SweepTriangleEdges(s, t, best);
}

void SweepPlane(const Sweep& s, const btVector3& normal, float constant, Contact& best) {
    const float rate = normal.dot(s.dir);
    if (-rate < wheel::kMinGroundNormalDot) return;
    btVector3 offset;
    const float t = PlaneMeet(s, normal, constant, rate, Support(s, normal, offset));
    if (t > s.length || (best.found && !(t < best.t))) return;
    const btVector3 centre = s.start + s.dir * t;
    const btVector3 q = centre + offset - normal * (normal.dot(centre + offset) - constant);
    Keep(best, t, q, normal, -1);
}

bool PlaneDistance(const Sweep& s, const btVector3& normal, float constant, float& t) {
    const Packed3 n = Packed3::Of(normal);
    const float rate = Dot(n, Packed3::Of(s.dir));
    if (-rate < wheel::kMinGroundNormalDot) return false;
    const Packed3 axle = Packed3::Of(s.axle);
    const float a = Dot(n, axle);
    const float rl = Length(n - axle * a);
    // PlaneMeet's steps.
    const float dist0 = Dot(n, Packed3::Of(s.start)) - constant;
    t = (dist0 - Reach(s, a, rl)) / -rate;
    if (t < 0.0f) t = 0.0f;
    return !(t > s.length); // as SweepPlane, which keeps a NaN
}

bool PointDistance(const Sweep& s, const btVector3& point, float& t) { return SweepVertex(s, point, t); }

void SweepPoint(const Sweep& s, const btVector3& point, Contact& best) {
    float t;
    if (!SweepVertex(s, point, t) || (best.found && !(t < best.t))) return;
    const btVector3 centre = s.start + s.dir * t;
    Keep(best, t, point, (centre - point) / s.radius, -1, true);
}

namespace {

// One face of a box, n.x = h along an axis, as the tyre meets it; true when the face
// decided the cast. The box lies behind the face's plane, so when the contact below
// the tyre lies in the face, nothing of it is met earlier: an edge or corner counts
// only under the tread, where the sphere is inside the tyre, and the centre line
// (square to the axle) meets the plane no earlier than the tyre does. A tyre that
// started through the plane may be held by another face: that, and contacts off
// the face, are left to the face's triangles.
bool SweepBoxFace(const Sweep& s, const btVector3& h, int axis, float sign, Contact& best) {
    btVector3 n(0, 0, 0);
    n[axis] = sign;
    const float rate = sign * s.dir[axis];
    if (-rate < wheel::kMinGroundNormalDot) return false; // a wall: only its edges can be ground
    const float limit = best.found ? best.t : s.length;
    const float dist0 = sign * s.start[axis] - h[axis];
    if (dist0 - s.reach > limit * -rate) return true; // out of reach
    const Packed3 normal = Packed3::Of(n);
    Packed3 offset;
    const float reach = Support(s, normal, offset);
    if (dist0 <= -reach) return false;
    const float t = (dist0 - reach) / -rate;
    if (t < 0.0f) return false;
    if (t > limit) return true;
    const Packed3 reaching = Packed3::Of(s.start) + Packed3::Of(s.dir) * t + offset;
    const btVector3 q = (reaching - normal * (Dot(normal, reaching) - h[axis])).Bt();
    static const int across[3][2] = {{1, 2}, {2, 0}, {0, 1}};
    const int i = across[axis][0], j = across[axis][1];
    if (std::fabs(q[i]) > h[i] || std::fabs(q[j]) > h[j]) return false;
    Keep(best, t, q, n, -1);
    return true;
}

// The twelve triangles of the faces in `met` (bit f for face f of SweepBox); the
// face diagonals only ever touch later than the face they lie in. Apart from the
// face's own test, so that test keeps a small frame.
[[gnu::noinline]] void SweepBoxTriangles(const Sweep& s, const btVector3& h, unsigned met, Contact& best) {
    static const int faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7}, {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
    const btVector3 p[8] = {btVector3(-h.x(), -h.y(), -h.z()), btVector3(h.x(), -h.y(), -h.z()),
                            btVector3(h.x(), h.y(), -h.z()),   btVector3(-h.x(), h.y(), -h.z()),
                            btVector3(-h.x(), -h.y(), h.z()),  btVector3(h.x(), -h.y(), h.z()),
                            btVector3(h.x(), h.y(), h.z()),    btVector3(-h.x(), h.y(), h.z())};
    for (int f = 0; f < 6; ++f) {
        if (!((met >> f) & 1u)) continue;
        const btVector3& a = p[faces[f][0]];
        const btVector3& b = p[faces[f][1]];
        const btVector3& c = p[faces[f][2]];
        const btVector3& d = p[faces[f][3]];
        SweepTriangle(s, a, b, c, -1, best);
        SweepTriangle(s, a, c, d, -1, best);
    }
}

// Face f of a box lies on axis kFaceAxis[f] at kFaceSign[f] * h; its corners are
// listed around its outward direction (see SweepBoxTriangles).
constexpr int kFaceAxis[6] = {2, 2, 0, 0, 1, 1};
constexpr float kFaceSign[6] = {-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f};

} // namespace

Box::Box(const btVector3& h)
    : halfExtents(h), largest(std::max(h.x(), std::max(h.y(), h.z()))), cullsFaces(std::min(h.x(), std::min(h.y(), h.z())) >= 0.05f) {}

void SweepBox(const Sweep& s, const Box& box, Contact& best) {
    const btVector3& h = box.halfExtents;
    // Bit f of a face set is face f. Tests below are made per axis, three at a time,
    // for the faces on the box's negative and positive sides; kFaceBits puts them
    // together, and kSpansOthers turns the axes the box spans the reach along into
    // the axes whose faces have both others spanned.
    static constexpr auto kFaceBits = [] {
        std::array<std::uint8_t, 64> bits{};
        for (unsigned i = 0; i < 64; ++i) {
            const unsigned negative = i & 7u, positive = i >> 3;
            bits[i] = static_cast<std::uint8_t>(((negative >> 2) & 1u) | ((positive >> 2) & 1u) << 1 | (negative & 1u) << 2 |
                                                (positive & 1u) << 3 | ((positive >> 1) & 1u) << 4 | ((negative >> 1) & 1u) << 5);
        }
        return bits;
    }();
    static constexpr auto kSpansOthers = [] {
        std::array<std::uint8_t, 8> bits{};
        for (unsigned span = 0; span < 8; ++span)
            bits[span] = static_cast<std::uint8_t>((((span >> 1) & (span >> 2)) & 1u) | (((span >> 2) & span) & 1u) << 1 |
                                                   ((span & (span >> 1)) & 1u) << 2);
        return bits;
    }();
    auto faceBits = [](unsigned negative, unsigned positive) { return static_cast<unsigned>(kFaceBits[negative | positive << 3]); };
    const Packed3 high = Packed3::Of(h), low = -high;
    const Packed3 start = Packed3::Of(s.start), dir = Packed3::Of(s.dir);
    const Packed3 zero(0.0f, 0.0f, 0.0f);
    // Only faces turned towards the sweep, and in its reach, can be met first.
    unsigned met = faceBits(LessEqualBits(Scale(low, dir), zero), LessEqualBits(Scale(high, dir), zero));
    if (box.cullsFaces) {
        // A face out of the sweep's reach can give no contact: the tyre meets a face
        // within 3 reaches of its centre, an edge or the centre line within a radius.
        // The room also covers the rounding of far-off casts (a few 1e-4 of the
        // coordinates) and the inside test's tolerance on faces of at least 5 cm.
        const Packed3 end = start + dir * s.length;
        Packed3 lo = Min(start, end), hi = Max(start, end);
        float extent = box.largest;
        if (LessEqualBits(lo, hi) == 7u) {
            // No NaNs (lo <= hi holds on every axis): the largest magnitude is the
            // same whichever order the maxima are taken in, so all three axes go at once.
            const Packed3 far = Max(Max(lo, -lo), Max(hi, -hi));
            extent = std::max(std::max(extent, far.X()), std::max(far.Y(), far.Z()));
        } else {
            extent = std::max(extent, std::max(std::max(std::fabs(lo.X()), std::fabs(lo.Y())), std::fabs(lo.Z())));
            extent = std::max(extent, std::max(std::max(std::fabs(hi.X()), std::fabs(hi.Y())), std::fabs(hi.Z())));
        }
        const float room = 3.0f * s.reach + 0.1f + 0.01f * extent;
        if (std::isfinite(room)) {
            lo = lo - Packed3(room, room, room);
            hi = hi + Packed3(room, room, room);
            // A face is in reach when its plane is and the box spans the reach along
            // the other two axes.
            const unsigned span = GreaterEqualBits(high, lo) & LessEqualBits(low, hi);
            const unsigned spansOthers = kSpansOthers[span];
            const unsigned negative = GreaterEqualBits(low, lo) & LessEqualBits(low, hi) & spansOthers;
            const unsigned positive = GreaterEqualBits(high, lo) & LessEqualBits(high, hi) & spansOthers;
            met &= faceBits(negative, positive);
            // A tyre on a big box has one face in reach (the road on a box, the ground
            // under a ramp): the face decides alone, without its triangles.
            if (met != 0 && (met & (met - 1)) == 0) {
                const int only = std::countr_zero(met);
                if (SweepBoxFace(s, h, kFaceAxis[only], kFaceSign[only], best)) return;
            }
        }
    }
    SweepBoxTriangles(s, h, met, best);
}

// ---- many sweeps against one box, four side by side ----
//
// SweepBox's steps up to and through SweepBoxFace, one sweep per lane, each the
// IEEE operation SweepBox performs on that sweep's floats, in the same order (see
// Lanes4.h), so a lane this pass decides ends with SweepBox's bits. A lane it
// cannot decide (no culling, a NaN, several faces in reach, a face that does not
// decide alone) is left to SweepBox itself.

namespace {

using lanes::Float4;
using lanes::Mask4;

// A vector in each lane, by component.
struct Vectors4 {
    Float4 c[3];
};

Vectors4 Across(const btVector3& v0, const btVector3& v1, const btVector3& v2, const btVector3& v3) {
    Float4 r0 = Float4::Load(v0.m_floats), r1 = Float4::Load(v1.m_floats), r2 = Float4::Load(v2.m_floats), r3 = Float4::Load(v3.m_floats);
    lanes::Transpose(r0, r1, r2, r3);
    return {{r0, r1, r2}};
}

// Where the sweeps start and go, and how far they go and reach.
struct Sweeps4 {
    Vectors4 start, dir;
    Float4 length, reach;
};

// SweepBoxFace on the face across axis kAxis on the side `sign`, for the lanes in
// `single`: the lane bits it decides, their contacts kept. The axis is a constant
// so the face's components stay in registers; its zeros are still multiplied.
template <int kAxis>
unsigned MeetFace(const Sweep* const (&s)[4], Contact* const (&best)[4], const Sweeps4& sweeps, const btVector3& h, float sign,
                  unsigned single) {
    constexpr int axis = kAxis;
    const Vectors4& start = sweeps.start;
    const Vectors4& dir = sweeps.dir;
    const Float4 length = sweeps.length, reach = sweeps.reach;
    auto scalars = [&](auto field) {
        const float v[4] = {field(0), field(1), field(2), field(3)};
        return Float4::Load(v);
    };
    const Float4 n[3] = {axis == 0 ? sign : 0.0f, axis == 1 ? sign : 0.0f, axis == 2 ? sign : 0.0f};
    const Vectors4 axle = Across(s[0]->axle, s[1]->axle, s[2]->axle, s[3]->axle);
    const Float4 radius = scalars([&](int l) { return s[l]->radius; });
    const Float4 halfWidth = scalars([&](int l) { return s[l]->halfWidth; });
    const Mask4 found = lanes::LaneMask(best[0]->found, best[1]->found, best[2]->found, best[3]->found);
    const Float4 limit = Select(found, scalars([&](int l) { return best[l]->t; }), length);
    const Float4 rate = Float4(sign) * dir.c[axis];
    const Mask4 wall = -rate < wheel::kMinGroundNormalDot;
    const Float4 dist0 = Float4(sign) * start.c[axis] - Float4(h[axis]);
    const Mask4 outOfReach = dist0 - reach > limit * -rate;
    // Support's reach and offset.
    const Float4 a = n[0] * axle.c[0] + n[1] * axle.c[1] + n[2] * axle.c[2];
    Float4 radial[3];
    for (int k = 0; k < 3; ++k) radial[k] = n[k] - axle.c[k] * a;
    const Float4 rl = Sqrt(radial[0] * radial[0] + radial[1] * radial[1] + radial[2] * radial[2]);
    const Mask4 tilted = rl > 1e-6f;
    const Float4 toRadius = radius / rl;
    const Float4 side = a * 20.0f;
    const Float4 across = halfWidth * Select(side > 1.0f, 1.0f, Select(side < -1.0f, -1.0f, side));
    Float4 offset[3];
    for (int k = 0; k < 3; ++k) offset[k] = Where(tilted, 0.0f - radial[k] * toRadius) - axle.c[k] * across;
    const Float4 faceReach = radius * rl + halfWidth * Abs(a);
    const Mask4 startsThrough = dist0 <= -faceReach;
    const Float4 t = (dist0 - faceReach) / -rate;
    const Mask4 before = t < 0.0f;
    const Mask4 beyond = t > limit;
    Float4 q[4];
    Float4 reaching[3];
    for (int k = 0; k < 3; ++k) reaching[k] = start.c[k] + dir.c[k] * t + offset[k];
    const Float4 depth = n[0] * reaching[0] + n[1] * reaching[1] + n[2] * reaching[2] - Float4(h[axis]);
    for (int k = 0; k < 3; ++k) q[k] = reaching[k] - n[k] * depth;
    q[3] = 0.0f;
    constexpr int i = (axis + 1) % 3, j = (axis + 2) % 3;
    const Mask4 off = (Abs(q[i]) > Float4(h[i])) | (Abs(q[j]) > Float4(h[j]));
    // SweepBoxFace's returns in its order: a wall or a tyre through the plane or a
    // contact off the face is undecided; out of reach or beyond the limit decides
    // without a contact; the rest meet the face.
    const Mask4 ahead = !(startsThrough | before); // met at t >= 0, from outside the plane
    const Mask4 passed = !(wall | !(outOfReach | (ahead & beyond)));
    const Mask4 meets = ahead & !(wall | outOfReach | beyond | off);
    const unsigned passedLanes = LaneBits(passed) & single, meetingLanes = LaneBits(meets) & single;
    if (meetingLanes != 0u) {
        lanes::Transpose(q[0], q[1], q[2], q[3]);
        float tl[4];
        t.Store(tl);
        btVector3 normal(0, 0, 0);
        normal[axis] = sign;
        for (int l = 0; l < 4; ++l) {
            if (!((meetingLanes >> l) & 1u)) continue;
            btVector3 point;
            q[l].Store(point.m_floats);
            Keep(*best[l], tl[l], point, normal, -1);
        }
    }
    return passedLanes | meetingLanes;
}

// The lane bits of the sweeps this pass decided; their contacts are kept.
unsigned SweepBoxFour(const Sweep* const (&s)[4], Contact* const (&best)[4], const Box& box) {
    if (!box.cullsFaces) return 0u;
    const btVector3& h = box.halfExtents;
    auto scalars = [&](auto field) {
        const float v[4] = {field(0), field(1), field(2), field(3)};
        return Float4::Load(v);
    };
    const Vectors4 start = Across(s[0]->start, s[1]->start, s[2]->start, s[3]->start);
    const Vectors4 dir = Across(s[0]->dir, s[1]->dir, s[2]->dir, s[3]->dir);
    const Float4 length = scalars([&](int l) { return s[l]->length; });
    const Float4 reach = scalars([&](int l) { return s[l]->reach; });

    // The faces turned towards the sweep and in its reach, as SweepBox picks them.
    Float4 lo[3], hi[3];
    Mask4 ordered = lanes::AllLanes(true);
    for (int k = 0; k < 3; ++k) {
        const Float4 end = start.c[k] + dir.c[k] * length;
        lo[k] = Min(start.c[k], end);
        hi[k] = Max(start.c[k], end);
        ordered = ordered & (lo[k] <= hi[k]);
    }
    Float4 extent = box.largest;
    for (int k = 0; k < 3; ++k) extent = Max(extent, Max(Max(lo[k], -lo[k]), Max(hi[k], -hi[k])));
    const Float4 room = 3.0f * reach + 0.1f + 0.01f * extent;
    const Mask4 eligible = ordered & (Abs(room) < Float4(INFINITY)); // no NaN, and the room finite
    if (!Any(eligible)) return 0u;
    Mask4 span[3];
    for (int k = 0; k < 3; ++k) {
        lo[k] = lo[k] - room;
        hi[k] = hi[k] + room;
        span[k] = (Float4(h[k]) >= lo[k]) & (Float4(-h[k]) <= hi[k]);
    }
    Mask4 negative[3], positive[3];
    for (int k = 0; k < 3; ++k) {
        const Mask4 others = span[(k + 1) % 3] & span[(k + 2) % 3];
        const Float4 low = -h[k], high = h[k];
        negative[k] = (low * dir.c[k] <= 0.0f) & (low >= lo[k]) & (low <= hi[k]) & others;
        positive[k] = (high * dir.c[k] <= 0.0f) & (high >= lo[k]) & (high <= hi[k]) & others;
    }
    // Lanes with no face in reach are decided: SweepBox's triangles find nothing
    // either. Of those with one face in reach, the lanes on the first such face go on.
    Mask4 inReach[6], any = lanes::AllLanes(false), several = lanes::AllLanes(false);
    for (int f = 0; f < 6; ++f) {
        inReach[f] = kFaceSign[f] < 0.0f ? negative[kFaceAxis[f]] : positive[kFaceAxis[f]];
        several = several | (any & inReach[f]);
        any = any | inReach[f];
    }
    const Mask4 alone = eligible & any & !several;
    const unsigned decided = LaneBits(eligible & !any);
    int face = 0;
    while (face < 6 && !Any(inReach[face] & alone)) ++face;
    if (face == 6) return decided;
    const Sweeps4 sweeps{start, dir, length, reach};
    const unsigned single = LaneBits(inReach[face] & alone);
    switch (kFaceAxis[face]) {
    case 0: return decided | MeetFace<0>(s, best, sweeps, h, kFaceSign[face], single);
    case 1: return decided | MeetFace<1>(s, best, sweeps, h, kFaceSign[face], single);
    default: return decided | MeetFace<2>(s, best, sweeps, h, kFaceSign[face], single);
    }
}

} // namespace

void SweepBoxes(const Sweep* s, Contact* best, int count, const Box& box) {
    for (int first = 0; first < count; first += 4) {
        const int used = std::min(4, count - first);
        // Spare lanes repeat the first sweep, into a contact of their own.
        Contact spare;
        if (used < 4) spare = best[first];
        const Sweep* sweep[4];
        Contact* contact[4];
        for (int l = 0; l < 4; ++l) {
            sweep[l] = &s[first + (l < used ? l : 0)];
            contact[l] = l < used ? &best[first + l] : &spare;
        }
        const unsigned decided = SweepBoxFour(sweep, contact, box);
        for (int l = 0; l < used; ++l)
            if (!((decided >> l) & 1u)) SweepBox(s[first + l], box, best[first + l]);
    }
}

} // namespace engine::wheelcast

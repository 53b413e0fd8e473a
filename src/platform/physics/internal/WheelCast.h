#pragma once
// The wheel's ground cast: a tyre (a cylinder of the wheel's radius and width,
// rounded to a sphere at edges and corners) swept down the suspension. Faces
// are met by the cylinder, so banked and sloped ground is exact; edges and
// corners by the sphere, so a kerb ahead lifts the wheel before the centre
// reaches it; contacts beside the tread or on walls are dropped, and a ray
// down the wheel's centre line then finds the ground under it instead.
#include <LinearMath/btVector3.h>

namespace engine::wheelcast {

struct Sweep {
    btVector3 start;  // tyre centre at t = 0
    btVector3 dir;    // unit, down the suspension
    float length = 0.0f;
    float radius = 0.0f;
    float halfWidth = 0.0f;
    btVector3 axle;   // unit, the wheel's axis
    float reach = 0.0f; // furthest the tyre reaches from its centre: sqrt(radius^2 + halfWidth^2)
};

// A triangle of a mesh or terrain, in the shape's frame, with its box and normals.
struct Triangle {
    btVector3 v[3];
    btVector3 lo, hi;
    btVector3 wound;  // (v1 - v0) x (v2 - v0)
    btVector3 normal; // unit wound; zero for a degenerate triangle
    int index = -1;
    void Prepare();   // fills the box and normals from v
};

struct Contact {
    bool found = false;
    float t = 0.0f;      // distance of the tyre centre along dir
    btVector3 point;     // on the ground
    btVector3 normal;    // facing the wheel
    int triangle = -1;
    bool edge = false;   // met at an edge or corner rather than on a face
};

// Keeps the earlier of `best` and this triangle's contact.
void SweepTriangle(const Sweep& s, const btVector3& a, const btVector3& b, const btVector3& c, int triangle, Contact& best);
// The same in two passes over many triangles: faces first (cheap, and usually the
// answer), then edges, corners and the centre line, only where they could still
// beat the best contact. SweepTriangleFace returns true when the face decided it.
bool SweepTriangleFace(const Sweep& s, const Triangle& t, Contact& best);
void SweepTriangleEdges(const Sweep& s, const Triangle& t, Contact& best);
// Plane n.x = constant, solid below.
void SweepPlane(const Sweep& s, const btVector3& normal, float constant, Contact& best);
// A single point (an edge or corner met before), by the tyre's sphere.
void SweepPoint(const Sweep& s, const btVector3& point, Contact& best);
// The distances alone, where only how far the tyre travels matters: the t that
// SweepPlane and SweepPoint would keep in an empty contact, without the contact.
bool PlaneDistance(const Sweep& s, const btVector3& normal, float constant, float& t);
bool PointDistance(const Sweep& s, const btVector3& point, float& t);
// Axis-aligned box centred at the origin, with what its sweeps work out from its
// size alone: made once for all the sweeps that meet it.
struct Box {
    explicit Box(const btVector3& halfExtents);
    btVector3 halfExtents;
    float largest = 0.0f;      // the largest half extent
    bool cullsFaces = false;   // every half extent at least 5 cm: faces out of a sweep's reach are left out
};
void SweepBox(const Sweep& s, const Box& box, Contact& best);
inline void SweepBox(const Sweep& s, const btVector3& halfExtents, Contact& best) { SweepBox(s, Box(halfExtents), best); }
// SweepBox for `count` sweeps against one box: best[i] ends as SweepBox(s[i], box,
// best[i]) leaves it. The usual case (one face in reach decides) is worked out
// four sweeps side by side; the rest go through SweepBox one by one.
void SweepBoxes(const Sweep* s, Contact* best, int count, const Box& box);

} // namespace engine::wheelcast

#pragma once
// What the wheel casts against a box with an object of its own (a road, a ramp, the
// ground) work out from the object's world transform and the box's size alone: its
// world box, the frames into and out of the box, and the box's sweep values. Every
// vehicle near the box meets it every step, and a static box never moves, so this is
// kept and used again while every input is bit for bit what it was when it was made;
// a moved, resized or replaced box makes it afresh, with the same bits as before.
#include "platform/physics/internal/Packed3.h"
#include "platform/physics/internal/WheelCast.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <LinearMath/btTransform.h>

#include <array>
#include <cstring>

namespace engine {

struct BoxObjectFrame {
    // The inputs it was made from.
    const btBoxShape* shape = nullptr;
    btVector3 halfExtents{0, 0, 0}; // without margin
    float margin = 0.0f;
    btTransform xf = btTransform::getIdentity();
    // What they give.
    btVector3 aabbMin{0, 0, 0}, aabbMax{0, 0, 0};
    PackedFrame toShape, fromShape;
    wheelcast::Box box{btVector3(0, 0, 0)};

    bool MadeFrom(const btBoxShape* s, const btTransform& t) const {
        const float m = s->getMarginNV();
        return s == shape && Same(t.getOrigin(), xf.getOrigin()) && Same(t.getBasis()[0], xf.getBasis()[0]) &&
               Same(t.getBasis()[1], xf.getBasis()[1]) && Same(t.getBasis()[2], xf.getBasis()[2]) &&
               Same(s->getHalfExtentsWithoutMargin(), halfExtents) && std::memcmp(&m, &margin, sizeof m) == 0;
    }
    // Worked out as the cast did it for each call: Bullet's own box, and the margin added
    // to the half extents as getHalfExtentsWithMargin adds it.
    void Make(const btBoxShape* s, const btTransform& t) {
        shape = s;
        halfExtents = s->getHalfExtentsWithoutMargin();
        margin = s->getMarginNV();
        xf = t;
        s->getAabb(t, aabbMin, aabbMax);
        const float m = s->getMargin();
        box = wheelcast::Box(halfExtents + btVector3(m, m, m));
        toShape = PackedFrame::Of(t.inverse());
        fromShape = PackedFrame::Of(t);
    }

private:
    static bool Same(const btVector3& a, const btVector3& b) { return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(float)) == 0; }
};

// A few kept frames, one place per collider slot modulo their number: two boxes that
// share a place take turns, and the one met makes its frame again.
struct BoxObjectFrames {
    std::array<BoxObjectFrame, 32> kept;
    const BoxObjectFrame& For(int collider, const btBoxShape* shape, const btTransform& xf) {
        BoxObjectFrame& f = kept[static_cast<unsigned>(collider) % kept.size()];
        if (!f.MadeFrom(shape, xf)) f.Make(shape, xf);
        return f;
    }
};

} // namespace engine

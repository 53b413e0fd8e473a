// The tyre's sweep against a box meets what a sweep against the box's twelve
// face triangles meets: on the face, at its edges and corners, leaning, from
// inside, against walls, and behind a nearer contact found before.
#include "platform/physics/internal/WheelCast.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

struct BoxCase {
    const char* what;
    btVector3 halfExtents;
    btVector3 start;
    btVector3 dir;  // normalised by the test
    btVector3 axle; // made unit and square to dir by the test
    float length;
    float nearerT; // a contact already found this near, or < 0 for none
};

wheelcast::Sweep MakeSweep(const BoxCase& c) {
    wheelcast::Sweep s;
    s.start = c.start;
    s.dir = c.dir.normalized();
    s.axle = (c.axle - s.dir * c.axle.dot(s.dir)).normalized();
    s.length = c.length;
    s.radius = 0.33f;
    s.halfWidth = 0.11f;
    s.reach = std::sqrt(s.radius * s.radius + s.halfWidth * s.halfWidth);
    return s;
}

wheelcast::Contact Before(float t) {
    wheelcast::Contact c;
    c.point = c.normal = btVector3(0, 0, 0);
    if (t >= 0.0f) {
        c.found = true;
        c.t = t;
    }
    return c;
}

// Every face turned towards the sweep, as two triangles each, with nothing culled.
wheelcast::Contact SweepTriangles(const wheelcast::Sweep& s, const btVector3& h, float nearerT) {
    const btVector3 p[8] = {btVector3(-h.x(), -h.y(), -h.z()), btVector3(h.x(), -h.y(), -h.z()),
                            btVector3(h.x(), h.y(), -h.z()),   btVector3(-h.x(), h.y(), -h.z()),
                            btVector3(-h.x(), -h.y(), h.z()),  btVector3(h.x(), -h.y(), h.z()),
                            btVector3(h.x(), h.y(), h.z()),    btVector3(-h.x(), h.y(), h.z())};
    const int faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7}, {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
    wheelcast::Contact c = Before(nearerT);
    for (const auto& f : faces) {
        if ((p[f[0]] + p[f[2]]).dot(s.dir) > 0.0f) continue; // the face's outward direction
        wheelcast::SweepTriangle(s, p[f[0]], p[f[1]], p[f[2]], -1, c);
        wheelcast::SweepTriangle(s, p[f[0]], p[f[2]], p[f[3]], -1, c);
    }
    return c;
}

TEST(WheelCastTest, ABoxIsMetAsItsFaceTrianglesAre) {
    const btVector3 road(2000.0f, 0.5f, 2000.0f); // the road as a big box, top at y = 0.5
    const btVector3 kerb(0.5f, 0.08f, 3.0f);
    const btVector3 down(0, -1, 0), right(1, 0, 0);
    const float roll = 10.0f * 3.14159265f / 180.0f, lean = 60.0f * 3.14159265f / 180.0f;
    const BoxCase cases[] = {
        {"level, on the face", road, {3.1f, 1.4f, -7.2f}, down, right, 1.2f, -1.0f},
        {"level, over the face's diagonal", road, {0.0f, 1.4f, 0.0f}, down, right, 1.2f, -1.0f},
        {"level, the ground out of reach", road, {3.1f, 3.4f, -7.2f}, down, right, 1.2f, -1.0f},
        {"level, a nearer contact found before", road, {3.1f, 1.4f, -7.2f}, down, right, 1.2f, 0.2f},
        {"level, a farther contact found before", road, {3.1f, 1.4f, -7.2f}, down, right, 1.2f, 0.9f},
        {"rolled, on the face", road, {-5.0f, 1.3f, 11.0f}, {std::sin(roll), -std::cos(roll), 0}, {std::cos(roll), std::sin(roll), 0}, 1.2f, -1.0f},
        {"leaning far over", road, {1.0f, 1.0f, 1.0f}, {std::sin(lean), -std::cos(lean), 0}, {std::cos(lean), std::sin(lean), 0}, 1.2f, -1.0f},
        // The centre line crosses the face's diagonal before the tyre's low side does.
        {"leaning far over the diagonal", road, {0.0f, 1.0f, 0.75f}, {std::sin(lean), -std::cos(lean), 0}, {std::cos(lean), std::sin(lean), 0}, 1.2f, -1.0f},
        {"started in the ground", road, {1.0f, 0.6f, 2.0f}, down, right, 1.2f, -1.0f},
        {"started deep in the ground", road, {1.0f, -0.2f, 2.0f}, down, right, 1.2f, -1.0f},
        {"steered on a slope", road, {7.0f, 1.5f, 3.0f}, btVector3(0.3f, -1.0f, 0.2f), btVector3(0.8f, 0.0f, 0.6f), 1.3f, -1.0f},
        {"on the road's far edge", road, {1999.9f, 1.4f, 40.0f}, down, right, 1.2f, -1.0f},
        {"beside the road", road, {2000.3f, 1.4f, 40.0f}, down, right, 1.2f, -1.0f},
        {"beside the road, leaning out", road, {2000.2f, 1.4f, 40.0f}, btVector3(0.05f, -1.0f, 0.0f), right, 1.2f, -1.0f},
        {"on the road's edge, leaning out", road, {1999.95f, 1.4f, 40.0f}, btVector3(0.05f, -1.0f, 0.0f), right, 1.2f, -1.0f},
        {"on a kerb", kerb, {0.1f, 0.9f, 0.0f}, down, right, 1.2f, -1.0f},
        {"half over a kerb's edge", kerb, {0.55f, 0.9f, 1.0f}, down, right, 1.2f, -1.0f},
        {"over a kerb's corner", kerb, {0.52f, 0.9f, 3.05f}, down, right, 1.2f, -1.0f},
        {"into a kerb's side", kerb, {1.2f, 0.3f, 0.0f}, btVector3(-1.0f, -0.05f, 0.0f), btVector3(0, 0, 1), 1.2f, -1.0f},
        {"on a box smaller than the tyre", btVector3(0.02f, 0.02f, 0.02f), {0.0f, 0.6f, 0.0f}, down, right, 1.2f, -1.0f},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.what);
        const wheelcast::Sweep s = MakeSweep(c);
        const wheelcast::Contact want = SweepTriangles(s, c.halfExtents, c.nearerT);
        wheelcast::Contact got = Before(c.nearerT);
        wheelcast::SweepBox(s, c.halfExtents, got);
        ASSERT_EQ(got.found, want.found);
        if (!want.found) continue;
        EXPECT_NEAR(got.t, want.t, 1e-5f);
        EXPECT_EQ(got.edge, want.edge);
        EXPECT_LT((got.point - want.point).length(), 1e-4f);
        EXPECT_LT((got.normal - want.normal).length(), 1e-5f);
    }
}

} // namespace

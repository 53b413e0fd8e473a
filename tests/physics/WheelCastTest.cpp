// The tyre's sweep against a box meets what a sweep against the box's twelve
// face triangles meets: on the face, at its edges and corners, leaning, from
// inside, against walls, and behind a nearer contact found before. Many sweeps
// against one box, side by side, end with the one-sweep bits.
#include "platform/physics/internal/WheelCast.h"
#include "../support/FloatBits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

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

const btVector3 kRoad(2000.0f, 0.5f, 2000.0f); // the road as a big box, top at y = 0.5
const btVector3 kKerb(0.5f, 0.08f, 3.0f);

std::vector<BoxCase> BoxCases() {
    const btVector3 road = kRoad, kerb = kKerb;
    const btVector3 down(0, -1, 0), right(1, 0, 0);
    const float roll = 10.0f * 3.14159265f / 180.0f, lean = 60.0f * 3.14159265f / 180.0f;
    return {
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
}

TEST(WheelCastTest, ABoxIsMetAsItsFaceTrianglesAre) {
    for (const BoxCase& c : BoxCases()) {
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

void ExpectSameContact(const wheelcast::Contact& got, const wheelcast::Contact& want, const std::string& what) {
    SCOPED_TRACE(what);
    using testsupport::Bits;
    ASSERT_EQ(got.found, want.found);
    EXPECT_EQ(Bits(got.t), Bits(want.t));
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(Bits(got.point[k]), Bits(want.point[k])) << "point " << k;
        EXPECT_EQ(Bits(got.normal[k]), Bits(want.normal[k])) << "normal " << k;
    }
    EXPECT_EQ(got.triangle, want.triangle);
    EXPECT_EQ(got.edge, want.edge);
}

// Sweeps of every kind share batches against one box: each lane, beside any
// neighbours, ends as the sweep alone does, bit for bit.
TEST(WheelCastTest, SweepsSideBySideMeetABoxAsEachAloneDoes) {
    struct Batch {
        btVector3 halfExtents;
        std::vector<wheelcast::Sweep> sweeps;
        std::vector<float> nearerT;
    };
    std::vector<Batch> batches = {{kRoad, {}, {}}, {kKerb, {}, {}}, {btVector3(0.02f, 0.02f, 0.02f), {}, {}}};
    auto add = [&](const BoxCase& c, const wheelcast::Sweep& s, float nearerT) {
        for (Batch& b : batches)
            if (b.halfExtents == c.halfExtents) {
                b.sweeps.push_back(s);
                b.nearerT.push_back(nearerT);
            }
    };
    for (const BoxCase& c : BoxCases()) {
        const wheelcast::Sweep s = MakeSweep(c);
        add(c, s, c.nearerT);
        // The face met exactly at the nearer contact (not nearer, so not kept) and
        // exactly at the end of the sweep (kept).
        wheelcast::Contact alone = Before(-1.0f);
        wheelcast::SweepBox(s, c.halfExtents, alone);
        if (!alone.found) continue;
        add(c, s, alone.t);
        wheelcast::Sweep exact = s;
        exact.length = alone.t;
        add(c, exact, -1.0f);
    }
    const btVector3 down(0, -1, 0), right(1, 0, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const BoxCase more[] = {
        {"the axle along the face's normal", kRoad, {2.0f, 1.3f, 5.0f}, btVector3(0.0f, -1.0f, 0.001f), btVector3(0, 1, 0), 1.2f, -1.0f},
        {"upside down, under the road", kRoad, {4.0f, -1.4f, 2.0f}, btVector3(0, 1, 0), right, 1.2f, -1.0f},
        {"far out on the road", kRoad, {1733.25f, 1.4f, -1911.5f}, down, right, 1.2f, -1.0f},
        // Zeros keep their signs through the sums: the contact's x here is -0.
        {"from negative zeros", kRoad, {-0.0f, 1.4f, -7.2f}, btVector3(-0.0f, -1.0f, 0.0f), right, 1.2f, -1.0f},
        {"a NaN start", kRoad, {nan, 1.4f, 0.0f}, down, right, 1.2f, -1.0f},
        {"an endless sweep", kRoad, {3.0f, 1.4f, 3.0f}, down, right, inf, -1.0f},
        {"on the kerb's side face", kKerb, {0.9f, 0.0f, 1.0f}, btVector3(-1.0f, -0.2f, 0.0f), btVector3(0, 0, 1), 1.2f, -1.0f},
        {"beside the kerb, in reach of two faces", kKerb, {0.6f, 0.4f, 3.1f}, down, right, 1.2f, -1.0f},
    };
    for (const BoxCase& c : more) add(c, MakeSweep(c), c.nearerT);
    for (const Batch& b : batches) {
        const std::size_t n = b.sweeps.size();
        ASSERT_GT(n, 0u);
        std::vector<wheelcast::Contact> want;
        for (std::size_t i = 0; i < n; ++i) {
            want.push_back(Before(b.nearerT[i]));
            wheelcast::SweepBox(b.sweeps[i], b.halfExtents, want.back());
        }
        // Every rotation puts each sweep in each lane; every count leaves spare lanes.
        for (std::size_t shift = 0; shift < 4; ++shift)
            for (std::size_t count = 1; count <= n; ++count) {
                std::vector<wheelcast::Sweep> sweeps;
                std::vector<wheelcast::Contact> got;
                std::vector<std::size_t> which;
                for (std::size_t k = 0; k < count; ++k) {
                    which.push_back((k + shift) % n);
                    sweeps.push_back(b.sweeps[which.back()]);
                    got.push_back(Before(b.nearerT[which.back()]));
                }
                wheelcast::SweepBoxes(sweeps.data(), got.data(), static_cast<int>(count), wheelcast::Box(b.halfExtents));
                for (std::size_t k = 0; k < count; ++k)
                    ExpectSameContact(got[k], want[which[k]],
                                      "sweep " + std::to_string(which[k]) + " in lane " + std::to_string(k % 4) + " of " + std::to_string(count));
                if (::testing::Test::HasFailure()) return;
            }
    }
}

} // namespace

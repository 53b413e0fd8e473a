// The vehicles' broad-phase query finds the proxies Bullet's own query finds, in
// the same order, on a broad phase that has lived a while: bodies moving every
// step, others resting long enough to move to the tree of still proxies, some
// woken again, proxies removed and added; boxes that meet nothing, a few or
// all; and with the querying body's own proxy passed over.
#include "platform/physics/internal/TreeQuery.h"

#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace engine;

namespace {

struct Random {
    std::uint32_t state = 12345;
    float Next(float lo, float hi) {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    }
    btVector3 Point(float extent) { return {Next(-extent, extent), Next(-2.0f, 2.0f), Next(-extent, extent)}; }
};

struct Broadphase {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    std::vector<btBroadphaseProxy*> proxies;
    Random random;

    void Add(const btVector3& at) {
        const btVector3 half(1.0f, 0.5f, 2.0f);
        proxies.push_back(broadphase.createProxy(at - half, at + half, BOX_SHAPE_PROXYTYPE, nullptr, 1, -1, &dispatcher));
    }
    void Move(btBroadphaseProxy* p) {
        const btVector3 d = random.Point(0.5f);
        broadphase.setAabb(p, p->m_aabbMin + d, p->m_aabbMax + d, &dispatcher);
    }
    void Step() { broadphase.calculateOverlappingPairs(&dispatcher); }
    ~Broadphase() {
        for (btBroadphaseProxy* p : proxies) broadphase.destroyProxy(p, &dispatcher);
    }
};

struct Collect : btBroadphaseAabbCallback {
    std::vector<const btBroadphaseProxy*> found;
    bool process(const btBroadphaseProxy* proxy) override {
        found.push_back(proxy);
        return true;
    }
};

std::vector<const btBroadphaseProxy*> Ours(const btDbvtBroadphase& b, const btVector3& mn, const btVector3& mx,
                                           const btBroadphaseProxy* own) {
    std::vector<const btBroadphaseProxy*> found;
    bt::ForEachOverlappingProxy(b, mn, mx, own, [&](const btBroadphaseProxy* p) { found.push_back(p); });
    return found;
}

void ExpectSameAsBullet(Broadphase& w, int queries) {
    for (int q = 0; q < queries; ++q) {
        const btVector3 centre = w.random.Point(60.0f);
        const float size = q % 10 == 0 ? 200.0f : w.random.Next(0.1f, 8.0f); // some cover everything
        const btVector3 half(size, size, size);
        Collect bullet;
        w.broadphase.aabbTest(centre - half, centre + half, bullet);
        ASSERT_EQ(Ours(w.broadphase, centre - half, centre + half, nullptr), bullet.found) << "query " << q;
        if (bullet.found.empty()) continue;
        const btBroadphaseProxy* own = bullet.found[static_cast<std::size_t>(q) % bullet.found.size()];
        std::vector<const btBroadphaseProxy*> others;
        for (const btBroadphaseProxy* p : bullet.found)
            if (p != own) others.push_back(p);
        ASSERT_EQ(Ours(w.broadphase, centre - half, centre + half, own), others) << "query " << q << " passing over one";
    }
}

} // namespace

TEST(TreeQuery, FindsWhatBulletFindsInItsOrder) {
    Broadphase w;
    {
        Collect none;
        w.broadphase.aabbTest(btVector3(-1, -1, -1), btVector3(1, 1, 1), none);
        EXPECT_TRUE(Ours(w.broadphase, btVector3(-1, -1, -1), btVector3(1, 1, 1), nullptr).empty());
    }
    for (int i = 0; i < 400; ++i) w.Add(w.random.Point(60.0f));
    for (int step = 0; step < 60; ++step) {
        // A third move every step; the rest come to rest and pass to the tree of still
        // proxies, and every tenth step wakes some of those.
        for (std::size_t i = 0; i < w.proxies.size(); i += 3) w.Move(w.proxies[i]);
        if (step % 10 == 9)
            for (std::size_t i = 1; i < w.proxies.size(); i += 17) w.Move(w.proxies[i]);
        if (step == 30) {
            for (int k = 0; k < 40; ++k) {
                w.broadphase.destroyProxy(w.proxies.back(), &w.dispatcher);
                w.proxies.pop_back();
            }
            for (int k = 0; k < 20; ++k) w.Add(w.random.Point(60.0f));
        }
        w.Step();
        ExpectSameAsBullet(w, 40);
    }
    EXPECT_NE(w.broadphase.m_sets[0].m_root, nullptr);
    EXPECT_NE(w.broadphase.m_sets[1].m_root, nullptr); // both trees were walked
}

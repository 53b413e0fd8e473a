#pragma once
// The broad phase's proxies whose boxes overlap a box, as btDbvtBroadphase::aabbTest
// hands them out, for the query every vehicle makes every step.
#include "platform/core/FetchAhead.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <vector>

namespace engine::bt {

// Bullet's walk (btDbvt::collideTV) reads a node only when it takes it off its
// stack, and learns only then where the node's children are: down a tree of a
// thousand cars, each level it descends is a miss that waits for the one
// before. This walk tests both children of a node as soon as it opens the node,
// so their lines are asked for together, and asks for the children of each one
// it keeps before descending; it keeps only the children that overlap, which
// Bullet would take off its stack and drop. The leaves come out in Bullet's
// order: the dynamic tree's first, each node's second child before its first.
// `ownProxy` is passed over without being read (the querying body's own).
template <class F>
void ForEachOverlappingProxy(const btDbvtBroadphase& broadphase, const btVector3& aabbMin, const btVector3& aabbMax,
                             const btBroadphaseProxy* ownProxy, F&& process) {
    static thread_local std::vector<const btDbvtNode*> stack;
    const btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
    for (const btDbvt& tree : broadphase.m_sets) {
        const btDbvtNode* root = tree.m_root;
        if (!root || !Intersect(root->volume, box)) continue;
        stack.clear();
        stack.push_back(root);
        do {
            const btDbvtNode* n = stack.back();
            stack.pop_back();
            if (n->isleaf()) {
                if (n->data != ownProxy) process(static_cast<const btBroadphaseProxy*>(n->data));
                continue;
            }
            const btDbvtNode* first = n->childs[0];
            const btDbvtNode* second = n->childs[1];
            const bool keepFirst = Intersect(first->volume, box);
            const bool keepSecond = Intersect(second->volume, box);
            if (keepFirst) {
                stack.push_back(first);
                if (first->isinternal()) {
                    FetchLines(first->childs[0], sizeof(btDbvtNode));
                    FetchLines(first->childs[1], sizeof(btDbvtNode));
                }
            }
            if (keepSecond) {
                stack.push_back(second);
                if (second->isinternal()) {
                    FetchLines(second->childs[0], sizeof(btDbvtNode));
                    FetchLines(second->childs[1], sizeof(btDbvtNode));
                }
            }
        } while (!stack.empty());
    }
}

} // namespace engine::bt

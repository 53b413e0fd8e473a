#pragma once
#include "platform/nav/NavMeshDebugView.h"
#include "platform/ui/DeveloperOverlay.h"

#include <memory>
#include <vector>

namespace engine {

// The overlay's "Navigation" lines: the active navigation mesh's edges and
// every enabled agent's path, as NavMeshDebugView collects them. Copies share
// one view, so the mesh's edges are gathered once per mesh, not per frame.
class NavigationLineSource {
public:
    NavigationLineSource();

    void operator()(std::vector<DebugLine>& out) const;
    NavMeshDebugView& view() const { return state_->view; }

private:
    struct State {
        NavMeshDebugView view;
        std::vector<NavDebugLine> scratch;
    };
    std::shared_ptr<State> state_;
};

} // namespace engine

/*
 * Gathers the view's lines in a scratch buffer that copies share and reuse, then appends them to
 * the caller's list.
 */
#include "platform/ui/NavigationLineSource.h"

namespace engine {

NavigationLineSource::NavigationLineSource() : state_(std::make_shared<State>()) { state_->scratch.reserve(1024); }

void NavigationLineSource::operator()(std::vector<DebugLine>& out) const {
    state_->view.Collect(state_->scratch);
    for (const NavDebugLine& l : state_->scratch) out.push_back({l.a, l.b, l.color});
}

} // namespace engine

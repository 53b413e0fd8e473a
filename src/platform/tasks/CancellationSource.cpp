/*
 * Creates the shared flag and raises it; the release store pairs with the readers' acquire loads.
 */
#include "platform/tasks/CancellationSource.h"

namespace engine {

CancellationSource::CancellationSource() : state_(std::make_shared<std::atomic<bool>>(false)) {}

void CancellationSource::Cancel() { state_->store(true, std::memory_order_release); }

} // namespace engine

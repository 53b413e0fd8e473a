#pragma once

namespace engine {

// Where a background task is in its life.
enum class TaskStatus {
    Queued,    // waiting for a worker
    Running,   // its job is running
    Finished,  // job done; its continuation runs at the next main-thread fixed point
    Completed, // continuation has run
    Cancelled, // cancelled before its continuation ran; the continuation never will
    Faulted,   // the job or the continuation threw; logged, nothing more runs
};

} // namespace engine

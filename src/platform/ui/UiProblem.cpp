/*
 * Turns a widget's recurring fault into one log line by way of a latch that the caller owns and
 * keeps per problem.
 */
#include "platform/ui/UiProblem.h"

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Canvas.h"

#include <string>

namespace engine {

void UiProblem::Report(const Component& widget, std::string_view what) {
    if (reported_) return;
    reported_ = true;
    Log::Error(widget.ToString() + ": " + std::string(what));
}

bool CheckUnderCanvas(const Component& widget, UiProblem& problem) {
    // A passing check leaves the latch set; only Clear() lets the next failure be logged again.
    if (FindCanvasFor(widget.sceneObject())) return true;
    problem.Report(widget, "is not under a Canvas, so it is not drawn and takes no pointer events");
    return false;
}

} // namespace engine

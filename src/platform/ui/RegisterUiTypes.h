#pragma once

namespace engine {

// Registers the UI's component types and the Sprite asset type so scene and
// template files can name them. Safe to call more than once; the UI system
// calls it when it starts.
void RegisterUiTypes();

} // namespace engine

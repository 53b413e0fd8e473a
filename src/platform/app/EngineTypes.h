#pragma once

namespace engine {

// Makes every engine component and asset type known to scene and asset loading
// by name (render, audio, physics, input, UI, navigation: whichever are built).
// Idempotent; programs and runners call it before loading anything.
void RegisterEngineTypes();

} // namespace engine

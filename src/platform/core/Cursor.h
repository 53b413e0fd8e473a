#pragma once

namespace engine {

// The mouse cursor as game code wants it; the window applies it each frame.
enum class CursorLockMode { None, Locked, Confined };

class Cursor {
public:
    static CursorLockMode lockState();
    static void SetLockState(CursorLockMode mode);
    static bool visible();
    static void SetVisible(bool visible);
};

} // namespace engine

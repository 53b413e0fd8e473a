/*
 * Keeps the wanted lock mode and visibility in two process-wide variables; the setters only store,
 * they touch no window.
 */
#include "platform/core/Cursor.h"

namespace engine {
namespace {
CursorLockMode g_lock = CursorLockMode::None;
bool g_visible = true;
} // namespace

CursorLockMode Cursor::lockState() { return g_lock; }
void Cursor::SetLockState(CursorLockMode mode) { g_lock = mode; }
bool Cursor::visible() { return g_visible; }
void Cursor::SetVisible(bool visible) { g_visible = visible; }

} // namespace engine

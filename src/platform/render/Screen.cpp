/*
 * Keeps the frame size in two independent relaxed atomics, 1280 by 720 until SetSize runs, so
 * reads take no lock but the pair is not updated as one.
 */
#include "platform/render/Screen.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<int> g_width{1280};
std::atomic<int> g_height{720};
} // namespace

int Screen::width() { return g_width.load(std::memory_order_relaxed); }
int Screen::height() { return g_height.load(std::memory_order_relaxed); }

void Screen::SetSize(int width, int height) {
    g_width.store(width < 1 ? 1 : width, std::memory_order_relaxed);
    g_height.store(height < 1 ? 1 : height, std::memory_order_relaxed);
}

} // namespace engine

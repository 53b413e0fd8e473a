/*
 * Sends each message through Write, which echoes it to standard error, counts it by level and
 * appends it to a bounded tail. One mutex guards the tail, the counters and the echo switch, and
 * the readers take it too. The counters are separate from the tail, so they still include errors
 * whose lines have been dropped.
 */
#include "platform/core/Log.h"

#include <cstdio>
#include <deque>
#include <mutex>

namespace engine {
namespace {
struct LogState {
    std::mutex mutex;
    std::deque<Log::Line> tail;
    std::size_t errors = 0;
    std::size_t warnings = 0;
    bool echo = true;
};
// A function-local static is built on first use, thread-safely, so logging also works from other
// static initialisers.
LogState& State() {
    static LogState state;
    return state;
}
const char* Prefix(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return "";
    case LogLevel::Warning: return "warning: ";
    case LogLevel::Error: return "error: ";
    }
    return "";
}
} // namespace

void Log::Info(std::string_view message) { Write(LogLevel::Info, message); }
void Log::Warning(std::string_view message) { Write(LogLevel::Warning, message); }
void Log::Error(std::string_view message) { Write(LogLevel::Error, message); }

void Log::Write(LogLevel level, std::string_view message) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // A string_view need not end in a null character, so the length is passed as the precision.
    if (s.echo) std::fprintf(stderr, "%s%.*s\n", Prefix(level), static_cast<int>(message.size()), message.data());
    if (level == LogLevel::Error) ++s.errors;
    if (level == LogLevel::Warning) ++s.warnings;
    s.tail.push_back({level, std::string(message)});
    // One line is added per call, so dropping one is enough to stay within TailCapacity.
    if (s.tail.size() > TailCapacity) s.tail.pop_front();
}

std::vector<Log::Line> Log::Tail() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Returns a copy made under the lock, which the caller can walk while other threads log.
    return {s.tail.begin(), s.tail.end()};
}

std::size_t Log::ErrorCount() {
    std::lock_guard lock(State().mutex);
    return State().errors;
}

std::size_t Log::WarningCount() {
    std::lock_guard lock(State().mutex);
    return State().warnings;
}

void Log::ClearTail() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.tail.clear();
    s.errors = s.warnings = 0;
}

void Log::SetEcho(bool echoToStderr) {
    std::lock_guard lock(State().mutex);
    State().echo = echoToStderr;
}

// Takes no lock itself: CountInTail locks the mutex, which is not recursive.
bool Log::TailContains(std::string_view fragment) { return CountInTail(fragment) > 0; }

std::size_t Log::CountInTail(std::string_view fragment) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    std::size_t n = 0;
    // Counts lines, not occurrences: a line holding the fragment twice adds one.
    for (const auto& line : s.tail)
        if (line.text.find(fragment) != std::string::npos) ++n;
    return n;
}

} // namespace engine

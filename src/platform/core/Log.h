#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

// One line per message, to standard error and to an in-memory tail that tests,
// the developer overlay and the headless runner read. Safe from any thread.
class Log {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };

    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    static void Write(LogLevel level, std::string_view message);

    // The most recent lines, oldest first (at most TailCapacity).
    static std::vector<Line> Tail();
    static std::size_t ErrorCount();   // errors since start or the last ClearTail
    static std::size_t WarningCount();
    static void ClearTail();
    // Silence standard error (the tail still records); tests that provoke errors use it.
    static void SetEcho(bool echoToStderr);
    // True when any line in the tail contains `fragment`.
    static bool TailContains(std::string_view fragment);
    static std::size_t CountInTail(std::string_view fragment);

    static constexpr std::size_t TailCapacity = 512;
};

} // namespace engine

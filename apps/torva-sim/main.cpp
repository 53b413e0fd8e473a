// torva-sim: runs a scene headless, repeatably, and reports what happened.
#include "SimOptions.h"
#include "Simulation.h"

#include "platform/app/HeadlessRunner.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/storage/PreferenceStore.h"

#include <filesystem>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    SimOptions options;
    std::string error;
    if (!ParseSimOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "torva-sim: %s\n%s", error.c_str(), SimUsage().c_str());
        return 2;
    }
    if (options.help) {
        std::printf("%s", SimUsage().c_str());
        return 0;
    }

    // A scripted run must not depend on, or change, the player's stored state:
    // without --preferences it works on a fresh store of its own.
    std::string preferences = options.preferences;
    if (preferences.empty())
        preferences = (std::filesystem::temp_directory_path() / ("torva-sim-" + std::to_string(::getpid()) + ".db")).string();
    engine::PreferenceStore::SetDefaultPath(preferences);
    auto removePreferences = [&] {
        if (!options.preferences.empty()) return;
        std::error_code ec;
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(preferences + suffix, ec);
    };

    // With the CSV on standard output, everything else goes to standard error.
    std::FILE* report = options.csvFile == "-" ? stderr : stdout;
    int code = 0;
    {
        Simulation sim(options);
        if (!sim.Setup(error)) {
            std::fprintf(stderr, "torva-sim: %s\n", error.c_str());
            code = 2;
        } else {
            sim.Run(options.csvFile == "-" ? nullptr : report);
            if (!sim.Finish(error)) {
                std::fprintf(stderr, "torva-sim: %s\n", error.c_str());
                code = 2;
            }
            std::fprintf(report, "%d frames, %llu physics steps of %.3f s, %zu objects, %zu errors\n", sim.framesRun(),
                         static_cast<unsigned long long>(engine::Time::fixedTime() / engine::Time::fixedDeltaTime() + 0.5f),
                         engine::Time::fixedDeltaTime(), sim.runner().scene().ObjectCount(), engine::Log::ErrorCount());
        }
    }
    removePreferences();
    return code;
}

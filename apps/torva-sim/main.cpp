// torva-sim: runs a scene headless, repeatably, and reports what happened.
#include "SimOptions.h"

#include "platform/app/HeadlessRunner.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/storage/PreferenceStore.h"

#include <filesystem>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    SimOptions options;
    std::string error;
    if (!ParseSimOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "torva-sim: %s\n%s", error.c_str(), SimUsage());
        return 2;
    }
    if (options.help) {
        std::printf("%s", SimUsage());
        return 0;
    }

    // A scripted run must not depend on, or change, the player's stored state:
    // without --preferences it works on a fresh store of its own.
    std::string preferences = options.preferences;
    if (preferences.empty())
        preferences = (std::filesystem::temp_directory_path() / ("torva-sim-" + std::to_string(::getpid()) + ".db")).string();
    engine::PreferenceStore::SetDefaultPath(preferences);

    engine::HeadlessRunner::Options runOptions;
    runOptions.frameTime = 1.0f / options.frameRate;
    runOptions.seed = options.seed;
    // With --audio the mix is rendered offline, in step with game time.
    runOptions.audio = options.audioFile.empty() ? engine::AudioBackend::Null : engine::AudioBackend::Loopback;
    engine::HeadlessRunner runner(runOptions);
    if (!engine::SceneManager::LoadScene(options.scene)) {
        std::fprintf(stderr, "torva-sim: scene \"%s\" could not be loaded\n", options.scene.c_str());
        return 2;
    }
    if (options.fixedStep > 0.0f) engine::Time::SetFixedDeltaTime(options.fixedStep);
    if (!options.audioFile.empty() && !runner.audio().StartCapture(options.audioFile)) {
        std::fprintf(stderr, "torva-sim: cannot write the audio to %s\n", options.audioFile.c_str());
        return 2;
    }

    const int frames = static_cast<int>(options.seconds * options.frameRate + 0.5f);
    int reportEvery = static_cast<int>(options.frameRate + 0.5f);
    runner.Run(frames, [&](int frame) {
        if ((frame + 1) % reportEvery != 0 && frame + 1 != frames) return true;
        std::printf("t=%6.2fs", engine::Time::time());
        for (const auto& root : runner.scene().roots()) {
            const auto p = root->transform().position();
            std::printf("  %s (%.2f, %.2f, %.2f)", root->name().c_str(), p.x, p.y, p.z);
        }
        std::printf("\n");
        return true;
    });
    if (options.preferences.empty()) {
        std::error_code ec;
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(preferences + suffix, ec);
    }
    std::printf("%d frames, %llu physics steps of %.3f s, %zu objects, %zu errors\n", frames,
                static_cast<unsigned long long>(engine::Time::fixedTime() / engine::Time::fixedDeltaTime() + 0.5f),
                engine::Time::fixedDeltaTime(), runner.scene().ObjectCount(), engine::Log::ErrorCount());
    return 0;
}

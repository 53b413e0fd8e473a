#pragma once
// A vehicle heard through the OpenAL loopback device: the vehicle fixture's
// real engine with the audio system added on the loopback back end, tone clips
// that tell the layers apart in the mix, and measurements of the mix.
#include "../VehicleFixture.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/RenderSystem.h"
#include "vehicle/audio/TORVA_Audio.h"
#include "vehicle/audio/TORVA_AudioSource.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

class AudioFixture : public VehicleFixture {
protected:
    static constexpr int kRate = 44100;

    void SetUp() override {
        // Before the settings asset loads: it names clips, and data names
        // bodies, colliders and meshes.
        engine::AudioSystem::RegisterTypes();
        engine::PhysicsSystem::RegisterTypes();
        engine::RenderSystem::RegisterTypes();
        VehicleFixture::SetUp();
        engine::AudioServiceSettings settings;
        settings.backend = engine::AudioBackend::Loopback;
        settings.outputLimiter = false; // levels add up linearly
        settings.voiceCount = 64;
        audio = std::make_unique<engine::AudioSystem>(settings);
        engineHolder->AddSystem(audio.get());
    }
    void TearDown() override {
        // The scene's sources let go of the service before it goes.
        engineHolder->RemoveSystem(audio.get());
        VehicleFixture::TearDown();
        clips.clear();
        audio.reset();
    }

    engine::AudioService& Service() { return audio->Service(); }

    // A sine that loops seamlessly (whole cycles over a whole second or its part).
    engine::AudioClip* Tone(float hz, std::string name, float seconds = 1.0f, float amplitude = 0.25f) {
        const int n = static_cast<int>(seconds * kRate);
        std::vector<float> s(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            s[static_cast<std::size_t>(i)] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * i / kRate));
        clips.push_back(engine::AudioClip::FromSamples(std::move(name), std::move(s), 1, kRate));
        return clips.back().get();
    }

    // The next `seconds` of the mix, both channels averaged.
    std::vector<float> Listen(float seconds = 0.1f) {
        const int frames = static_cast<int>(seconds * kRate);
        std::vector<float> stereo = Service().Render(frames);
        std::vector<float> mono(static_cast<std::size_t>(frames));
        for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
        return mono;
    }
    // The mix once changes made this frame have settled (the mixer takes them
    // in at its next update and ramps gains), then `seconds` of it.
    std::vector<float> Hear(float seconds = 0.1f) {
        Listen(0.05f);
        return Listen(seconds);
    }
    static float Rms(const std::vector<float>& x) {
        double sum = 0.0;
        for (float v : x) sum += double(v) * v;
        return x.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / double(x.size())));
    }
    // Amplitude of the tone at `hz` in the mix (Hann-windowed, so neighbouring
    // tones a hundred hertz away do not leak into it).
    static float Level(const std::vector<float>& x, float hz) {
        const double w = 2.0 * M_PI * hz / kRate;
        double re = 0.0, im = 0.0, weight = 0.0;
        const double n = double(x.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / (n - 1.0));
            re += hann * x[i] * std::cos(w * double(i));
            im -= hann * x[i] * std::sin(w * double(i));
            weight += hann;
        }
        return weight > 0.0 ? static_cast<float>(2.0 * std::sqrt(re * re + im * im) / weight) : 0.0f;
    }

    // Root, controller, engine held at a speed, and the sound component on its
    // own child: the smallest vehicle whose engine is heard.
    struct EngineCar {
        engine::SceneObject* root = nullptr;
        TORVA_CarController* controller = nullptr;
        TORVA_Engine* engine = nullptr;
        TORVA_Audio* sound = nullptr;
    };
    EngineCar BuildEngineCar(bool withEngine = true) {
        EngineCar car;
        car.root = Child(nullptr, "Car");
        car.controller = car.root->AddComponent<TORVA_CarController>();
        if (withEngine) {
            car.engine = AddChild<TORVA_Engine>(car.root, "Engine");
            car.engine->maxEngineRPM = 8000.0f;
            car.engine->overrideEngineRPM = true;
        }
        car.sound = AddChild<TORVA_Audio>(car.root, "Audio");
        return car;
    }
    // The engine at `rpm` with `fuel` (0..1) from the next frame on.
    static void Hold(EngineCar& car, float rpm, float fuel) {
        car.engine->OverrideRPM(rpm);
        car.engine->fuelInput = fuel;
    }

    // The factory's container under an owner, or null.
    static engine::Transform* Container(engine::SceneObject& owner) {
        for (engine::Transform* t : owner.transform().children())
            if (t->sceneObject().name() == TORVA_AudioSource::kContainerName) return t;
        return nullptr;
    }
    // Live sound objects under an owner's container.
    static std::vector<engine::AudioSource*> Sounds(engine::SceneObject& owner) {
        std::vector<engine::AudioSource*> out;
        if (engine::Transform* c = Container(owner))
            for (engine::Transform* t : c->children())
                if (auto* s = t->sceneObject().GetComponent<engine::AudioSource>(); s && s->IsAlive()) out.push_back(s);
        return out;
    }

    std::unique_ptr<engine::AudioSystem> audio;
    std::vector<std::unique_ptr<engine::AudioClip>> clips;
};

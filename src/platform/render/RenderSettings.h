#pragma once
#include "platform/math/Color.h"

namespace engine {

// Scene-wide look: the sky gradient, ambient light and fog. One set per
// process; a scene's settings write it when the scene starts.
class RenderSettings {
public:
    enum class FogMode { Linear, Exponential, ExponentialSquared };

    struct Sky {
        Color zenith = Color(0.22f, 0.42f, 0.75f);
        Color horizon = Color(0.70f, 0.80f, 0.90f);
        Color ground = Color(0.36f, 0.34f, 0.31f);
        float sunSize = 0.03f;          // angular radius of the sun disc, radians (0 = no disc)
    };
    struct Fog {
        bool enabled = false;
        FogMode mode = FogMode::ExponentialSquared;
        Color color = Color(0.70f, 0.78f, 0.86f);
        float density = 0.01f;          // per metre, exponential modes
        float start = 20.0f;            // metres, linear mode
        float end = 300.0f;             // metres, linear mode
    };
    struct Ambient {
        // Hemisphere ambient: light from above, at the horizon and from below.
        Color sky = Color(0.45f, 0.52f, 0.62f);
        Color equator = Color(0.38f, 0.40f, 0.42f);
        Color ground = Color(0.22f, 0.20f, 0.18f);
        float intensity = 1.0f;
    };

    static Sky& sky() { return Instance().sky_; }
    static Fog& fog() { return Instance().fog_; }
    static Ambient& ambient() { return Instance().ambient_; }
    // Back to the defaults above (tests, scene changes).
    static void Reset() { Instance() = RenderSettings(); }

private:
    static RenderSettings& Instance();
    Sky sky_;
    Fog fog_;
    Ambient ambient_;
};

} // namespace engine

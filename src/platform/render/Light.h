#pragma once
#include "platform/core/Component.h"
#include "platform/math/Color.h"

#include <vector>

namespace engine {

// A light source at its object's pose, shining along the object's forward:
// a sun (directional, with shadows), a lamp (point) or a headlight (spot).
// One directional light per view casts shadows, the brightest; of the point
// and spot lights each view lights the most important ones per pixel, as many
// as the quality level allows, and a few more per vertex.
class Light : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "Light"; }

    enum class Type { Spot, Directional, Point };
    enum class Shadows { None, Hard, Soft };
    // Auto: per pixel while the view has pixel-light slots left, then per vertex.
    // ForcePixel always takes a pixel slot; ForceVertex is cheap, diffuse only
    // and coarse on large triangles (lamps content wants cheap: flames, tail lights).
    enum class RenderMode { Auto, ForcePixel, ForceVertex };

    Type type = Type::Point;
    Color color = Color::White();
    float intensity = 1.0f;      // >= 0
    float range = 10.0f;         // metres, point and spot
    float spotAngle = 30.0f;     // full cone angle, degrees, spot
    Shadows shadows = Shadows::None;
    float shadowStrength = 1.0f; // 0..1
    RenderMode renderMode = RenderMode::Auto;

    void Describe(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    // Enabled lights on active objects, in the order they were enabled.
    static const std::vector<Light*>& enabledLights();
};

} // namespace engine

/*
 * Keeps enabled lights in a static list of plain pointers, filled by OnEnable and emptied by
 * OnDisable, and names the light's fields for reading and writing.
 */
#include "platform/render/Light.h"

#include "platform/core/Reflect.h"
#include "platform/render/ComponentList.h"

namespace engine {

namespace {
ComponentList<Light>& Lights() {
    static ComponentList<Light> list;
    return list;
}
} // namespace

void Light::Describe(FieldVisitor& v) {
    Visit(v, "lightType", type); // "type" names the component in data
    Visit(v, "color", color);
    Visit(v, "intensity", intensity);
    Visit(v, "range", range);
    Visit(v, "spotAngle", spotAngle);
    Visit(v, "shadows", shadows);
    Visit(v, "shadowStrength", shadowStrength);
    Visit(v, "renderMode", renderMode);
}

void Light::OnEnable() { Lights().Add(this); }
void Light::OnDisable() { Lights().Remove(this); }

// A reference to the live list: enabling or disabling a light during a loop over it invalidates
// the iterators.
const std::vector<Light*>& Light::enabledLights() { return Lights().items(); }

} // namespace engine

#pragma once
#include "platform/core/Reference.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Sprite.h"

namespace engine {

// A sprite, or a plain colour when there is none, over the rect, optionally
// filled only in part (gauges, radial timers). A sprite whose texture does not
// exist is reported once and the image draws blank.
class Image : public Graphic {
public:
    static constexpr const char* TypeNameStatic() { return "Image"; }

    enum class Type { Simple = 0, Filled = 1 };
    enum class FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 2 };

    ObjectRef<Sprite> sprite;
    Type imageType = Type::Simple; // not "type": data uses that key for the component's own type
    FillMethod fillMethod = FillMethod::Horizontal;
    // Where the fill starts. Horizontal: 0 left, 1 right. Vertical: 0 bottom,
    // 1 top. Radial360: 0 bottom, 1 right, 2 top, 3 left.
    int fillOrigin = 0;
    float fillAmount = 1.0f;    // 0..1, Filled only
    bool fillClockwise = true;  // Radial360 only

    // Looks a sprite asset up by name. A name that does not exist gets one
    // error line naming this image and leaves it drawing blank until another
    // sprite is set.
    void SetSprite(const std::string& name);
    void SetSprite(Sprite* s);

    void Describe(FieldVisitor& v) override;

protected:
    void OnDraw(CanvasRenderer& renderer, const Color& finalColor) override;

private:
    void DrawRadial(CanvasRenderer& renderer, const Rect& r, const Rect& uv, const Color& c, void* texture);
    std::string missingSprite_; // a name SetSprite could not find
    const Sprite* checkedSprite_ = nullptr;
};

} // namespace engine

#pragma once
#include "platform/core/Object.h"
#include "vehicle/core/TORVA_Component.h"

#include <cstddef>
#include <cstdint>

class TORVA_AI;
class TORVA_BodyTilt;
class TORVA_Exhausts;
class TORVA_Exterior_Cameras;
class TORVA_FuelTank;
class TORVA_Limiter;
class TORVA_Nos;
class TORVA_Recorder;
class TORVA_TrailerAttacher;
class TORVA_Visual_Dashboard;
class TORVA_WheelBlur;

// The add-on manager: cached references to the vehicle's optional add-ons,
// found on the manager's direct children or recorded when they register. A
// getter that finds nothing searches again only once something anywhere has
// gained or lost a component or a child.
class TORVA_OtherAddons : public TORVA_Component {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_OtherAddons"; }

    TORVA_Nos* Nos();
    void Nos(TORVA_Nos* value);
    TORVA_Visual_Dashboard* Dashboard();
    void Dashboard(TORVA_Visual_Dashboard* value);
    TORVA_Exterior_Cameras* ExteriorCameras();
    void ExteriorCameras(TORVA_Exterior_Cameras* value);
    TORVA_Exhausts* Exhausts();
    void Exhausts(TORVA_Exhausts* value);
    TORVA_AI* AI();
    void AI(TORVA_AI* value);
    TORVA_Recorder* Recorder();
    void Recorder(TORVA_Recorder* value);
    TORVA_TrailerAttacher* TrailAttacher();
    void TrailAttacher(TORVA_TrailerAttacher* value);
    TORVA_Limiter* Limiter();
    void Limiter(TORVA_Limiter* value);
    TORVA_WheelBlur* WheelBlur();
    void WheelBlur(TORVA_WheelBlur* value);
    TORVA_FuelTank* FuelTank();
    void FuelTank(TORVA_FuelTank* value);
    TORVA_BodyTilt* BodyTilt();
    void BodyTilt(TORVA_BodyTilt* value);

private:
    enum class Part { Nos, Dashboard, ExteriorCameras, Exhausts, AI, Recorder, TrailerAttacher, Limiter, WheelBlur,
                      FuelTank, BodyTilt, Count };
    template <class T>
    T* Cached(engine::Ref<T>& cache, Part part);
    // The structure version at each add-on's last search that found nothing.
    std::uint64_t _missedAt[static_cast<std::size_t>(Part::Count)] = {};

    engine::Ref<TORVA_Nos> _nos;
    engine::Ref<TORVA_Visual_Dashboard> _dashboard;
    engine::Ref<TORVA_Exterior_Cameras> _exteriorCameras;
    engine::Ref<TORVA_Exhausts> _exhausts;
    engine::Ref<TORVA_AI> _AI;
    engine::Ref<TORVA_Recorder> _recorder;
    engine::Ref<TORVA_TrailerAttacher> _trailerAttacher;
    engine::Ref<TORVA_Limiter> _limiter;
    engine::Ref<TORVA_WheelBlur> _wheelBlur;
    engine::Ref<TORVA_FuelTank> _fuelTank;
    engine::Ref<TORVA_BodyTilt> _bodyTilt;
};

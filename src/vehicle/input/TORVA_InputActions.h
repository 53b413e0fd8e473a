#pragma once
#include "platform/core/Event.h"
#include "platform/input/InputActionAsset.h"
#include "platform/input/InputActionCallbackContext.h"

#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// The vehicle's input actions: the maps "Vehicle", "Camera" and "Optional" and
// the control schemes "Keyboard Mouse", "Gamepad", "G920" and "Oculus Quest",
// built from the definition text embedded in the library (Definition()). Typed access to
// every map and action, callback receivers per map, and the scheme look-ups.
// Made once per process by the vehicle input manager. Main thread only.
class TORVA_InputActions {
public:
    using CallbackContext = engine::InputActionCallbackContext;

    // Receives every notification (started, performed, canceled) of the "Vehicle" map's actions.
    class IVehicleActions {
    public:
        virtual ~IVehicleActions() = default;
        virtual void OnThrottle(const CallbackContext& context) = 0;
        virtual void OnBrake(const CallbackContext& context) = 0;
        virtual void OnSteering(const CallbackContext& context) = 0;
        virtual void OnHandbrake(const CallbackContext& context) = 0;
        virtual void OnStartStopEngine(const CallbackContext& context) = 0;
        virtual void OnLowBeamLights(const CallbackContext& context) = 0;
        virtual void OnHighBeamLights(const CallbackContext& context) = 0;
        virtual void OnIndicatorRight(const CallbackContext& context) = 0;
        virtual void OnIndicatorLeft(const CallbackContext& context) = 0;
        virtual void OnIndicatorHazard(const CallbackContext& context) = 0;
        virtual void OnGearShiftUp(const CallbackContext& context) = 0;
        virtual void OnGearShiftDown(const CallbackContext& context) = 0;
        virtual void OnNOS(const CallbackContext& context) = 0;
        virtual void OnTrailerDetach(const CallbackContext& context) = 0;
        virtual void OnNGear(const CallbackContext& context) = 0;
        virtual void On_1stGear(const CallbackContext& context) = 0;
        virtual void On_2ndGear(const CallbackContext& context) = 0;
        virtual void On_3rdGear(const CallbackContext& context) = 0;
        virtual void On_4thGear(const CallbackContext& context) = 0;
        virtual void On_5thGear(const CallbackContext& context) = 0;
        virtual void On_6thGear(const CallbackContext& context) = 0;
        virtual void OnRGear(const CallbackContext& context) = 0;
        virtual void OnClutch(const CallbackContext& context) = 0;
    };

    // Receives every notification (started, performed, canceled) of the "Camera" map's actions.
    class ICameraActions {
    public:
        virtual ~ICameraActions() = default;
        virtual void OnOrbit(const CallbackContext& context) = 0;
        virtual void OnChangeCamera(const CallbackContext& context) = 0;
        virtual void OnLookBack(const CallbackContext& context) = 0;
        virtual void OnZoom(const CallbackContext& context) = 0;
        virtual void OnHold(const CallbackContext& context) = 0;
    };

    // Receives every notification (started, performed, canceled) of the "Optional" map's actions.
    class IOptionalActions {
    public:
        virtual ~IOptionalActions() = default;
        virtual void OnRecord(const CallbackContext& context) = 0;
        virtual void OnReplay(const CallbackContext& context) = 0;
    };

    // A view of the "Vehicle" map bound to its wrapper; cheap to copy.
    class VehicleActions {
    public:
        explicit VehicleActions(TORVA_InputActions& wrapper) : m_Wrapper(&wrapper) {}
        engine::InputAction* Throttle() const { return m_Wrapper->m_Vehicle_Throttle; }
        engine::InputAction* Brake() const { return m_Wrapper->m_Vehicle_Brake; }
        engine::InputAction* Steering() const { return m_Wrapper->m_Vehicle_Steering; }
        engine::InputAction* Handbrake() const { return m_Wrapper->m_Vehicle_Handbrake; }
        engine::InputAction* StartStopEngine() const { return m_Wrapper->m_Vehicle_StartStopEngine; }
        engine::InputAction* LowBeamLights() const { return m_Wrapper->m_Vehicle_LowBeamLights; }
        engine::InputAction* HighBeamLights() const { return m_Wrapper->m_Vehicle_HighBeamLights; }
        engine::InputAction* IndicatorRight() const { return m_Wrapper->m_Vehicle_IndicatorRight; }
        engine::InputAction* IndicatorLeft() const { return m_Wrapper->m_Vehicle_IndicatorLeft; }
        engine::InputAction* IndicatorHazard() const { return m_Wrapper->m_Vehicle_IndicatorHazard; }
        engine::InputAction* GearShiftUp() const { return m_Wrapper->m_Vehicle_GearShiftUp; }
        engine::InputAction* GearShiftDown() const { return m_Wrapper->m_Vehicle_GearShiftDown; }
        engine::InputAction* NOS() const { return m_Wrapper->m_Vehicle_NOS; }
        engine::InputAction* TrailerDetach() const { return m_Wrapper->m_Vehicle_TrailerDetach; }
        engine::InputAction* NGear() const { return m_Wrapper->m_Vehicle_NGear; }
        engine::InputAction* _1stGear() const { return m_Wrapper->m_Vehicle__1stGear; }
        engine::InputAction* _2ndGear() const { return m_Wrapper->m_Vehicle__2ndGear; }
        engine::InputAction* _3rdGear() const { return m_Wrapper->m_Vehicle__3rdGear; }
        engine::InputAction* _4thGear() const { return m_Wrapper->m_Vehicle__4thGear; }
        engine::InputAction* _5thGear() const { return m_Wrapper->m_Vehicle__5thGear; }
        engine::InputAction* _6thGear() const { return m_Wrapper->m_Vehicle__6thGear; }
        engine::InputAction* RGear() const { return m_Wrapper->m_Vehicle_RGear; }
        engine::InputAction* Clutch() const { return m_Wrapper->m_Vehicle_Clutch; }
        engine::InputActionMap* Get() const { return m_Wrapper->m_Vehicle; }
        void Enable() const;
        void Disable() const;
        bool enabled() const;
        operator engine::InputActionMap*() const { return Get(); }
        // Subscribes every handler of `instance` to every action's started,
        // performed and canceled; a null receiver or one already added is ignored.
        void AddCallbacks(IVehicleActions* instance) const;
        // Removes every handler of `instance` from every action.
        void UnregisterCallbacks(IVehicleActions* instance) const;
        // Forgets `instance`, unsubscribing it only when it was registered.
        void RemoveCallbacks(IVehicleActions* instance) const;
        // Drops every registered receiver, then adds `instance` (null: just clears).
        void SetCallbacks(IVehicleActions* instance) const;

        TORVA_InputActions* m_Wrapper; // not owned
    };

    // A view of the "Camera" map bound to its wrapper; cheap to copy.
    class CameraActions {
    public:
        explicit CameraActions(TORVA_InputActions& wrapper) : m_Wrapper(&wrapper) {}
        engine::InputAction* Orbit() const { return m_Wrapper->m_Camera_Orbit; }
        engine::InputAction* ChangeCamera() const { return m_Wrapper->m_Camera_ChangeCamera; }
        engine::InputAction* LookBack() const { return m_Wrapper->m_Camera_LookBack; }
        engine::InputAction* Zoom() const { return m_Wrapper->m_Camera_Zoom; }
        engine::InputAction* Hold() const { return m_Wrapper->m_Camera_Hold; }
        engine::InputActionMap* Get() const { return m_Wrapper->m_Camera; }
        void Enable() const;
        void Disable() const;
        bool enabled() const;
        operator engine::InputActionMap*() const { return Get(); }
        // Subscribes every handler of `instance` to every action's started,
        // performed and canceled; a null receiver or one already added is ignored.
        void AddCallbacks(ICameraActions* instance) const;
        // Removes every handler of `instance` from every action.
        void UnregisterCallbacks(ICameraActions* instance) const;
        // Forgets `instance`, unsubscribing it only when it was registered.
        void RemoveCallbacks(ICameraActions* instance) const;
        // Drops every registered receiver, then adds `instance` (null: just clears).
        void SetCallbacks(ICameraActions* instance) const;

        TORVA_InputActions* m_Wrapper; // not owned
    };

    // A view of the "Optional" map bound to its wrapper; cheap to copy.
    class OptionalActions {
    public:
        explicit OptionalActions(TORVA_InputActions& wrapper) : m_Wrapper(&wrapper) {}
        engine::InputAction* Record() const { return m_Wrapper->m_Optional_Record; }
        engine::InputAction* Replay() const { return m_Wrapper->m_Optional_Replay; }
        engine::InputActionMap* Get() const { return m_Wrapper->m_Optional; }
        void Enable() const;
        void Disable() const;
        bool enabled() const;
        operator engine::InputActionMap*() const { return Get(); }
        // Subscribes every handler of `instance` to every action's started,
        // performed and canceled; a null receiver or one already added is ignored.
        void AddCallbacks(IOptionalActions* instance) const;
        // Removes every handler of `instance` from every action.
        void UnregisterCallbacks(IOptionalActions* instance) const;
        // Forgets `instance`, unsubscribing it only when it was registered.
        void RemoveCallbacks(IOptionalActions* instance) const;
        // Drops every registered receiver, then adds `instance` (null: just clears).
        void SetCallbacks(IOptionalActions* instance) const;

        TORVA_InputActions* m_Wrapper; // not owned
    };

    // Builds the asset from the definition and looks every map and action up by
    // name; a missing one is reported as an error line and reads as null.
    TORVA_InputActions();
    ~TORVA_InputActions();
    TORVA_InputActions(const TORVA_InputActions&) = delete;
    TORVA_InputActions& operator=(const TORVA_InputActions&) = delete;

    // The definition text the asset is built from.
    static std::string_view Definition();

    // Owned; null after Dispose.
    engine::InputActionAsset* asset() const { return asset_.get(); }
    // Destroys the asset; every map and action handle reads null afterwards.
    void Dispose();

    const std::optional<engine::InputBinding>& bindingMask() const;
    void SetBindingMask(std::optional<engine::InputBinding> mask);
    const std::optional<std::vector<int>>& devices() const;
    void SetDevices(std::optional<std::vector<int>> deviceIds);
    const std::vector<engine::InputControlScheme>& controlSchemes() const;
    const std::vector<engine::InputBinding>& bindings() const;
    bool Contains(const engine::InputAction* action) const;
    std::vector<engine::InputAction*>::const_iterator begin() const;
    std::vector<engine::InputAction*>::const_iterator end() const;
    void Enable();
    void Disable();
    engine::InputAction* FindAction(std::string_view actionNameOrId, bool throwIfNotFound = false) const;
    int FindBinding(const engine::InputBinding& mask, engine::InputAction*& action) const;

    VehicleActions Vehicle() { return VehicleActions(*this); }
    CameraActions Camera() { return CameraActions(*this); }
    OptionalActions Optional() { return OptionalActions(*this); }

    // Looked up by name on first use and cached.
    const engine::InputControlScheme& KeyboardMouseScheme();
    const engine::InputControlScheme& GamepadScheme();
    const engine::InputControlScheme& G920Scheme();
    const engine::InputControlScheme& OculusQuestScheme();
    // The cached scheme positions, -1 until first use.
    int KeyboardMouseSchemeIndex() const { return m_KeyboardMouseSchemeIndex; }
    int GamepadSchemeIndex() const { return m_GamepadSchemeIndex; }
    int G920SchemeIndex() const { return m_G920SchemeIndex; }
    int OculusQuestSchemeIndex() const { return m_OculusQuestSchemeIndex; }

    // Receivers registered per map, in the order added.
    const std::vector<IVehicleActions*>& VehicleCallbackInterfaces() const { return m_VehicleActionsCallbackInterfaces; }
    const std::vector<ICameraActions*>& CameraCallbackInterfaces() const { return m_CameraActionsCallbackInterfaces; }
    const std::vector<IOptionalActions*>& OptionalCallbackInterfaces() const { return m_OptionalActionsCallbackInterfaces; }

private:
    // One handler subscription, kept so a receiver can be unsubscribed.
    struct Subscription {
        const void* receiver;
        engine::Event<const CallbackContext&>* event;
        engine::SubscriptionId id;
    };
    std::array<engine::InputAction*, 23> VehicleActionList() const;
    std::array<engine::InputAction*, 5> CameraActionList() const;
    std::array<engine::InputAction*, 2> OptionalActionList() const;
    const engine::InputControlScheme& Scheme(int& cache, const char* name);

    std::unique_ptr<engine::InputActionAsset> asset_;
    engine::InputActionMap* m_Vehicle = nullptr;
    std::vector<IVehicleActions*> m_VehicleActionsCallbackInterfaces;
    engine::InputAction* m_Vehicle_Throttle = nullptr;
    engine::InputAction* m_Vehicle_Brake = nullptr;
    engine::InputAction* m_Vehicle_Steering = nullptr;
    engine::InputAction* m_Vehicle_Handbrake = nullptr;
    engine::InputAction* m_Vehicle_StartStopEngine = nullptr;
    engine::InputAction* m_Vehicle_LowBeamLights = nullptr;
    engine::InputAction* m_Vehicle_HighBeamLights = nullptr;
    engine::InputAction* m_Vehicle_IndicatorRight = nullptr;
    engine::InputAction* m_Vehicle_IndicatorLeft = nullptr;
    engine::InputAction* m_Vehicle_IndicatorHazard = nullptr;
    engine::InputAction* m_Vehicle_GearShiftUp = nullptr;
    engine::InputAction* m_Vehicle_GearShiftDown = nullptr;
    engine::InputAction* m_Vehicle_NOS = nullptr;
    engine::InputAction* m_Vehicle_TrailerDetach = nullptr;
    engine::InputAction* m_Vehicle_NGear = nullptr;
    engine::InputAction* m_Vehicle__1stGear = nullptr;
    engine::InputAction* m_Vehicle__2ndGear = nullptr;
    engine::InputAction* m_Vehicle__3rdGear = nullptr;
    engine::InputAction* m_Vehicle__4thGear = nullptr;
    engine::InputAction* m_Vehicle__5thGear = nullptr;
    engine::InputAction* m_Vehicle__6thGear = nullptr;
    engine::InputAction* m_Vehicle_RGear = nullptr;
    engine::InputAction* m_Vehicle_Clutch = nullptr;
    engine::InputActionMap* m_Camera = nullptr;
    std::vector<ICameraActions*> m_CameraActionsCallbackInterfaces;
    engine::InputAction* m_Camera_Orbit = nullptr;
    engine::InputAction* m_Camera_ChangeCamera = nullptr;
    engine::InputAction* m_Camera_LookBack = nullptr;
    engine::InputAction* m_Camera_Zoom = nullptr;
    engine::InputAction* m_Camera_Hold = nullptr;
    engine::InputActionMap* m_Optional = nullptr;
    std::vector<IOptionalActions*> m_OptionalActionsCallbackInterfaces;
    engine::InputAction* m_Optional_Record = nullptr;
    engine::InputAction* m_Optional_Replay = nullptr;
    int m_KeyboardMouseSchemeIndex = -1;
    int m_GamepadSchemeIndex = -1;
    int m_G920SchemeIndex = -1;
    int m_OculusQuestSchemeIndex = -1;
    std::vector<Subscription> subscriptions_;
};

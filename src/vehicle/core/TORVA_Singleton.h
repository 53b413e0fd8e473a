#pragma once
#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "vehicle/core/TORVA_GenericComponent.h"

#include <mutex>

// Base of the scene-wide managers: Instance finds the scene's one T, or makes
// it on an object named after the type. A destroyed instance (its scene was
// unloaded) no longer exists, so the next read resolves again.
template <class T>
class TORVA_Singleton : public TORVA_GenericComponent {
public:
    static T* Instance() {
        // Recursive: creating the instance runs its creation step, which may
        // read Instance itself.
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        if (m_Instance) return m_Instance.Get();
        m_Instance.Reset(engine::Scene::Current().FindFirstActive<T>());
        if (!m_Instance) {
            engine::SceneObject* holder = engine::SceneObject::Create(T::TypeNameStatic());
            m_Instance.Reset(holder->AddComponent<T>());
        }
        return m_Instance.Get();
    }

private:
    static inline engine::Ref<T> m_Instance;
    static inline std::recursive_mutex m_Lock;
};

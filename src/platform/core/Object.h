#pragma once
#include "platform/core/BlockPool.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

namespace engine {

class Object;

// Shared between an object and every handle to it. Outlives the object, so a
// handle can always ask whether its target is still there. Every use of a
// handle reads one, so it is kept to 16 bytes: four to a cache line.
struct ObjectLife {
    Object* object = nullptr;
    std::atomic<std::uint32_t> holders{1}; // the object and each handle; the last one frees the record
    bool destroyed = false;
};

// One counted hold on a life record. Handles may be copied on any thread.
class LifeHold {
public:
    LifeHold() = default;
    // A new record for `object`, held by this hold.
    static LifeHold For(Object* object);
    LifeHold(const LifeHold& other) noexcept : life_(other.life_) {
        if (life_) life_->holders.fetch_add(1, std::memory_order_relaxed);
    }
    LifeHold(LifeHold&& other) noexcept : life_(std::exchange(other.life_, nullptr)) {}
    LifeHold& operator=(const LifeHold& other) noexcept {
        LifeHold(other).Swap(*this);
        return *this;
    }
    LifeHold& operator=(LifeHold&& other) noexcept {
        LifeHold(std::move(other)).Swap(*this);
        return *this;
    }
    ~LifeHold() { Release(); }

    void reset() noexcept { LifeHold().Swap(*this); }
    ObjectLife* get() const noexcept { return life_; }
    ObjectLife* operator->() const noexcept { return life_; }
    explicit operator bool() const noexcept { return life_ != nullptr; }

private:
    void Swap(LifeHold& other) noexcept { std::swap(life_, other.life_); }
    void Release() noexcept {
        if (life_ && life_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) Free(life_);
    }
    static void Free(ObjectLife* life) noexcept;

    ObjectLife* life_ = nullptr;
};

// Base of everything a handle can point at: scene objects, components, assets.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Objects come and go while the game runs (one-shot sounds, effects): their
    // storage is recycled rather than asked of the heap each time.
    static void* operator new(std::size_t bytes) { return BlockPool::Allocate(bytes); }
    static void operator delete(void* p, std::size_t bytes) noexcept { BlockPool::Free(p, bytes); }
    static void* operator new(std::size_t bytes, std::align_val_t align) { return ::operator new(bytes, align); }
    static void operator delete(void* p, std::size_t, std::align_val_t align) noexcept { ::operator delete(p, align); }

    const std::string& name() const { return name_; }
    virtual void SetName(std::string name) { name_ = std::move(name); }

    // Live until destroyed: what every "exists" test of the game code means.
    bool IsAlive() const { return !life_->destroyed; }
    const LifeHold& Life() const { return life_; }

    // Text form used in log lines: the name followed by the type in parentheses.
    virtual std::string ToString() const;
    // The registered type name of this object ("Rigidbody", "TORVA_Engine", ...).
    virtual const char* TypeName() const { return "Object"; }

protected:
    // Called by the owner when the object is gone for good; handles read none from then on.
    void MarkDestroyed() { life_->destroyed = true; }
    friend class Scene;
    friend class SceneObject;
    friend class Assets;

private:
    LifeHold life_;
    std::string name_;
};

// A live handle: reads as none once its target has been destroyed. Calls through
// a dead handle must be guarded by the caller (`if (ref) ref->Foo();`).
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Reset(target); }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : life_(other.LifeToken()) {}

    void Reset(T* target = nullptr) {
        if (target) {
            life_ = static_cast<const Object*>(target)->Life();
        } else {
            life_.reset();
        }
    }
    T* Get() const {
        if (!life_ || life_->destroyed) return nullptr;
        return static_cast<T*>(life_->object);
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }
    const LifeHold& LifeToken() const { return life_; }

private:
    LifeHold life_;
};

// True when `o` points at a live object.
inline bool Exists(const Object* o) { return o && o->IsAlive(); }
template <class T>
bool Exists(const Ref<T>& r) { return static_cast<bool>(r); }

} // namespace engine

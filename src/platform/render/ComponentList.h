#pragma once
#include <algorithm>
#include <vector>

namespace engine {

// The enabled components of one type, in the order they were enabled. Render
// components join in their enable step and leave in their disable step, so
// the frame walks exactly what is drawn without searching the scene.
template <class T>
class ComponentList {
public:
    void Add(T* c) {
        if (std::find(items_.begin(), items_.end(), c) == items_.end()) items_.push_back(c);
    }
    void Remove(T* c) {
        auto it = std::find(items_.begin(), items_.end(), c);
        if (it != items_.end()) items_.erase(it);
    }
    const std::vector<T*>& items() const { return items_; }

private:
    std::vector<T*> items_;
};

} // namespace engine

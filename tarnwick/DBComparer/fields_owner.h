#pragma once
// An ordered list of fields owned by a table, view or procedure; looked up by
// exact name.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "tarnwick/DBComparer/field.h"

namespace tarnwick::dbc {

class TFieldList {
public:
    TFldData* Add(std::unique_ptr<TFldData> f) {
        items_.push_back(std::move(f));
        return items_.back().get();
    }
    TFldData* Find(const std::string& name) const {
        for (const auto& f : items_)
            if (f->Name == name) return f.get();
        return nullptr;
    }
    void Clear();  // unlinks the fields' dependencies first
    // Takes a field out (its dependencies unlinked); the others are numbered again.
    void Remove(const TFldData* f) {
        for (auto it = items_.begin(); it != items_.end(); ++it)
            if (it->get() == f) {
                UnlinkDependencies(it->get());
                items_.erase(it);
                break;
            }
        Renumber();
    }
    // Puts a field at a 0-based place (the last when past the end); the others are numbered again.
    void Move(const TFldData* f, std::size_t to) {
        for (auto it = items_.begin(); it != items_.end(); ++it)
            if (it->get() == f) {
                std::unique_ptr<TFldData> held = std::move(*it);
                items_.erase(it);
                items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(std::min(to, items_.size())), std::move(held));
                break;
            }
        Renumber();
    }
    const std::vector<std::unique_ptr<TFldData>>& Items() const { return items_; }
    std::size_t Count() const { return items_.size(); }

private:
    void Renumber() {
        for (std::size_t i = 0; i < items_.size(); ++i) items_[i]->Position = static_cast<int>(i);
    }
    std::vector<std::unique_ptr<TFldData>> items_;
};

inline void TFieldList::Clear() {
    for (const auto& f : items_) UnlinkDependencies(f.get());
    items_.clear();
}

}  // namespace tarnwick::dbc

#pragma once
// An ordered list of fields owned by a table, view or procedure; looked up by
// exact name.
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
    const std::vector<std::unique_ptr<TFldData>>& Items() const { return items_; }
    std::size_t Count() const { return items_.size(); }

private:
    std::vector<std::unique_ptr<TFldData>> items_;
};

inline void TFieldList::Clear() {
    for (const auto& f : items_) UnlinkDependencies(f.get());
    items_.clear();
}

}  // namespace tarnwick::dbc

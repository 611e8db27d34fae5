#pragma once
// One kind's list in the container: objects owned, sorted by their exact key
// (so "Employee" and EMPLOYEE are two entries and every walk has one order).
#include <map>
#include <memory>
#include <string>

#include "tarnwick/DBComparer/db_obj.h"

namespace tarnwick::dbc {

template <class T>
class TObjList {
public:
    // Files the object under its key; a key already held keeps the first
    // object and returns nullptr (the new one is freed), but for unnamed constraints.
    T* Add(std::unique_ptr<T> obj) {
        std::string key = obj->GetKey();
        // Unnamed constraints alike are each kept: a table may hold the same CHECK twice.
        if constexpr (requires(T& o) { o.Occurrence; })
            while (obj->Name.empty() && items_.count(key)) {
                ++obj->Occurrence;
                key = obj->GetKey();
            }
        auto [it, added] = items_.try_emplace(std::move(key), std::move(obj));
        if (!added) {
            UnlinkDependencies(obj.get());
            return nullptr;
        }
        return it->second.get();
    }
    T* Find(const std::string& key) const {
        auto it = items_.find(key);
        if (it != items_.end()) return it->second.get();
        // A plain name still finds an object listed under its schema-qualified key.
        if (!key.empty())
            for (const auto& [k, v] : items_)
                if (!v->Schema.empty() && v->Name == key) return v.get();
        return nullptr;
    }
    // Takes the object out and frees it with its dependency records.
    void Remove(const T* obj) {
        for (auto it = items_.begin(); it != items_.end(); ++it)
            if (it->second.get() == obj) {
                UnlinkDependencies(it->second.get());
                items_.erase(it);
                return;
            }
    }
    // Files every object again under its current key.
    void Rekey() {
        std::map<std::string, std::unique_ptr<T>> old;
        old.swap(items_);
        for (auto& [k, v] : old) Add(std::move(v));
    }
    void Clear() { items_.clear(); }
    std::size_t Count() const { return items_.size(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::map<std::string, std::unique_ptr<T>> items_;
};

}  // namespace tarnwick::dbc

#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "rizu/app_core.hpp"

namespace vovud_ai_chat::xmodels {

// Events of a list entity, delivered in the effect flush.
template <typename T>
struct VecEntityInserted {
    std::size_t index = 0;
    rizu::Entity<T> handle;
};
struct VecEntityRemoved {
    std::size_t index = 0;
};
struct VecEntityCleared {};

// An entity holding an ordered list of entity handles of one type; views
// observe the list entity. Main thread only, like every entity.
template <typename T>
struct VecEntity {
    using List = std::vector<rizu::Entity<T>>;

    rizu::Entity<List> entity;

    static VecEntity create(rizu::App& app)
    {
        return VecEntity{app.new_entity<List>([] { return List{}; })};
    }

    const List& read(rizu::App& app) const { return entity.read(app); }

    // Creates the item's entity, appends it and announces it.
    rizu::Entity<T> push(rizu::App& app, T value) const
    {
        auto handle = app.new_entity<T>([&] { return std::move(value); });
        insert(app, entity.read(app).size(), handle);
        return handle;
    }

    void insert(rizu::App& app, std::size_t index, rizu::Entity<T> handle) const
    {
        entity.update(app, [&](List& list, rizu::Context<List>& cx) {
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), handle);
            cx.emit(VecEntityInserted<T>{index, std::move(handle)});
        });
    }

    // Removes the handle at `index` and announces it. An index past the end
    // (a row drawn before the list changed) changes nothing: false.
    bool remove(rizu::App& app, std::size_t index) const
    {
        if (index >= entity.read(app).size())
            return false;
        entity.update(app, [&](List& list, rizu::Context<List>& cx) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
            cx.emit(VecEntityRemoved{index});
        });
        return true;
    }

    // Removes every handle whose value matches, without events; returns how
    // many went.
    template <typename Pred>
    std::size_t remove_if(rizu::App& app, Pred&& matches) const
    {
        List kept;
        std::size_t removed = 0;
        for (const auto& handle : entity.read(app)) {
            if (matches(handle.read(app)))
                ++removed;
            else
                kept.push_back(handle);
        }
        if (removed > 0)
            entity.update(app, [&](List& list, rizu::Context<List>&) { list = std::move(kept); });
        return removed;
    }

    void clear(rizu::App& app) const
    {
        entity.update(app, [](List& list, rizu::Context<List>& cx) {
            list.clear();
            cx.emit(VecEntityCleared{});
        });
    }

    void notify(rizu::App& app) const { app.notify(entity.entity_id()); }
};

} // namespace vovud_ai_chat::xmodels

#pragma once

// Element identity. Elements are rebuilt every frame; what one remembers
// between frames lives in the window under its `UniqueElementId`, the path
// of `ElementId`s from the root down to it. Ids are cheap to copy: texts,
// paths and parents are shared.

#include <array>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <absl/container/inlined_vector.h>
#include <absl/hash/hash.h>

#include <rizu/entity_map.hpp>
#include <rizu/focus.hpp>
#include <rizu/shared_string.hpp>

namespace rizu {

class ElementId;

struct NamedInteger {
    SharedString name;
    std::uint64_t value = 0;
    bool operator==(const NamedInteger&) const = default;
};

// Where in the source an element was built.
struct CodeLocation {
    std::string_view file;
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    bool operator==(const CodeLocation&) const = default;
    static CodeLocation from(const std::source_location& location)
    {
        return {location.file_name(), location.line(), location.column()};
    }
};

struct NamedChild {
    std::shared_ptr<const ElementId> parent;
    SharedString name;
    bool operator==(const NamedChild& other) const;
};

using ElementPath = std::shared_ptr<const std::filesystem::path>;
using Uuid = std::array<std::uint8_t, 16>;

// One step of an element's identity path. The kind is the variant index and
// the first thing hashed.
class ElementId {
public:
    enum class Kind : std::uint8_t {
        View,
        Integer,
        Name,
        Uuid,
        FocusHandle,
        NamedInteger,
        Path,
        CodeLocation,
        NamedChild,
    };

    // creation
    ElementId(EntityId view) : m_value(view) {}
    ElementId(std::uint64_t integer) : m_value(integer) {}
    ElementId(int integer) : m_value(static_cast<std::uint64_t>(integer)) {}
    ElementId(SharedString name) : m_value(std::move(name)) {}
    ElementId(std::string_view name) : m_value(SharedString(name)) {}
    ElementId(const std::string& name) : m_value(SharedString(name)) {}
    ElementId(const char* name) : m_value(SharedString(name)) {}
    ElementId(const Uuid& uuid) : m_value(uuid) {}
    ElementId(FocusId focus) : m_value(focus) {}
    ElementId(SharedString name, std::uint64_t value) : m_value(NamedInteger{std::move(name), value}) {}
    ElementId(ElementPath path) : m_value(std::move(path)) {}
    ElementId(CodeLocation location) : m_value(location) {}
    explicit ElementId(NamedChild child);
    static ElementId path(const std::filesystem::path& path)
    {
        return ElementId(std::make_shared<const std::filesystem::path>(path));
    }
    static ElementId code_location(std::source_location location = std::source_location::current())
    {
        return ElementId(CodeLocation::from(location));
    }
    // The parent is copied into a new shared cell; the text stays static.
    static ElementId named_child(const ElementId& parent, std::string_view static_name);

    // queries
    Kind kind() const { return static_cast<Kind>(m_value.index()); }
    template <typename T>
    const T* get_if() const
    {
        return std::get_if<T>(&m_value);
    }
    bool operator==(const ElementId& other) const;
    // "Name(\"a\")", "Integer(3)", "View(4294967297)" and so on.
    std::string to_string() const;

    template <typename H>
    friend H AbslHashValue(H h, const ElementId& id)
    {
        h = H::combine(std::move(h), static_cast<std::uint8_t>(id.kind()));
        return id.hash_payload(std::move(h));
    }

private:
    template <typename H>
    H hash_payload(H h) const
    {
        static constexpr std::uint8_t terminator = 0xff;
        auto text = [&](H state, const SharedString& s) {
            state = H::combine_contiguous(std::move(state), s.data(), s.size());
            return H::combine(std::move(state), terminator);
        };
        switch (kind()) {
        case Kind::View: {
            auto id = std::get<EntityId>(m_value);
            return H::combine(std::move(h), id.index, id.version);
        }
        case Kind::Integer: return H::combine(std::move(h), std::get<std::uint64_t>(m_value));
        case Kind::Name: return text(std::move(h), std::get<SharedString>(m_value));
        case Kind::Uuid: return H::combine(std::move(h), std::get<Uuid>(m_value));
        case Kind::FocusHandle: {
            auto id = std::get<FocusId>(m_value);
            return H::combine(std::move(h), id.index, id.version);
        }
        case Kind::NamedInteger: {
            const auto& named = std::get<NamedInteger>(m_value);
            return H::combine(text(std::move(h), named.name), named.value);
        }
        case Kind::Path: {
            // Component by component, so "a//b" hashes as "a/b" (as they compare).
            for (const auto& part : *std::get<ElementPath>(m_value))
                h = H::combine(std::move(h), part.native());
            return h;
        }
        case Kind::CodeLocation: {
            const auto& at = std::get<CodeLocation>(m_value);
            h = H::combine_contiguous(std::move(h), at.file.data(), at.file.size());
            return H::combine(std::move(h), at.line, at.column);
        }
        case Kind::NamedChild: {
            const auto& child = std::get<NamedChild>(m_value);
            h = H::combine(std::move(h), *child.parent);
            return text(std::move(h), child.name);
        }
        }
        return h;
    }

    std::variant<EntityId, std::uint64_t, SharedString, Uuid, FocusId, NamedInteger, ElementPath, CodeLocation,
                 NamedChild>
        m_value;
};

std::ostream& operator<<(std::ostream& out, const ElementId& id);

// The window's stack of the ids of the elements being drawn.
using ElementIdStack = absl::InlinedVector<ElementId, 32>;

// The ids from the root down to an element, built once when it requests its
// layout. Copies share one immutable list (atomic count).
class UniqueElementId {
public:
    explicit UniqueElementId(std::span<const ElementId> path)
        : m_path(std::make_shared<const std::vector<ElementId>>(path.begin(), path.end())),
          m_hash(absl::Hash<std::vector<ElementId>>{}(*m_path))
    {
    }
    UniqueElementId(std::initializer_list<ElementId> path)
        : UniqueElementId(std::span<const ElementId>(path.begin(), path.size()))
    {
    }

    std::span<const ElementId> path() const { return *m_path; }
    bool operator==(const UniqueElementId& other) const
    {
        return m_path == other.m_path || (m_hash == other.m_hash && *m_path == *other.m_path);
    }
    template <typename H>
    friend H AbslHashValue(H h, const UniqueElementId& id)
    {
        return H::combine(std::move(h), id.m_hash);
    }
    // "UniqueElementId([Name(\"a\"), Integer(1)])".
    std::string to_string() const;

private:
    std::shared_ptr<const std::vector<ElementId>> m_path;
    std::size_t m_hash = 0;
};

std::ostream& operator<<(std::ostream& out, const UniqueElementId& id);

} // namespace rizu

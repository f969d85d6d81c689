/*
 * Compares element ids and prints them as readable text. An ElementId holds one of several kinds
 * of value, and a NamedChild holds a shared parent id, so ids can nest and both comparison and
 * printing recurse through the parents. A UniqueElementId prints as the list of ids on its path.
 */
#include <rizu/element_id.hpp>

#include <ostream>

#include <fmt/format.h>

namespace rizu {

// The pointer test skips the deep comparison when both children share one parent object.
bool NamedChild::operator==(const NamedChild& other) const
{
    return (parent == other.parent || *parent == *other.parent) && name == other.name;
}

// Each call copies the parent into a new shared object, so two children made from one parent
// differ by pointer and are equal only by value.
ElementId ElementId::named_child(const ElementId& parent, std::string_view static_name)
{
    return ElementId(NamedChild{std::make_shared<const ElementId>(parent), SharedString::from_static(static_name)});
}

ElementId::ElementId(NamedChild child) : m_value(std::move(child)) {}

bool ElementId::operator==(const ElementId& other) const
{
    // The kinds must match first, since std::get below would throw on a different alternative.
    if (m_value.index() != other.m_value.index())
        return false;
    if (const ElementPath* path = std::get_if<ElementPath>(&m_value)) {
        const ElementPath& theirs = std::get<ElementPath>(other.m_value);
        // The cheap tests come first: same shared path, then same text. The last comparison goes
        // by path components and also accepts different spellings such as a//b and a/b.
        if (*path == theirs || (*path)->native() == theirs->native())
            return true;
        return **path == *theirs;
    }
    return m_value == other.m_value;
}

std::string ElementId::to_string() const
{
    switch (kind()) {
    case Kind::View: return fmt::format("View({})", std::get<EntityId>(m_value).as_u64());
    case Kind::Integer: return fmt::format("Integer({})", std::get<std::uint64_t>(m_value));
    case Kind::Name: return fmt::format("Name(\"{}\")", std::get<SharedString>(m_value).view());
    case Kind::Uuid: {
        std::string hex;
        for (std::uint8_t byte : std::get<Uuid>(m_value))
            hex += fmt::format("{:02x}", byte);
        return fmt::format("Uuid({})", hex);
    }
    case Kind::FocusHandle: {
        FocusId id = std::get<FocusId>(m_value);
        return fmt::format("FocusHandle({}v{})", id.index, id.version);
    }
    case Kind::NamedInteger: {
        const auto& named = std::get<NamedInteger>(m_value);
        return fmt::format("NamedInteger(\"{}\", {})", named.name.view(), named.value);
    }
    case Kind::Path: return fmt::format("Path(\"{}\")", std::get<ElementPath>(m_value)->string());
    case Kind::CodeLocation: {
        const auto& at = std::get<CodeLocation>(m_value);
        return fmt::format("CodeLocation({}:{}:{})", at.file, at.line, at.column);
    }
    // A child "row" of the name "list" prints as NamedChild(Name("list"), "row").
    case Kind::NamedChild: {
        const auto& child = std::get<NamedChild>(m_value);
        return fmt::format("NamedChild({}, \"{}\")", child.parent->to_string(), child.name.view());
    }
    }
    return {};
}

std::string UniqueElementId::to_string() const
{
    std::string out = "UniqueElementId([";
    for (std::size_t i = 0; i < m_path->size(); ++i) {
        if (i > 0)
            out += ", ";
        out += (*m_path)[i].to_string();
    }
    return out + "])";
}

std::ostream& operator<<(std::ostream& out, const ElementId& id)
{
    return out << id.to_string();
}

std::ostream& operator<<(std::ostream& out, const UniqueElementId& id)
{
    return out << id.to_string();
}

} // namespace rizu

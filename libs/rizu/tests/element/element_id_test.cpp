/*
 * Covers element ids as values (equality, hashing, debug text), as entries on the window's id
 * stack, and as keys for state kept between steps. The last part shows that state is looked up by
 * the whole path of ids, so an id only has to be unique below its parent.
 */
#include <gtest/gtest.h>

#include <absl/hash/hash.h>

#include "../window/window_fixture.hpp"

namespace {

using namespace rizu_test;

std::size_t hash_of(const ElementId& id)
{
    // Abseil may seed its hash differently in each process, so results are only compared with each
    // other and never with a stored number.
    return absl::Hash<ElementId>{}(id);
}

TEST(ElementIdTest, EqualIdsHashAlikeAndKindsNeverMix)
{
    struct Case {
        const char* what;
        ElementId a;
        ElementId b;
        bool equal;
    };
    ElementId parent("list");
    // Several pairs carry the same data in different kinds, such as the integer 1 and the name
    // "1", or a view and a focus id both made from 1 and 2; these must differ. Nested children are
    // built from separate parents to show comparison by value.
    const Case cases[] = {
        {"static and shared name", ElementId(SharedString::from_static("row")), ElementId(std::string("row")), true},
        {"doubled separator", ElementId::path("a//b/c"), ElementId::path("a/b/c"), true},
        {"other path", ElementId::path("a/b"), ElementId::path("a/c"), false},
        {"integer and name", ElementId(1), ElementId("1"), false},
        {"view and focus of the same halves", ElementId(EntityId{1, 2}), ElementId(FocusId{1, 2}), false},
        {"named integer", ElementId(SharedString("item"), 3), ElementId(SharedString("item"), 3), true},
        {"named integer number", ElementId(SharedString("item"), 3), ElementId(SharedString("item"), 4), false},
        {"nested named child", ElementId::named_child(ElementId::named_child(parent, "a"), "b"),
         ElementId::named_child(ElementId::named_child(ElementId("list"), "a"), "b"), true},
        {"named child of another parent", ElementId::named_child(ElementId::named_child(parent, "a"), "b"),
         ElementId::named_child(ElementId::named_child(ElementId("grid"), "a"), "b"), false},
        {"code location", ElementId(CodeLocation{"a.cpp", 3, 4}), ElementId(CodeLocation{"a.cpp", 3, 5}), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.what;
        // Unequal ids are allowed to collide, so hashes are checked for equal pairs only.
        if (c.equal) {
            EXPECT_EQ(hash_of(c.a), hash_of(c.b)) << c.what;
        }
    }
}

TEST(ElementIdTest, DebugFormsNameTheKind)
{
    EXPECT_EQ(ElementId("row").to_string(), "Name(\"row\")");
    EXPECT_EQ(ElementId(7).to_string(), "Integer(7)");
    EXPECT_EQ((UniqueElementId{"a", 1}).to_string(), "UniqueElementId([Name(\"a\"), Integer(1)])");
}

TEST(ElementIdTest, TheWindowStackKeepsThirtyThreeIdsInOrder)
{
    WindowFixture f([](Window&, App&) { return AnyElement::from(BoxElement(sized(1, 1))); });
    f.with_window([](Window& w, App&) {
        // The stack may already hold ids, so positions and sizes are counted from this base.
        std::size_t base = w.element_id_stack().size();
        for (std::uint64_t i = 0; i < 33; ++i)
            w.push_element_id(ElementId(i));
        UniqueElementId id = w.unique_element_id();
        auto path = id.path();
        ASSERT_EQ(path.size(), base + 33);
        for (std::uint64_t i = 0; i < 33; ++i)
            EXPECT_EQ(path[base + i], ElementId(i));
        // Pops exactly what was pushed, leaving the window's stack as it was found.
        for (int i = 0; i < 33; ++i)
            w.pop_element_id();
        EXPECT_EQ(w.element_id_stack().size(), base);
    });
}

TEST(ElementStateTest, TheSameIdUnderDifferentParentsKeepsSeparateStates)
{
    std::vector<std::pair<std::string, std::optional<int>>> seen;
    auto counter = [&](std::string parent) {
        HookElement hook(sized(1, 1), {});
        hook.with_id("counter", [&seen, parent](const std::optional<UniqueElementId>& id, Window& w) {
            // The callback receives the stored state, empty at first, and returns a result paired
            // with the new state. "a" adds 1 and "b" adds 10, so if they shared one state, "b"
            // would first see 1 instead of nothing.
            w.with_element_state<int>(*id, [&](std::optional<int> previous, Window&) {
                seen.emplace_back(parent, previous);
                return std::pair(0, previous.value_or(0) + (parent == "a" ? 1 : 10));
            });
        });
        return AnyElement::from(StackElement({AnyElement::from(std::move(hook))}, {}, ElementId(parent)));
    };
    WindowFixture f([&](Window&, App&) { return AnyElement::from(StackElement({counter("a"), counter("b")})); });
    // The hooks run in request_layout, then in prepaint, of the first frame.
    using Seen = std::pair<std::string, std::optional<int>>;
    // Later steps may add more records, and this check keeps the resize below from padding a short
    // list with default entries.
    ASSERT_GE(seen.size(), 4u);
    seen.resize(4);
    EXPECT_EQ(seen, (std::vector<Seen>{{"a", std::nullopt}, {"b", std::nullopt}, {"a", 1}, {"b", 10}}));
}

} // namespace

/*
 * Tests the two text formats behind key contexts. KeyContext parses names and values, and
 * KeyBindingContextPredicate parses a condition to be checked against a stack of contexts,
 * outermost first. Parsed trees are compared through debug_string and failures through their exact
 * messages. The last tests cover depth_of, which ranks a predicate by the deepest level where it
 * holds, and eval, which takes a slice along with the full stack.
 */
#include <gtest/gtest.h>

#include <rizu/key_context.hpp>

namespace {

using rizu::KeyBindingContextPredicate;
using rizu::KeyContext;

TEST(KeyContext, ParsesIdentifiersAndValuesKeepingTheFirstValue)
{
    auto context = KeyContext::parse("  Editor mode = full  mode=auto vim_mode -x ");
    // The four are Editor, mode, vim_mode and -x. Spaces around the equals sign are skipped, and
    // mode=auto neither adds an entry nor replaces full.
    ASSERT_EQ(context.entries().size(), 4u);
    EXPECT_TRUE(context.contains("Editor"));
    EXPECT_EQ(context.get("mode"), rizu::SharedString("full"));
    EXPECT_TRUE(context.contains("vim_mode"));
    EXPECT_TRUE(context.contains("-x"));
    // A bare name is contained but has no value.
    EXPECT_EQ(context.get("Editor"), std::nullopt);
    EXPECT_EQ(KeyContext::parse("Über").entries().size(), 1u);
}

TEST(KeyContext, StopsAtTextOutsideTheFormat)
{
    auto context = KeyContext::parse("A ( B");
    // Parsing stops at the parenthesis and reports no error: A is kept, B is not reached.
    EXPECT_EQ(context.entries().size(), 1u);
    EXPECT_TRUE(KeyContext::parse("(").empty());
}

TEST(KeyBindingContextPredicate, BuildsTreesWithPrecedence)
{
    struct Case {
        const char* text;
        const char* tree;
    };
    // Spaces decide whether > is an operator, so a>b is one identifier. From tightest to loosest
    // the order is !, &&, ||, and > takes all of Editor && !x as its right side. Chains of ||
    // group to the left.
    const Case cases[] = {
        {"a", "Identifier(a)"},
        {"a > b", "Descendant(Identifier(a), Identifier(b))"},
        {"a>b", "Identifier(a>b)"},
        {"!a && b", "And(Not(Identifier(a)), Identifier(b))"},
        {"a || b && c", "Or(Identifier(a), And(Identifier(b), Identifier(c)))"},
        {"a && b || c", "Or(And(Identifier(a), Identifier(b)), Identifier(c))"},
        {"a || b || c", "Or(Or(Identifier(a), Identifier(b)), Identifier(c))"},
        {"mode == full", "Equal(mode, full)"},
        {"mode != full", "NotEqual(mode, full)"},
        {" ( a || b ) && c ", "And(Or(Identifier(a), Identifier(b)), Identifier(c))"},
        {"Pane > Editor && !x", "Descendant(Identifier(Pane), And(Identifier(Editor), Not(Identifier(x))))"},
        {"a > ~", "Descendant(Identifier(a), Identifier(~))"},
    };
    for (const auto& c : cases) {
        auto parsed = KeyBindingContextPredicate::parse(c.text);
        ASSERT_TRUE(parsed.has_value()) << c.text << ": " << parsed.error().message();
        EXPECT_EQ(parsed->debug_string(), c.tree) << c.text;
    }
}

TEST(KeyBindingContextPredicate, ReportsExactErrors)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // In !a == b the ! binds first, so the left operand is no longer an identifier. In the last
    // case the complaint is about a, so the leading > was itself accepted.
    const Case cases[] = {
        {"", "unexpected end"},
        {"   ", "unexpected end"},
        {"(a", "expected a ')'"},
        {"a )", "unexpected character '')''"},
        {"!a == b", "operands of == must be identifiers"},
        {"(a || b) != c", "operands of != must be identifiers"},
        {"a &&", "unexpected end"},
        {"a && )", "unexpected character '')''"},
        {"a 'b'", "unexpected character ''\\'''"},
        {"a\n?", "unexpected character ''?''"},
        {"> a", "unexpected character ''a''"},
    };
    for (const auto& c : cases) {
        auto parsed = KeyBindingContextPredicate::parse(c.text);
        ASSERT_FALSE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed.error().message(), c.error) << c.text;
    }
}

std::vector<KeyContext> stack(std::initializer_list<const char*> texts)
{
    std::vector<KeyContext> out;
    for (auto text : texts)
        out.push_back(KeyContext::parse(text));
    return out;
}

// The predicate must parse, as the result is dereferenced unchecked.
std::optional<std::size_t> depth(const char* predicate, const std::vector<KeyContext>& contexts)
{
    return KeyBindingContextPredicate::parse(predicate)->depth_of(contexts);
}

TEST(KeyBindingContextPredicate, RanksByTheDeepestLevelWhereItHolds)
{
    auto contexts = stack({"Workspace", "ConversationInput", "TextInput mode=full"});
    EXPECT_EQ(depth("Workspace", contexts), 1u);
    EXPECT_EQ(depth("ConversationInput", contexts), 2u);
    EXPECT_EQ(depth("TextInput", contexts), 3u);
    EXPECT_EQ(depth("mode == full", contexts), 3u);
    // A context without mode also satisfies !=, so the predicate fails at level 3 but holds at 2.
    EXPECT_EQ(depth("mode != full", contexts), 2u);
    EXPECT_EQ(depth("mode != auto", contexts), 3u);
    EXPECT_EQ(depth("ConversationInput > TextInput", contexts), 3u);
    // An ancestor is enough for >; ConversationInput may sit between.
    EXPECT_EQ(depth("Workspace > TextInput", contexts), 3u);
    EXPECT_EQ(depth("TextInput > Workspace", contexts), std::nullopt);
    EXPECT_EQ(depth("Missing", contexts), std::nullopt);
    EXPECT_EQ(depth("Anything", {}), std::nullopt);
}

TEST(KeyBindingContextPredicate, NotLooksAtEveryPrefixOfTheFullStack)
{
    auto contexts = stack({"Workspace", "TextInput"});
    // TextInput is deepest at level 2, but Workspace is still on the path, so the negation fails
    // there too.
    EXPECT_EQ(depth("!Workspace", contexts), std::nullopt);
    EXPECT_EQ(depth("!Missing", contexts), 2u);
    auto not_workspace = *KeyBindingContextPredicate::parse("!Workspace");
    // Evaluated on a slice without Workspace, it still sees the full stack.
    EXPECT_FALSE(not_workspace.eval(std::span(contexts).subspan(1), contexts));
    EXPECT_FALSE(not_workspace.eval(std::span<const KeyContext>{}, contexts));
}

} // namespace

#pragma once

// A compiled tree-sitter query together with what the runtime leaves to its
// user: the text predicates (#eq?, #match?, #any-of? and their negated and
// any- forms, regular expressions through PCRE2, compiled once here) and the
// pattern properties of #set!. #is? and #is-not? are parsed and ignored, so a
// pattern guarded by "#is-not? local" always applies.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tree_sitter/api.h>

#include "xstd/error.hpp"

namespace syntax {

struct PatternProperty {
    std::string key;
    std::optional<std::string> value;
};

class Regex;

struct TextPredicate {
    enum class Kind : std::uint8_t { Eq, Match, AnyOf };
    Kind kind = Kind::Eq;
    bool positive = true;
    // The any- forms: one node of a quantified capture suffices.
    bool any = false;
    std::uint32_t capture = 0;
    std::optional<std::uint32_t> other_capture;
    std::string text;
    std::vector<std::string> values;
    std::shared_ptr<const Regex> regex;
};

struct TsQueryDeleter {
    void operator()(TSQuery* query) const { ts_query_delete(query); }
};
struct TsQueryCursorDeleter {
    void operator()(TSQueryCursor* cursor) const { ts_query_cursor_delete(cursor); }
};
struct TsParserDeleter {
    void operator()(TSParser* parser) const { ts_parser_delete(parser); }
};
struct TsTreeDeleter {
    void operator()(TSTree* tree) const { ts_tree_delete(tree); }
};
using TsQueryCursorPtr = std::unique_ptr<TSQueryCursor, TsQueryCursorDeleter>;
using TsParserPtr = std::unique_ptr<TSParser, TsParserDeleter>;
using TsTreePtr = std::unique_ptr<TSTree, TsTreeDeleter>;

class Query {
public:
    // The error names the kind, row, column and byte offset of the fault.
    static xstd::Result<Query> create(const TSLanguage* language, std::string_view source);

    const TSQuery* raw() const { return m_query.get(); }
    std::uint32_t capture_count() const;
    std::string_view capture_name(std::uint32_t index) const;
    std::optional<std::uint32_t> capture_index(std::string_view name) const;
    std::uint32_t pattern_count() const;
    std::span<const PatternProperty> properties(std::uint32_t pattern) const { return m_properties.at(pattern); }

    // Whether the match's text predicates hold over `text` (the whole text the
    // tree was parsed from).
    bool satisfies(const TSQueryMatch& match, std::string_view text) const;

private:
    std::unique_ptr<TSQuery, TsQueryDeleter> m_query;
    std::vector<std::vector<TextPredicate>> m_predicates;
    std::vector<std::vector<PatternProperty>> m_properties;
};

// A parser set to the grammar; the error carries the runtime's refusal.
xstd::Result<TsParserPtr> make_parser(const TSLanguage* language);

} // namespace syntax

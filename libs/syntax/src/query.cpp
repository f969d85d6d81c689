/*
 * Wraps tree-sitter queries and applies the text predicates that tree-sitter parses but leaves to
 * its caller. Query::create compiles the source, then sorts the predicate steps into filters and
 * properties stored by pattern index; a malformed predicate or regular expression fails the whole
 * query. Later, satisfies takes a match of that query, with the text it was found in, and tells
 * whether the filters of its pattern hold. Regular expressions go through PCRE2 and are compiled
 * during create, so matching only runs them. make_parser stands apart and supplies a parser set to
 * a grammar.
 */
#include "query.hpp"

// PCRE2 requires this before its header is included. The value 8 makes generic names such as
// pcre2_compile mean the functions that work on bytes, which is what UTF-8 text needs.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <fmt/format.h>

namespace syntax {

// One compiled regular expression, shared by the predicates that use it.
class Regex {
public:
    static xstd::Result<std::shared_ptr<const Regex>> compile(std::string_view pattern)
    {
        int error = 0;
        PCRE2_SIZE offset = 0;
        // The length is passed, so the pattern needs no terminating zero. PCRE2_MATCH_INVALID_UTF
        // lets a search run over text that is not valid UTF-8, where PCRE2 would otherwise report
        // an error instead of searching.
        pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                         PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
        if (!code) {
            PCRE2_UCHAR message[256];
            pcre2_get_error_message(error, message, sizeof message);
            return xstd::errf("invalid regular expression {:?} at {}: {}", pattern, offset,
                              reinterpret_cast<const char*>(message));
        }
        // The result may be ignored: if JIT compilation is not available, pcre2_match falls back
        // to the interpreter and gives the same matches, only slower.
        pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
        // make_shared needs a public default constructor, which is why a Regex without code can
        // exist at all. It must get its code before is_match is called.
        auto regex = std::make_shared<Regex>();
        regex->m_code = code;
        return regex;
    }

    Regex() = default;
    // The object owns its compiled code, so a copy would free the same code twice.
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;
    ~Regex() { pcre2_code_free(m_code); }

    // Unanchored: the pattern writes ^ and $ where it needs them.
    bool is_match(std::string_view text) const
    {
        // Match data is created for each call rather than kept in the object, so a shared Regex
        // has no state that changes and can serve several threads at once.
        pcre2_match_data* data = pcre2_match_data_create_from_pattern(m_code, nullptr);
        int rc = pcre2_match(m_code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, data, nullptr);
        pcre2_match_data_free(data);
        // Negative codes cover both "no match" and errors such as a match limit being reached, so
        // an error counts as no match.
        return rc >= 0;
    }

private:
    pcre2_code* m_code = nullptr;
};

namespace query_cpp {

std::string_view error_kind(TSQueryError error)
{
    switch (error) {
    case TSQueryErrorSyntax: return "Syntax";
    case TSQueryErrorNodeType: return "NodeType";
    case TSQueryErrorField: return "Field";
    case TSQueryErrorCapture: return "Capture";
    case TSQueryErrorStructure: return "Structure";
    case TSQueryErrorLanguage: return "Language";
    default: return "None";
    }
}

// Turns tree-sitter's byte offset into a zero-based row and a column counted in bytes. For the
// source "(a)\n(bad)" with offset 5, the newline at 3 makes row 1 and line_start 4, so the column
// is 1. A NodeType error then gives the message "bad"; a Syntax error gives the whole line with a
// caret under that column.
xstd::Error query_error(std::string_view source, std::uint32_t offset, TSQueryError kind)
{
    std::uint32_t row = 0;
    std::size_t line_start = 0;
    for (std::uint32_t i = 0; i < offset && i < source.size(); ++i) {
        if (source[i] == '\n') {
            ++row;
            line_start = i + 1;
        }
    }
    std::size_t line_end = source.find('\n', line_start);
    std::string_view line = source.substr(line_start, line_end == std::string_view::npos ? std::string_view::npos
                                                                                        : line_end - line_start);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    std::uint32_t column = offset - static_cast<std::uint32_t>(line_start);
    std::string message;
    if (kind == TSQueryErrorNodeType || kind == TSQueryErrorField || kind == TSQueryErrorCapture) {
        std::size_t end = column;
        while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_' ||
                                     line[end] == '.' || line[end] == '-'))
            ++end;
        // The column can lie past the end of the line, for instance after a trailing '\r' was
        // removed. substr would throw there, so the start is limited to the line's length and the
        // message comes out empty.
        message = std::string(line.substr(std::min<std::size_t>(column, line.size()),
                                          end - std::min<std::size_t>(column, line.size())));
    } else {
        message = fmt::format("{}\n{}^", line, std::string(column, ' '));
    }
    return xstd::Error(fmt::format("QueryError {{ row: {}, column: {}, offset: {}, message: {:?}, kind: {} }}", row,
                                   column, offset, message, error_kind(kind)));
}

struct Step {
    TSQueryPredicateStepType type;
    std::uint32_t id;
};

} // namespace query_cpp

xstd::Result<Query> Query::create(const TSLanguage* language, std::string_view source)
{
    using query_cpp::Step;
    std::uint32_t error_offset = 0;
    TSQueryError error_type = TSQueryErrorNone;
    TSQuery* raw = ts_query_new(language, source.data(), static_cast<std::uint32_t>(source.size()), &error_offset,
                                &error_type);
    if (!raw)
        return std::unexpected(query_cpp::query_error(source, error_offset, error_type));
    Query query;
    // Ownership passes to the query at once, so the early error returns below also free the
    // compiled tree-sitter query.
    query.m_query.reset(raw);
    std::uint32_t patterns = ts_query_pattern_count(raw);
    // One slot for each pattern, even those without predicates, so that a match's pattern_index
    // can be used directly as the index.
    query.m_predicates.resize(patterns);
    query.m_properties.resize(patterns);
    for (std::uint32_t p = 0; p < patterns; ++p) {
        std::uint32_t step_count = 0;
        const TSQueryPredicateStep* steps = ts_query_predicates_for_pattern(raw, p, &step_count);
        std::uint32_t i = 0;
        // The steps of a pattern's predicates lie in one flat array, and a Done step ends each
        // predicate. (#eq? @a "x") arrives as string, capture, string, Done and leaves three
        // entries in args, the name being args[0].
        while (i < step_count) {
            std::vector<Step> args;
            while (i < step_count && steps[i].type != TSQueryPredicateStepTypeDone) {
                args.push_back({steps[i].type, steps[i].value_id});
                ++i;
            }
            // Steps over the Done marker; without this the loop would stay on it.
            ++i;
            if (args.empty() || args[0].type != TSQueryPredicateStepTypeString)
                return xstd::errf("QueryError {{ pattern: {}, message: \"predicate name must be a string\", kind: Predicate }}", p);
            auto text_of = [&](const Step& s) {
                std::uint32_t len = 0;
                const char* str = ts_query_string_value_for_id(raw, s.id, &len);
                return std::string(str, len);
            };
            std::string name = text_of(args[0]);
            auto malformed = [&](std::string_view why) {
                return xstd::errf("QueryError {{ pattern: {}, message: \"{}: {}\", kind: Predicate }}", p, name, why);
            };
            TextPredicate predicate;
            std::string_view base = name;
            // The prefixes are taken off in this order, so "any-not-eq?" gives any = true,
            // positive = false and the base "eq?". The names "any-of?" and "not-any-of?" are also
            // cut up here, so their branch below tests the full name and sets both flags again.
            if (base.starts_with("any-")) {
                predicate.any = true;
                base.remove_prefix(4);
            }
            if (base.starts_with("not-")) {
                predicate.positive = false;
                base.remove_prefix(4);
            }
            // A property is stored for the pattern and filters nothing; satisfies does not look at
            // it.
            if (name == "set!") {
                if (args.size() < 2 || args.size() > 3)
                    return malformed("expected a key and an optional value");
                PatternProperty property;
                for (std::size_t a = 1; a < args.size(); ++a) {
                    if (args[a].type != TSQueryPredicateStepTypeString)
                        return malformed("expected strings");
                }
                property.key = text_of(args[1]);
                if (args.size() == 3)
                    property.value = text_of(args[2]);
                query.m_properties[p].push_back(std::move(property));
                continue;
            }
            if (base == "eq?" || base == "match?") {
                if (args.size() != 3 || args[1].type != TSQueryPredicateStepTypeCapture)
                    return malformed("expected a capture and a second argument");
                // For a capture step the id is the capture's index in the query, the same number
                // that a match's captures carry, so satisfies can compare the two directly.
                predicate.capture = args[1].id;
                if (base == "eq?") {
                    predicate.kind = TextPredicate::Kind::Eq;
                    if (args[2].type == TSQueryPredicateStepTypeCapture)
                        predicate.other_capture = args[2].id;
                    else
                        predicate.text = text_of(args[2]);
                } else {
                    if (args[2].type != TSQueryPredicateStepTypeString)
                        return malformed("expected a regular expression");
                    predicate.kind = TextPredicate::Kind::Match;
                    // Compiled while the query is built, so a bad pattern is reported by create
                    // and never during highlighting.
                    auto regex = Regex::compile(text_of(args[2]));
                    if (!regex)
                        return std::unexpected(std::move(regex.error()));
                    predicate.regex = std::move(*regex);
                }
                query.m_predicates[p].push_back(std::move(predicate));
                continue;
            }
            if (name == "any-of?" || name == "not-any-of?") {
                if (args.size() < 2 || args[1].type != TSQueryPredicateStepTypeCapture)
                    return malformed("expected a capture");
                predicate.kind = TextPredicate::Kind::AnyOf;
                predicate.any = false;
                predicate.positive = name == "any-of?";
                predicate.capture = args[1].id;
                for (std::size_t a = 2; a < args.size(); ++a) {
                    if (args[a].type != TSQueryPredicateStepTypeString)
                        return malformed("expected strings");
                    predicate.values.push_back(text_of(args[a]));
                }
                query.m_predicates[p].push_back(std::move(predicate));
                continue;
            }
            // #is?, #is-not? and predicates this highlighter does not know
            // filter nothing.
        }
    }
    return query;
}

std::uint32_t Query::capture_count() const
{
    return ts_query_capture_count(m_query.get());
}

std::string_view Query::capture_name(std::uint32_t index) const
{
    std::uint32_t len = 0;
    const char* name = ts_query_capture_name_for_id(m_query.get(), index, &len);
    return {name, len};
}

std::optional<std::uint32_t> Query::capture_index(std::string_view name) const
{
    // Capture ids run from 0 without gaps, so counting up to capture_count reaches each name. The
    // search is linear, so look a name up once rather than for each match.
    for (std::uint32_t i = 0; i < capture_count(); ++i) {
        if (capture_name(i) == name)
            return i;
    }
    return std::nullopt;
}

std::uint32_t Query::pattern_count() const
{
    return ts_query_pattern_count(m_query.get());
}

// The match must come from this query and the text must be the one that was parsed, since nodes
// carry only byte offsets. The predicates of a pattern are joined by "and": the first that fails
// rejects the match, and a pattern without predicates accepts every match.
bool Query::satisfies(const TSQueryMatch& match, std::string_view text) const
{
    auto node_text = [&](TSNode node) {
        // Both ends are limited to the text's size so that substr cannot throw: with 10 bytes of
        // text, a node covering 8 to 12 gives bytes 8 and 9.
        std::uint32_t start = std::min<std::uint32_t>(ts_node_start_byte(node), static_cast<std::uint32_t>(text.size()));
        std::uint32_t end = std::min<std::uint32_t>(ts_node_end_byte(node), static_cast<std::uint32_t>(text.size()));
        return text.substr(start, end > start ? end - start : 0);
    };
    auto first_node = [&](std::uint32_t capture) -> std::optional<TSNode> {
        for (std::uint16_t i = 0; i < match.capture_count; ++i) {
            if (match.captures[i].index == capture)
                return match.captures[i].node;
        }
        return std::nullopt;
    };
    for (const auto& predicate : m_predicates.at(match.pattern_index)) {
        auto holds = [&](std::string_view node_text_value) {
            switch (predicate.kind) {
            case TextPredicate::Kind::Eq:
                // Compares with the first node of the other capture. If that capture has no node
                // in this match the comparison is false, so #eq? fails while #not-eq? passes.
                if (predicate.other_capture) {
                    auto other = first_node(*predicate.other_capture);
                    return other && node_text(*other) == node_text_value;
                }
                return node_text_value == predicate.text;
            case TextPredicate::Kind::Match: return predicate.regex->is_match(node_text_value);
            case TextPredicate::Kind::AnyOf:
                for (const auto& value : predicate.values) {
                    if (value == node_text_value)
                        return true;
                }
                return false;
            }
            return false;
        };
        // Every node of the capture must agree, or for the any- forms one of
        // them; a capture without nodes satisfies the former only.
        bool result = !predicate.any;
        for (std::uint16_t i = 0; i < match.capture_count; ++i) {
            if (match.captures[i].index != predicate.capture)
                continue;
            // Comparing with positive covers the negated forms too. For nodes "a" and "b",
            // #not-eq? against "a" fails at the first node, while #any-not-eq? goes on and
            // succeeds at the second.
            bool ok = holds(node_text(match.captures[i].node)) == predicate.positive;
            if (predicate.any && ok) {
                result = true;
                break;
            }
            if (!predicate.any && !ok) {
                result = false;
                break;
            }
        }
        if (!result)
            return false;
    }
    return true;
}

xstd::Result<TsParserPtr> make_parser(const TSLanguage* language)
{
    TsParserPtr parser(ts_parser_new());
    // A language without a grammar is answered here, before the pointer reaches tree-sitter. The
    // parser is already owned, so both error returns free it.
    if (!language)
        return xstd::err("LanguageError { version: 0 }");
    // Tree-sitter refuses a grammar whose ABI version lies outside the range the linked library
    // supports, so the error names that version.
    if (!ts_parser_set_language(parser.get(), language))
        return xstd::errf("LanguageError {{ version: {} }}", ts_language_abi_version(language));
    return parser;
}

} // namespace syntax

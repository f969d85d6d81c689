#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless/rich_text/markdown_to_rich_text.hpp"

namespace headless::rich_text {
namespace {

std::string incremental_forms(const RichTextMarkups& records)
{
    std::string out;
    for (const RichTextMarkup& markup : records)
        out += debug_form(markup) + "\n";
    return out;
}

// Replies of the kinds models write, each with blocks that later lines can
// still change (setext underlines, list items after blank lines, table
// delimiter rows, unclosed fences, HTML blocks with blank lines inside,
// empty block quotes, NUL bytes, carriage returns, front matter).
using namespace std::string_literals;
const std::string replies[] = {
    "# Title\n\nSome *text* with a https://example.com link.\n\nSecond paragraph\n===\n\nThird.\n",
    "Intro:\n\n```cpp\nint main() {\n\n    return 0;\n}\n```\n\nAfter the code.\n\n```\nunclosed\n\nstill code\n",
    "1. one\n2. two\n\n3. three\n\n   continued item\n\n- other list\n- item\n\n10. ten\n\nplain\n",
    "| a | b |\n|---|:-:|\n| 1 | 2 |\n| 3 | 4 |\n\nText after\n\n| x |\n| - |\n| y |\n",
    "> quote line\nlazy line\n\n> second quote\n>\n> - item\n\nnot quoted\n\n---\n\n***\n",
    "<div>\n\n*inside*\n\n</div>\n\n<!-- a comment\n\nspanning blank lines -->\n\n<pre>\n\ncode\n</pre>\n\nend\n",
    "Para one\n\n    indented code\n\n    more code\n\nPara two with `code` and **bold\nacross** lines\n\n- a\n\n  b\n\nc\n",
    "See [the docs][ref] here.\n\nMore text\n\n[ref]: https://example.com/docs\n\nEnd\n",
    "Tabs\n\n\t- tabbed\n\n- \ttab after marker\n\n# Heading #\n\nText  \nhard break\n\n***bold italic*** ~~gone~~\n",
    "Ünïcödé テキスト\n\n- 項目\n\n## 見出し\n\n本文 https://例え.jp/パス\n",
    "\n>\n\0\0"s,
    "#\n\n-\n",
    "\n\0\0\r\r\r\0\n:\r"s,
    "\"\n```\n\r \rkc",
    "e \n: \n\ni>\n: ",
    "#\n\n>#\n\n>",
    "|\n|---|---|\n:\n\n |\n::",
    "{\n```\n\n  \0\n\0\0"s,
    " t\n\n```c\xc4\0\n\0\0\0\0\0\0\0\0\0"s,
    "\r\r\r\r{\r\n```\"\xc3}",
    "Intro\n\n```\n\n \n\ncode\n\n> ~~~\n>\n> quoted code\n",
    "Para\r\n\r\n- item\r\n\r\n  more\r\n\r\nText\rline\r\rEnd\r\n",
    "Intro\n\n---\ntext\n---\n\n+++\nmore\n+++\n",
    "---\ntitle: x\n\nPara\n---\n\nBody\n\nEnd\n",
    "# Title\n\n>\n\n- +item <d Title\n\n>\n\n- +item <div>block</div>\n  0. nestel [link](https://example.llllcp",
    " 1.  # /di\n :\0\0 `\n\n{ode`\n\x01\0\0\0\0 ["s,
    "Use `a[i]: x` and `[k]: v` here.\n\nMore [k] text\n\nEnd\n",
    "```python\n[k]: 1\nd = {a[1]: 2}\n```\n\nSee [k] now\n\nEnd\n",
    "See [docs] and [Ref][docs].\n\nMore text\n\n[docs]: https://example.com/d \"Title\"\n\nAfter [DOCS] and [docs][]\n",
    "[docs]: https://example.com/d\n\nSee [docs] here.\n\nAgain [ Docs ] and [x][docs]\n\nEnd\n",
    "Intro\n\n[unused]: https://example.com/u\n\nText with a[i]: x and [other] words\n\nEnd\n",
    "Use [Foo  Bar] and [q].\n\n> [q]: /quoted\n\n- [l]: /listed\n\n[foo\nbar]: /multi\n\n[q] [l] [foo bar]\n",
    "[\xc3\x9f]: /eszett\n\nSee [SS] and [\xe1\xba\x9e]\n\nEnd\n",
    // Labels that match only once folded beyond ASCII (the Kelvin sign and
    // k), on both sides of a restart.
    "See [\xe2\x84\xaa] first.\n\nMore text\n\n[k]: /u\n\nAgain [\xe2\x84\xaa] and [k]\n",
    "[\xe2\x84\xaa]: /kelvin\n\nSee [k] and [K] here\n\nMore [k] words\n",
    // A definition whose title is still open, used before it.
    "See [x].\n\n[x]: /u \"some title\"\n\nMore [x] text\n",
    // Definitions used after a restart, read again from what the parser
    // made of them: escapes, references and blanks in destinations and
    // titles, a title on lines of its own, definitions in a quote and a
    // list, a label across lines, pictures that take a title.
    "[a]: /url\\*x \"t\\\"q &amp; \\\\b\"\n[b]: <my url> 'single'\n[c]:\n  /next-line\n  (paren\n  title)\n\n"
    "> [q]: /quoted\n\n- [l]: /listed\n\n[foo\nbar]: /multi\n\nText [a] [b] [c] [q] [l] ![img][a] ![pic][b]\n\n"
    "More [A] [B] [Foo Bar] and [FOO\nBAR] [c][] [text][q]\n",
    "\377# T/div>\n  0.wnested [link](https:/exm#/#a#*****vvvvvvvvvvv**************\326\325\325\314*******\"******************.************#\243##########oe)\214\212\214\214\214\214\214\214\214\214\214\214\215\214\214\214\214-----,---------------\000\000\000\000-----ttps\"://ex)  \000\000\000\000\000\000\000\000[l\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377l\":\"e\n\n #####/div>\n  {\"erorr\\\\ddttnk](https:/exm#/#a#############om\001\000\000\000\000\000\000\000<br> tex"s,
    "#,\377\377 Tip\nintx ;\n``\243`\n\n| | b a| \n|---|---|\n:| <span>s/<0ww\215wwwwwwwwwwwwww[link](\001\000p\ni xt\n;n```cpp\nintx ;\n```\n``\n\n\3745a | b |\n|---|---|dro\\rwde0o\\rude01\":{\"mess01\"}\"\n| <span>1</s[link](\001\000p\ni xt\n;n```cpp\nintx ;\n```\n\3734 "s,
    // Long paragraphs, reparsed from a line inside them: constructs that
    // span a line break, openers closed lines later, and lines that turn
    // the whole paragraph into something else.
    "Line one with *emphasis\nacross* lines and **strong\nbold** and ~~strike\nout~~ text\nand `code\nspan` here\n"
    "and [a link\nacross](https://example.com/x \"title\nmore\") and\n<span\nclass=\"x\">html</span> and &amp;\n"
    "&#x41; entity and <https://example.com/auto> autolink\nand $math\nhere$ and $5 or $6\nstray * star, "
    "_under_ and snake_case\nand [bracket] and \\[escaped\\] and a < b\nend of it\n",
    "Start *open\nline two\nline three\nclosed* now\nline five `tick\nline six\nline seven` done\nline [eight\n"
    "line nine](https://example.com/9) ten\nline eleven [x]\n(y) twelve [z]\n[w] thirteen **a\nb** __c\nd__\nend\n",
    "Line one\nline two\nline three\nline four\n===\n\nLine one\nline two\nline three\n---\n\nAfter\n",
    "Term one\nline two\nline three\n: definition\nline five\n\nTerm\nline\n:no\nline\n",
    "Text with [^1] ref\nline two\nline three\n[^1]: the note\nline five\n[^2]: other\n",
    "Line one  \nline two\\\nline three\nline four  \nline five\nline six\n",
    "[ref]: https://example.com\n\nPara line [ref]\nline two\nline three [ref] again\nline four [REF][]\nend\n",
    "Para line\nline two\n2. not a list\n    indented continuation\n[x]: /not-a-definition\n<div>\nmore\n- list\n",
    "Head | col\nline two | x\n|---|---|\nline four\n\nOne | two\n|---|---|\nthree\n",
    "Para <!-- comment\nline two\nline three -->\nline four <a\nhref=\"x\">link</a>\nline five <b title='x>\ny'>\nend\n",
    "Para with a_b and a\n_b and *c\n* d and ~e\n~ f and \\*g\nh* i\nj\n",
    // Paragraphs of one long line, reparsed from a word or an inline
    // construct inside it: links, smart punctuation, entities and code spans
    // next to the cut, a first line with pipes that a delimiter row makes a
    // table head, numbers that would open a list, a setext underline.
    "One line with words **bold** and more words `code` then https://example.com/x and mail a@b.co, don't "
    "\"quote\" -- dash... and [link](https://example.com/l) ~~gone~~ *em* ![img](i.png) &copy; end of it",
    "a | **b** | c\n|---|---|---|\n\nd **e** | f\n|---|---|\n\ng h | i\n| - | - |\n\nj k\n|---|\n",
    "a | b **c**\n|---|---|\n\nd | e fg\n|---|---|\n\nh |i `j`\n| - | - |\nk | l\n",
    "words https://example.com/path more words https://x.y/z and a@b.co text\n\nword 1. item and 2) x ```c``` y\n",
    "abc def ghi\n===\n\nabc *def* ghi\n---\n\n[a]: /u\n\nsee [a]: c and more [a] words\n",
    // Constructs at a restart that later text undoes: a code span opened
    // inside them and closed after them.
    "see *a `b* c and more words` d and *e `f* g\n\nnext line with [l](https://x`y) more words` z and [m](n`o) p\n\n"
    "a ![i](u`v) more words` z\n\na [l](<u`v>) more words` z\n\na [l](u \"t`\") more words` z [n](m$) o$ p\n\n"
    "a <span title=\"`\"> more words` z <http://x`y> more words` z\n",
    "{\042id\042:<div>bl and \000\000\000\000iv>bl\235\012\377\377nested [\000\000\000\000\000\000\000\000link](https://example`.com) &amp;ode\000\000{\042 <br>  <span>=======%%====\303\302\302\302\302\302\302vvvvvvv<di\377\377\377\377\377\377\377\377v>bl and `c3\042mode\000\000{\042\000\000\000\000{\0423}}"s,
    // A code span across lines that leaves source no record covers.
    "{\042]\001\000\000\000\225\012i` \012n\012`br\204 t\020e&x\012dc\012``t`\134ude00\042}}"s,
    "a `b\nc` d\ne $f\ng$ h\ni j\n",
    // Tables under a paragraph's lines, delimiter cells of one hyphen, a
    // pipe after a word a parse may restart from.
    "Results:\n| a | b |\n|-|-|\n| 1 | 2 |\n\nLine one of a long paragraph\nline two | with a pipe\n|---|---|\n"
    "row | x\n\nwords and more words then a | pipe\n| - | - |\n\nEnd\n",
    // Footnotes defined before and after their references, tasks, a script
    // across lines of an HTML block, formulas.
    "See [^1] and [^2].\n\nMore text\n\n[^1]: first\n\nThen [^1] again and [^3]\n\n[^3]: third\n\nLast [^1]\n",
    "- [x] done\n- [ ] todo\n\n<div>\n<script>\nx = 1;\n</script>\n*shown*\n</div>\n\nArea $x^2$ and $$y$$ here\n",
    // Open fenced code blocks that grow line by line.
    "Intro\n\n```python\ndef f():\n    return 1\n\n\n  \nx = 2\n``not close\n```py\n```` \nmore\n```\n\nAfter\n",
    "  ```\n  code\n    more\n\0\n   \n\ncode\0x\n \0\n  ```\n"s,
    "~~~\ncode ~~~\n```\n~~\n ~~~~ \t\nafter\n\n````\n```\n`````\n",
    "```\n`inline` code\n``` not closing\n```x\n\t```\nafter\n\n```\n\n\n\n",
    "```c\r\nint x;\r\n```\r\n\n```\ncode\rmore\n```\n",
    // Definitions at the end, after every use: in lists, quotes, tables and
    // a front paragraph, one with its destination on the next line, one
    // given twice, one whose title stays open, a label used before any
    // definition, lines after the run that a parse of it alone would read
    // otherwise (an underline, an indented line, a table).
    "See [a] and [b][] first.\n\n- item [c]\n- [text][a]\n\n> quote [B]\n\n| t | [a] |\n|---|---|\n| [c] | x |\n\n"
    "Never [d] defined.\n\n[a]: https://example.com/a \"Title a\"\n[b]:\n  /b\n[c]: /c 'single'\n[a]: /second\n"
    "[e]: /e \"open title\n",
    "Text [a] and [b].\n\n[a]: /a\n[b]: /b\n===\n[b]\n\nMore [a]\n\n[a]: /x\n[c]: /c\n    indented [c]\n",
    "Cite [x] and [y].\n\n[x]: /x\n[y]: /y\n| a | b |\n|---|---|\n| [x] | [y] |\n\n[z]: /z\nplain tail [z]\n",
    "Claim[^1] and [1].\n\nAgain [1] here\n\n[1]: https://example.com/1\n[^1]: note [1]\n[2]: /2\n",
    "# Title [h]\n\n```\ncode [h]\n```\n\nText [h]\n[h]: /h\n\n[h]: /second\n[g]: /g\n",
    // Footnotes cited first and defined at the end with no blank line
    // between them, each growing over lines while it streams; one given
    // twice, one never defined, lines that may read as a table or a term.
    "Claim one[^a] and two[^b].\nClaim three[^c] cites [^a] again and [^zz].\n\n[^a]: Source *a* with more "
    "words\n[^b]: Source b\ncontinued `line`\n[^c]: Third | not a table\n: not a definition\n[^a]: given twice\n"
    "[^d]: unused\n",
    // Runs of footnote definitions, which a parse may start inside, and
    // later lines that reach back over the definitions before them: a
    // delimiter row under a definition's line, underlines, constructs that
    // a later definition's line closes, definitions under a paragraph's
    // lines, after each section, and in lines ending in CRLF.
    "Claims[^a] and[^b].\n\n[^a]: first *note*\n[^b]: second | note\n|---|---|\n[^c]: after\n",
    "[^a]: one\n[^b]: two\n===\n\n[^c]: three\n[^d]: four\n-\n\n[^e]: five\n[^f]: six\n  ---\n",
    "[^a]: *open\n[^b]: closed* here\n[^c]: `code\n[^d]: span` and [link\n[^e]: text](/u) <span\n"
    "[^f]: title=\"x\">y</span> $a\n[^g]: b$ end\n[^h]: last\n",
    "Lead[^a] *em\n[^a]: x* y\n[^b]: z\n\nMore[^c] \\*not em\n[^c]: plain _a\n[^d]: b_ c\n[^e]: [x]\n\n[x]: /u\n",
    "## One\n\nCites[^1] and[^2].\n\n[^1]: first\n[^2]: second\n\n## Two\n\nCites[^3].\n\n[^3]: third\n"
    "[^4]: fourth\n    indented\nlazy line\n[^5]: fifth\n- item\n[^6]: sixth\n",
    "[^a]: one\r\n[^b]: two\r\n[^c]: three\r\n[^d]: four |\r\n| - |\r\n[^e]: five\r\n",
    "Noted[^a] and[^b].\n\n[^a]: Src.\n[^b]: Other.\n| a | b |\n|---|---|\n| 1 | 2 |\n",
    // Footnotes a definition at the end turns into references where they
    // were text, and forms it leaves as they are or changes otherwise: code,
    // an escape, a destination or a label after the bracket, a label in
    // other case, a quote in a label, a picture's description, a link's
    // text, emphasis, table cells.
    "Cites [^a], `[^a]`, \\[^a], [^a](/u), [^a][x], [^A], [^it's] and [^b].\n"
    "A picture ![of [^a]](p.png), a link [to [^b]](/l) and **[^b]**.\n\n"
    "| x | [^b] |\n|---|---|\n| [^a] | y |\n\nLast[^a].\n\n[^a]: First.\n[^it's]: Quoted.\n[^b]: Second.\n"
    "[^A]: Upper.\n",
    // Labels cited in every link form and beside other constructs before
    // they are defined at the end: a definition whose title stays open over
    // a blank line, one given, one given twice, others in a quote and a
    // list.
    "Cite [a], [a][] and [the text][a] ([a]); again [a].\nIn *emphasis [a] here* and `code [a]`, [x [a] y][z], "
    "[see [a]](/u), *[a]*, [a](/d), [a][b] and [b][a].\n\n- item [a] and [A]\n\n> quoted [a] text\n\n"
    "| h | [a] |\n|---|---|\n| [a] | [a] x |\n\n[a]: /first \"Title\n\n[a]: /a \"Title\"\n[a]: /second\n\n"
    "Between.\n\n> [b]: /b\n\n- [z]: /z\n",
    // Labels cited at a paragraph's start, before a hard break, in a
    // heading, inside quotes, beside an address, an entity and inline HTML,
    // in lines ending in CRLF; two defined on adjacent lines.
    "[a] starts it  \nthen [b]\\\n# Head [a]\n\nSay \"[a]\" or '[b]', https://example.com/[a] and &amp;[a];\r\n"
    "<span>[b]</span> and [a]--[b]...\r\n\n[a]: /a\n[b]: /b\n",
    // A quote right under a run of definitions, one label given twice,
    // with and without uses before them.
    "Text.\n\n[a]: /a\n[a]: /second\n> [b]: /b\n",
    "Text [a] [b].\n\n[a]: /a\n[a]: /second\n> [b]: /b\n\nAfter [b].\n",
    "Text.\n\n[a]: /a\n[^n]:\n[c]: /c\n>\n\nCite[^n] [a].\n\n[b]: /b\n> [d]: /d\n- [e]: /e\n",
};

// Every prefix of every reply, fed one after the other as a stream does,
// gives the records of a whole parse of that prefix; so does any prefix
// followed by the whole reply.
TEST(IncrementalMarkdown, EveryPrefixGivesTheRecordsOfAWholeParse)
{
    for (const std::string& text : replies) {
        for (std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{17}}) {
            IncrementalMarkdown parser;
            for (std::size_t n = 0; n <= text.size(); n = n == text.size() ? n + 1 : std::min(text.size(), n + step)) {
                const std::string_view prefix = std::string_view(text).substr(0, n);
                ASSERT_EQ(incremental_forms(parser.update(prefix)), incremental_forms(markdown_to_rich_text(prefix)))
                    << "reply " << testing::PrintToString(text) << ", step " << step << ", prefix length " << n;
            }
        }
        for (std::size_t split = 0; split <= text.size(); ++split) {
            IncrementalMarkdown parser;
            parser.update(std::string_view(text).substr(0, split));
            ASSERT_EQ(incremental_forms(parser.update(text)), incremental_forms(markdown_to_rich_text(text)))
                << "reply " << testing::PrintToString(text) << ", first part length " << split;
        }
    }
}

// A reply grown in place, a copy that branched off it, a shorter copy of
// the same block and an unrelated text each give the records of a whole
// parse.
TEST(IncrementalMarkdown, SharedTextsGrownInPlaceOrBranchedOff)
{
    for (const std::string& text : replies) {
        IncrementalMarkdown parser;
        rizu::SharedString grown;
        std::vector<rizu::SharedString> held;
        for (std::size_t n = 0; n < text.size(); n += 5) {
            grown.append(std::string_view(text).substr(n, 5));
            held.push_back(grown);
            ASSERT_EQ(incremental_forms(parser.update_shared(grown)), incremental_forms(markdown_to_rich_text(grown)))
                << "reply " << testing::PrintToString(text) << ", prefix length " << grown.size();
        }
        for (const rizu::SharedString& earlier : {held.front(), held[held.size() / 2]}) {
            ASSERT_EQ(incremental_forms(parser.update_shared(earlier)),
                      incremental_forms(markdown_to_rich_text(earlier)));
            rizu::SharedString branch = earlier;
            branch.append("\n\n- other *tail*\n");
            ASSERT_EQ(incremental_forms(parser.update_shared(branch)), incremental_forms(markdown_to_rich_text(branch)));
            ASSERT_EQ(incremental_forms(parser.update_shared(grown)), incremental_forms(markdown_to_rich_text(grown)));
        }
        const rizu::SharedString other("Other\n\ntext");
        EXPECT_EQ(incremental_forms(parser.update_shared(other)), incremental_forms(markdown_to_rich_text(other)));
    }
}

TEST(IncrementalMarkdown, ReparsesOnlyTheOpenTailAndKeepsClosedBlocks)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "Paragraph " + std::to_string(i) + " with *some* text.\n\n";
    // The open paragraph's first line is complete: no appended text can
    // make it continue the code block.
    text += "```python\nprint(1)\n```\n\nThe last paragraph\nis still";
    IncrementalMarkdown parser;
    parser.update(text);
    EXPECT_EQ(parser.reparsed_from(), 0u);
    const CodeBlockTag* code = nullptr;
    for (const auto& record : parser.records())
        if (const auto* tag = std::get_if<RichTextTag>(&record))
            if (const auto* c = kind_if<CodeBlockTag>(tag))
                code = c;
    ASSERT_NE(code, nullptr);
    const auto layout = code->span_layout;

    text += " being written.";
    parser.update(text);
    EXPECT_GE(parser.reparsed_from(), text.rfind("The last paragraph"));
    EXPECT_EQ(incremental_forms(parser.records()), incremental_forms(markdown_to_rich_text(text)));
    bool same_cell = false;
    for (const auto& record : parser.records())
        if (const auto* tag = std::get_if<RichTextTag>(&record))
            if (const auto* c = kind_if<CodeBlockTag>(tag))
                same_cell = c->span_layout.shared_state() == layout.shared_state();
    EXPECT_TRUE(same_cell) << "a closed code block keeps its span layout";
}

// A long paragraph and a long code block still being written are parsed
// again from a line near their end, not from their start.
TEST(IncrementalMarkdown, ALongOpenParagraphOrCodeBlockIsParsedFromNearItsEnd)
{
    struct Case {
        std::string head;
        std::string line;
    };
    const Case cases[] = {
        {"Intro\n\n", "A line of prose with *emphasis*, `code`, a [link](https://example.com) and snake_case.\n"},
        {"Intro\n\n```cpp\n", "    int value = compute(x) * 2; // `quoted` [1]\n"},
        {"", "```python\n"},
    };
    for (const Case& c : cases) {
        std::string text = c.head;
        if (c.line.starts_with("```"))
            text += c.line;
        for (int i = 0; i < 300; ++i)
            text += c.line.starts_with("```") ? "print(" + std::to_string(i) + ")\n" : c.line;
        IncrementalMarkdown parser;
        parser.update(text);
        for (const std::string_view more : {"more ", "words\n", "and ", "the end"}) {
            text += more;
            parser.update(text);
            EXPECT_GT(parser.reparsed_from(), text.size() - 3 * c.line.size()) << testing::PrintToString(more);
            ASSERT_EQ(incremental_forms(parser.records()), incremental_forms(markdown_to_rich_text(text)));
        }
    }
}

// A reference definition parses a closed block again only while it follows
// the restart point and the block uses its label; a definition before the
// restart is read along with the text after it. None parses the whole text.
TEST(IncrementalMarkdown, OnlyADefinitionAfterTheRestartUsedBeforeItParsesAClosedBlockAgain)
{
    struct Case {
        std::string before;
        std::string appended;
        bool first_block_again;
    };
    const std::string closed = "First paragraph\n\nSecond paragraph\n\n";
    const Case cases[] = {
        {closed + "Code `a[i]: x` and ", "`m[k]: v`", false},
        {closed + "```python\n[k]: 1\n```\n\nSee [k]", " now", false},
        {closed + "Python x[1:] and {\"a\": [1]}: ", "text", false},
        {closed + "[unused]: https://example.com/u\n\nText", " more", false},
        {closed + "[docs]: https://example.com/d\n\nSee\n", "[docs] here", false},
        {"[docs]: https://example.com/d\n\n" + closed + "See", " [DOCS] and [x][docs] here", false},
        {closed + "[docs]: https://example.com/d\n\nSee\n", "[other] here", false},
        {"See [DOCS] first\n\n" + closed + "[docs]: https://exa", "mple.com/d", true},
        {"See [x] first\n\n" + closed + "[docs]: https://exa", "mple.com/d", false},
        {"See [a\\]b] first\n\n" + closed + "[a\\]b]: https://exa", "mple.com/d", true},
    };
    for (const Case& c : cases) {
        IncrementalMarkdown parser;
        parser.update(c.before);
        const std::string text = c.before + c.appended;
        parser.update(text);
        EXPECT_NE(parser.reparsed_from(), 0u) << testing::PrintToString(text);
        EXPECT_EQ(parser.kept_records() == 0, c.first_block_again) << testing::PrintToString(text);
        EXPECT_EQ(incremental_forms(parser.records()), incremental_forms(markdown_to_rich_text(text)))
            << testing::PrintToString(text);
    }
}

// A reply streamed in small chunks until its records fill many blocks of
// the list: every update gives the records of a whole parse, and records
// kept by an update stay where they were. Its lines grow over many chunks,
// one of them long, and it ends in an open code block with a long line.
TEST(IncrementalMarkdown, ARecordListGrownOverManyBlocksMatchesAWholeParse)
{
    std::string reply;
    for (int i = 0; i < 240; ++i) {
        reply += "Paragraph " + std::to_string(i) + " has **bold**, `code` and a https://example.com/" +
                 std::to_string(i) + " link\nacross lines.\n\n";
        if (i % 60 == 0)
            reply += "- item *one*\n- item two\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n";
    }
    for (int i = 0; i < 300; ++i)
        reply += "word" + std::to_string(i) + (i % 7 == 0 ? " *em* " : " ");
    reply += "\n\nAfter the long line.\n\n```js\n";
    for (int i = 0; i < 300; ++i)
        reply += "f(" + std::to_string(i) + ");";
    reply += "\nmore();\n";

    IncrementalMarkdown parser;
    rizu::SharedString text;
    std::vector<std::pair<std::size_t, const RichTextMarkup*>> held;
    std::size_t updates = 0;
    for (std::size_t at = 0; at < reply.size(); at += 23) {
        text.append(std::string_view(reply).substr(at, 23));
        const RichTextMarkups& records = parser.update_shared(text);
        ASSERT_FALSE(records.empty());
        // The records an update kept are the ones that were there.
        for (const auto& [index, address] : held)
            if (index < parser.kept_records())
                ASSERT_EQ(&records[index], address) << "record " << index << " at " << text.size();
        held.clear();
        for (std::size_t i = 0; i < parser.kept_records(); i += 97)
            held.emplace_back(i, &records[i]);
        if (++updates % 16 == 0 || at + 23 >= reply.size())
            ASSERT_EQ(incremental_forms(records), incremental_forms(markdown_to_rich_text(text)))
                << "prefix length " << text.size();
    }
    EXPECT_GT(parser.records().size(), 4 * RichTextMarkups::max_block);
    EXPECT_GT(parser.kept_records(), 4 * RichTextMarkups::max_block);
    EXPECT_GT(parser.reparsed_from(), reply.size() - 100) << "the open code block is parsed from its last lines";
}

// Streams `reply` in 3-byte chunks, each update checked against a whole
// parse; gives the most bytes an update parsed again once the text is
// longer than `after`.
std::size_t most_reparsed_streaming(const std::string& reply, std::size_t after)
{
    IncrementalMarkdown parser;
    std::size_t most = 0;
    for (std::size_t n = 0; n <= reply.size(); n = n == reply.size() ? n + 1 : std::min(reply.size(), n + 3)) {
        const std::string_view prefix = std::string_view(reply).substr(0, n);
        const std::string got = incremental_forms(parser.update(prefix));
        const std::string whole = incremental_forms(markdown_to_rich_text(prefix));
        EXPECT_EQ(got, whole) << "prefix length " << n;
        if (got != whole)
            break;
        if (n > after)
            most = std::max(most, parser.reparsed_bytes());
    }
    return most;
}

// A reply that cites its sources by label and defines them all at its end,
// streamed in small chunks: every update gives the records of a whole
// parse, and while the definitions arrive an update parses only the blocks
// that cite the label being defined and the line being written.
TEST(IncrementalMarkdown, DefinitionsAtTheEndParseOnlyTheBlocksThatCiteThem)
{
    std::string reply = "# Sources\n\n";
    std::string closing;
    for (int i = 0; i < 60; ++i) {
        const std::string n = std::to_string(i);
        reply += "Section " + n + " cites [" + n + "] and [the survey][" + std::to_string(i / 2) +
                 "], with *emphasis* and `code`.\nIts second line cites [" + n + "] again.\n\n";
        closing += "[" + n + "]: https://example.com/source/" + n + " \"Source " + n + "\"\n";
    }
    reply += closing;
    const std::size_t body = reply.size() - closing.size();
    const std::size_t most = most_reparsed_streaming(reply, body + 200);
    // Three paragraphs cite a label at most, and the line being written is
    // short: the body is many times that.
    EXPECT_LT(most, 3 * 120 + 100u);
    EXPECT_GT(body, 10 * most);
}

// While a closing definition's title is written its line defines nothing,
// until the title closes: the blocks that cite it go back to plain text and
// then to links again, each update giving the records of a whole parse, but
// they are parsed once per definition, not at each of these turns.
TEST(IncrementalMarkdown, ATitleBeingWrittenDoesNotParseTheCitingBlocksAgain)
{
    std::string reply = "# Sources\n\n";
    std::string closing;
    constexpr int sources = 30;
    for (int i = 0; i < sources; ++i) {
        const std::string n = std::to_string(i);
        reply += "Section " + n + " cites [" + n + "] with *emphasis*, `code` and a long tail of plain words "
                 "that makes the paragraph much longer than a definition line.\n\n";
        closing += "[" + n + "]: https://example.com/source/" + n + " \"Source number " + n + "\"\n";
    }
    reply += closing;
    const std::size_t body = reply.size() - closing.size();
    IncrementalMarkdown parser;
    int citing_parses = 0;
    for (std::size_t n = 3; n < reply.size() + 3; n += 3) {
        const std::string_view prefix = std::string_view(reply).substr(0, std::min(n, reply.size()));
        ASSERT_EQ(incremental_forms(parser.update(prefix)), incremental_forms(markdown_to_rich_text(prefix)))
            << "prefix length " << prefix.size();
        // Bytes parsed beyond the tail are those of citing blocks.
        if (prefix.size() > body && parser.reparsed_bytes() > prefix.size() - parser.reparsed_from())
            ++citing_parses;
    }
    EXPECT_LE(citing_parses, sources);
}

// Labels that become defined turn their plain uses into links where they
// stand: the blocks that cite them are not parsed again, each update still
// giving the records of a whole parse.
TEST(IncrementalMarkdown, ALabelThatBecomesDefinedLinksItsUsesWhereTheyStand)
{
    std::string reply = "# Sources\n\n";
    std::string closing;
    constexpr int sources = 30;
    for (int i = 0; i < sources; ++i) {
        const std::string n = std::to_string(i);
        reply += "Section " + n + " cites [" + n + "], [" + n + "][] and [the survey][" + n +
                 "] with *emphasis [" + n + "]*, `code` and a long tail of plain words.\nIts second line cites (["
                 + n + "]) again.\n\n";
        closing += "[" + n + "]: https://example.com/source/" + n + "\n";
    }
    reply += closing;
    const std::size_t body = reply.size() - closing.size();
    IncrementalMarkdown parser;
    for (std::size_t n = 3; n < reply.size() + 3; n += 3) {
        const std::string_view prefix = std::string_view(reply).substr(0, std::min(n, reply.size()));
        ASSERT_EQ(incremental_forms(parser.update(prefix)), incremental_forms(markdown_to_rich_text(prefix)))
            << "prefix length " << prefix.size();
        if (prefix.size() > body)
            EXPECT_EQ(parser.reparsed_bytes(), prefix.size() - parser.reparsed_from())
                << "prefix length " << prefix.size();
    }
}

// A definition that arrives, changes or goes again while it streams changes
// the links of the closed blocks that cite it, and only theirs.
TEST(IncrementalMarkdown, ADefinitionChangedWhileStreamingChangesTheBlocksThatCiteIt)
{
    std::string plain;
    for (int i = 0; i < 8; ++i)
        plain += "A line of plain text that cites nothing at all.\n";
    const std::string head = "Cites [a] here.\n\n" + plain + "\nCites [b] and [a].\n\nMore plain text\n\n";
    const std::vector<std::string> steps = {
        head + "[a]: /fir",
        head + "[a]: /first",
        head + "[a]: /first \"Ti",
        head + "[a]: /first \"Title\"",
        head + "[a]: /first \"Title\"\n[b]: /b",
        head + "[a]: /first \"Title\"\n[b]: /b\n[a]: /other\n",
        head + "[a]: /first \"Title\"\n[b]: /b\n[a]: /other\nwords",
    };
    IncrementalMarkdown parser;
    parser.update(head);
    for (const std::string& text : steps) {
        parser.update(text);
        ASSERT_EQ(incremental_forms(parser.records()), incremental_forms(markdown_to_rich_text(text)))
            << testing::PrintToString(text);
        // The plain blocks between stay as they were.
        EXPECT_LE(parser.reparsed_bytes(), text.size() - plain.size())
            << testing::PrintToString(text);
    }
}

// A reply that ends in a run of footnote definitions, each cited in a
// paragraph of its own: while the run streams, an update parses the
// definition being written and the paragraph that cites it, not the run.
TEST(IncrementalMarkdown, AChunkInARunOfFootnoteDefinitionsParsesItsTail)
{
    std::string reply;
    std::string closing;
    for (int i = 0; i < 80; ++i) {
        const std::string n = std::to_string(i);
        reply += "Claim " + n + " cites[^" + n + "] *here*.\n\n";
        closing += "[^" + n + "]: Source *" + n + "* with `code` and [a link](https://example.com/" + n + ").\n";
    }
    reply += closing;
    const std::size_t body = reply.size() - closing.size();
    const std::size_t most = most_reparsed_streaming(reply, body + 200);
    // Two definition lines and a cited paragraph at most.
    EXPECT_LT(most, 200u);
}

// A long paragraph cites footnotes that the reply defines at its end: a
// definition that arrives makes its references references where they
// stand, and an update parses the line being written, not the paragraph.
TEST(IncrementalMarkdown, AFootnoteDefinedAtTheEndIsNotParsedAgainWhereCited)
{
    std::string reply;
    std::string closing;
    for (int i = 0; i < 200; ++i) {
        const std::string n = std::to_string(i);
        reply += "Claim " + n + " cites[^" + n + "] *here*.\n";
        closing += "[^" + n + "]: Source " + n + ".\n";
    }
    reply += "\n" + closing;
    const std::size_t body = reply.size() - closing.size();
    EXPECT_LT(most_reparsed_streaming(reply, body + 100), 100u);
    // The records an update says it kept read as they did before it: the
    // paragraph's tag, whose range holds the references, is not among them.
    IncrementalMarkdown parser;
    std::vector<std::string> before;
    for (std::size_t n = body; n < reply.size() + 3; n += 3) {
        const RichTextMarkups& records = parser.update(std::string_view(reply).substr(0, std::min(n, reply.size())));
        for (std::size_t i = 0; i < parser.kept_records() && i < before.size(); ++i)
            ASSERT_EQ(debug_form(records[i]), before[i]) << "record " << i << ", prefix length " << n;
        before.clear();
        for (const RichTextMarkup& record : records)
            before.push_back(debug_form(record));
    }
}

TEST(IncrementalMarkdown, ATextThatDoesNotExtendTheLastIsParsedWhole)
{
    IncrementalMarkdown parser;
    parser.update("First paragraph\n\nSecond paragraph\n\nThird");
    parser.update("Other\n\ntext");
    EXPECT_EQ(parser.reparsed_from(), 0u);
    EXPECT_EQ(incremental_forms(parser.records()), incremental_forms(markdown_to_rich_text("Other\n\ntext")));
}

} // namespace
} // namespace headless::rich_text

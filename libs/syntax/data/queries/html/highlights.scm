(tag_name) @tag
; Text between tags has a name of its own, so that the brackets around it are
; never joined into one span.
(text) @markup.text
(raw_text) @markup.raw
(erroneous_end_tag_name) @error
(doctype) @constant
(attribute_name) @attribute
(attribute_value) @string
(comment) @comment
(entity) @string.special.symbol

((attribute
  (attribute_name) @_attr
  (quoted_attribute_value (attribute_value) @markup.link.url))
 (#any-of? @_attr "href" "src"))

((element
  (start_tag (tag_name) @_tag)
  (text) @markup.bold)
 (#any-of? @_tag "strong" "b"))

((element
  (start_tag (tag_name) @_tag)
  (text) @markup.italic)
 (#any-of? @_tag "em" "i"))

((element
  (start_tag (tag_name) @_tag)
  (text) @markup.strikethrough)
 (#any-of? @_tag "s" "del"))

((element
  (start_tag (tag_name) @_tag)
  (text) @markup.link.label)
 (#eq? @_tag "a"))

[
  "<"
  ">"
  "</"
  "/>"
  "<!"
] @punctuation.bracket

"=" @punctuation.delimiter

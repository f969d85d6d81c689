; Scalars

(boolean_scalar) @constant.builtin.boolean
(null_scalar) @constant.builtin
[
  (double_quote_scalar)
  (single_quote_scalar)
  (block_scalar)
  (string_scalar)
] @string
(escape_sequence) @constant.character.escape
(integer_scalar) @constant.numeric.integer
(float_scalar) @constant.numeric.float

(comment) @comment
[
  (anchor_name)
  (alias_name)
  (tag)
] @type
[
  (yaml_directive)
  (tag_directive)
  (reserved_directive)
] @keyword

; Mapping keys

(block_mapping_pair
  key: (flow_node [(double_quote_scalar) (single_quote_scalar)] @variable.other.member))
(block_mapping_pair
  key: (flow_node (plain_scalar (string_scalar) @variable.other.member)))
(flow_mapping
  (_ key: (flow_node [(double_quote_scalar) (single_quote_scalar)] @variable.other.member)))
(flow_mapping
  (_ key: (flow_node (plain_scalar (string_scalar) @variable.other.member))))

; Punctuation

[
  ","
  "-"
  ":"
  ">"
  "?"
  "|"
] @punctuation.delimiter
[
  "["
  "]"
  "{"
  "}"
] @punctuation.bracket
[
  "*"
  "&"
  "---"
  "..."
] @punctuation.special

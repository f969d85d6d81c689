[
  (line_comment)
  (block_comment)
] @comment
(string_literal) @string
(type_identifier) @type
(method_declaration name: (identifier) @function.method)
(method_invocation name: (identifier) @function.method)
[
  (true)
  (false)
] @constant.builtin.boolean

(pair key: (_) @string.special.key)
(string) @string
(number) @constant.numeric
[
  (true)
  (false)
] @constant.builtin.boolean
(null) @constant.builtin
(escape_sequence) @constant.character.escape
(comment) @comment

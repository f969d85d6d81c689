(comment) @comment
[
  (string)
  (template_string)
] @string
(regex) @string.regexp
(number) @constant.numeric
[
  (true)
  (false)
] @constant.builtin.boolean
(property_identifier) @variable.other.member
(function_declaration name: (identifier) @function)

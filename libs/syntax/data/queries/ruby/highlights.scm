(comment) @comment
(string) @string
(simple_symbol) @string.special.symbol
(constant) @type
(method name: (identifier) @function.method)
(instance_variable) @variable.other.member
[
  (true)
  (false)
] @constant.builtin.boolean

(comment) @comment
(multiline_comment) @comment
(line_string_literal) @string
(type_identifier) @type
(function_declaration name: (simple_identifier) @function)
(boolean_literal) @constant.builtin.boolean

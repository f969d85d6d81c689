(comment) @comment
(string) @string
(number) @constant.numeric
(function_declaration name: (identifier) @function)

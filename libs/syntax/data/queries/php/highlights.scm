(comment) @comment
(string) @string
(variable_name) @variable
(function_definition name: (name) @function)

; Identifiers

((identifier) @constant
  (#match? @constant "^[A-Z][A-Z\\d_]*$"))

(field_identifier) @variable.other.member
(statement_identifier) @label
(type_identifier) @type
(primitive_type) @type.builtin
(sized_type_specifier) @type.builtin

(enumerator
  name: (identifier) @type.enum.variant)

(parameter_declaration
  declarator: (identifier) @variable.parameter)
(parameter_declaration
  declarator: (pointer_declarator declarator: (identifier) @variable.parameter))

; Functions

(call_expression
  function: (identifier) @function)
(call_expression
  function: (field_expression field: (field_identifier) @function))
(function_declarator
  declarator: (identifier) @function)
(preproc_function_def
  name: (identifier) @function.special)
(preproc_def
  name: (identifier) @constant)

(attribute_declaration) @attribute

; Keywords

[
  "enum"
  "struct"
  "union"
  "typedef"
] @keyword.storage.type

[
  "const"
  "extern"
  "inline"
  "register"
  "static"
  "volatile"
  (storage_class_specifier)
  (type_qualifier)
] @keyword.storage.modifier

[
  "goto"
  "break"
  "continue"
] @keyword.control

[
  "do"
  "for"
  "while"
] @keyword.control.repeat

[
  "if"
  "else"
  "switch"
  "case"
  "default"
] @keyword.control.conditional

"return" @keyword.control.return

[
  "defined"
  "#define"
  "#elif"
  "#else"
  "#endif"
  "#if"
  "#ifdef"
  "#ifndef"
  "#include"
  (preproc_directive)
] @keyword.directive

"sizeof" @keyword

; Operators and punctuation

[
  "+"
  "-"
  "*"
  "/"
  "++"
  "--"
  "%"
  "=="
  "!="
  ">"
  "<"
  ">="
  "<="
  "&&"
  "||"
  "!"
  "&"
  "|"
  "^"
  "~"
  "<<"
  ">>"
  "="
  "+="
  "-="
  "*="
  "/="
  "%="
  "<<="
  ">>="
  "&="
  "^="
  "|="
  "?"
  "->"
] @operator

[
  "("
  ")"
  "["
  "]"
  "{"
  "}"
] @punctuation.bracket

[
  ";"
  ","
  "."
  ":"
] @punctuation.delimiter

"..." @punctuation

; Literals

[
  (true)
  (false)
] @constant.builtin.boolean

(null) @constant

(number_literal) @constant.numeric
(char_literal) @constant.character
(escape_sequence) @constant.character.escape

[
  (string_literal)
  (system_lib_string)
] @string

(comment) @comment

; Generic names last: on the same node an earlier pattern wins.

(identifier) @variable

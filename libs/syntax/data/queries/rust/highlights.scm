; Identifiers

((identifier) @constant
  (#match? @constant "^[A-Z][A-Z\\d_]+$"))

(type_identifier) @type
(primitive_type) @type.builtin
(field_identifier) @property
(shorthand_field_identifier) @property

(parameter (identifier) @variable.parameter)
(closure_parameters (identifier) @variable.parameter)

(self) @variable.builtin
(lifetime (identifier) @label)
(label (identifier) @label)

; Paths

(scoped_identifier
  path: (identifier) @type
  (#match? @type "^[A-Z]"))
(scoped_identifier
  name: (identifier) @type
  (#match? @type "^[A-Z]"))
(scoped_type_identifier
  path: (identifier) @type)

; Functions

(call_expression
  function: (identifier) @function)
(call_expression
  function: (field_expression
    field: (field_identifier) @function.method))
(call_expression
  function: (scoped_identifier
    "::"
    name: (identifier) @function))
(generic_function
  function: (identifier) @function)
(generic_function
  function: (field_expression
    field: (field_identifier) @function.method))
(function_item (identifier) @function)
(function_signature_item (identifier) @function)

(macro_invocation
  macro: (identifier) @function.macro)
(macro_invocation
  "!" @function.macro)
(macro_definition
  name: (identifier) @function.macro)

; Constructors

((call_expression
  function: (identifier) @constructor)
 (#match? @constructor "^[A-Z]"))
(struct_expression name: (type_identifier) @constructor)

; Literals

[
  (string_literal)
  (raw_string_literal)
  (char_literal)
] @string

(escape_sequence) @escape

(boolean_literal) @constant.builtin
(integer_literal) @constant.builtin
(float_literal) @constant.builtin

[
  (line_comment)
  (block_comment)
] @comment

[
  (line_comment (doc_comment))
  (block_comment (doc_comment))
] @comment.documentation

; Attributes

(attribute_item) @attribute
(inner_attribute_item) @attribute

; Keywords

[
  "as"
  "async"
  "await"
  "break"
  "const"
  "continue"
  "default"
  "dyn"
  "else"
  "enum"
  "extern"
  "fn"
  "for"
  "if"
  "impl"
  "in"
  "let"
  "loop"
  "macro_rules!"
  "match"
  "mod"
  "move"
  "pub"
  "ref"
  "return"
  "static"
  "struct"
  "trait"
  "type"
  "union"
  "unsafe"
  "use"
  "where"
  "while"
  "yield"
  (crate)
  (mutable_specifier)
  (super)
] @keyword

; Operators and punctuation

[
  "*"
  "&"
  "'"
  "="
  "+="
  "-="
  "*="
  "/="
  "=="
  "!="
  "<="
  ">="
  "&&"
  "||"
  "!"
  "+"
  "-"
  "/"
  "%"
  "^"
  "|"
  ".."
  "..="
  "=>"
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

(type_arguments
  [
    "<"
    ">"
  ] @punctuation.bracket)
(type_parameters
  [
    "<"
    ">"
  ] @punctuation.bracket)

[
  "::"
  ":"
  "."
  ","
  ";"
] @punctuation.delimiter

; Generic names last: on the same node an earlier pattern wins.

(identifier) @variable

((identifier) @type
  (#match? @type "^[A-Z]"))

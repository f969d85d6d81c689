; Identifiers

((identifier) @variable.builtin
  (#match? @variable.builtin "^this$"))

(type_identifier) @type
(class_definition name: (identifier) @type)
(object_definition name: (identifier) @type)
(trait_definition name: (identifier) @type)
(enum_definition name: (identifier) @type)
(type_definition name: (type_identifier) @type)

(package_identifier) @namespace

(parameter name: (identifier) @variable.parameter)
(class_parameter name: (identifier) @variable.parameter)
(binding name: (identifier) @variable.parameter)

(val_definition pattern: (identifier) @variable)
(var_definition pattern: (identifier) @variable)

(field_expression field: (identifier) @variable.other.member)

; Functions

(function_declaration name: (identifier) @function.method)
(function_definition name: (identifier) @function.method)

(call_expression function: (identifier) @function)
(call_expression function: (field_expression field: (identifier) @function.method))
((call_expression function: (identifier) @constructor)
  (#match? @constructor "^[A-Z]"))
(instance_expression (type_identifier) @constructor)

(generic_function function: (identifier) @function)
(infix_expression operator: (identifier) @operator)
(infix_expression operator: (operator_identifier) @operator)
(operator_identifier) @operator

(annotation) @attribute

; Literals

(boolean_literal) @constant.builtin.boolean
(integer_literal) @constant.numeric.integer
(floating_point_literal) @constant.numeric.float
(null_literal) @constant.builtin
(unit) @constant.builtin
(character_literal) @constant.character

[
  (string)
  (interpolated_string_expression)
] @string

(interpolation "$" @punctuation.special)
(interpolation (block ["{" "}"] @punctuation.special))

[
  (comment)
  (block_comment)
] @comment

; Keywords

[
  "case"
  "class"
  "enum"
  "extends"
  "derives"
  "given"
  "object"
  "trait"
  "type"
  "val"
  "var"
  "with"
  "end"
  "using"
  "extension"
] @keyword

[
  "abstract"
  "final"
  "lazy"
  "sealed"
  "implicit"
  "override"
  (opaque_modifier)
  (infix_modifier)
  (transparent_modifier)
  (inline_modifier)
  (access_modifier)
] @keyword.storage.modifier

"def" @keyword.function

[
  "package"
  "import"
  "export"
] @keyword.control.import

[
  "if"
  "then"
  "else"
  "match"
] @keyword.control.conditional

[
  "do"
  "for"
  "while"
  "yield"
] @keyword.control.repeat

"return" @keyword.control.return

[
  "try"
  "catch"
  "finally"
  "throw"
] @keyword.control.exception

"new" @keyword.operator

; Punctuation

[
  "("
  ")"
  "["
  "]"
  "{"
  "}"
] @punctuation.bracket

[
  "."
  ","
  ":"
  ";"
] @punctuation.delimiter

[
  "=>"
  "<-"
  "@"
] @operator

(wildcard) @none

; Generic names last: on the same node an earlier pattern wins.

(identifier) @variable

((identifier) @type
  (#match? @type "^[A-Z]"))

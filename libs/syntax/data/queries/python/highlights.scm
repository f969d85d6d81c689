; Identifiers

((identifier) @constant
  (#match? @constant "^[A-Z][A-Z_\\d]*$"))

((identifier) @variable.builtin
  (#any-of? @variable.builtin "self" "cls"))

(attribute attribute: (identifier) @variable.other.member)
(keyword_argument name: (identifier) @variable.parameter)

(parameters (identifier) @variable.parameter)
(default_parameter name: (identifier) @variable.parameter)
(typed_parameter (identifier) @variable.parameter)
(typed_default_parameter name: (identifier) @variable.parameter)
(lambda_parameters (identifier) @variable.parameter)
(list_splat_pattern (identifier) @variable.parameter)
(dictionary_splat_pattern (identifier) @variable.parameter)

; Types

(type (identifier) @type)
((type (identifier) @type.builtin)
  (#any-of? @type.builtin "bool" "bytes" "complex" "dict" "float" "frozenset" "int" "list" "object" "set" "str" "tuple"))
(class_definition name: (identifier) @type)

(import_statement name: (dotted_name (identifier) @namespace))
(import_from_statement module_name: (dotted_name (identifier) @namespace))
(aliased_import alias: (identifier) @namespace)

; Functions

(decorator) @function
(decorator (identifier) @function)

(call
  function: (identifier) @function)
(call
  function: (attribute attribute: (identifier) @function.method))

((call
  function: (identifier) @function.builtin)
 (#any-of? @function.builtin
   "abs" "all" "any" "ascii" "bin" "breakpoint" "callable" "chr" "compile" "delattr" "dir"
   "divmod" "enumerate" "eval" "exec" "filter" "format" "getattr" "globals" "hasattr" "hash"
   "help" "hex" "id" "input" "isinstance" "issubclass" "iter" "len" "locals" "map" "max"
   "min" "next" "oct" "open" "ord" "pow" "print" "repr" "reversed" "round" "setattr" "sorted"
   "sum" "super" "vars" "zip" "__import__"))

((call
  function: (identifier) @constructor)
 (#match? @constructor "^[A-Z]"))

(function_definition name: (identifier) @function)

; Literals

[
  (none)
  (true)
  (false)
] @constant.builtin

[
  (true)
  (false)
] @constant.builtin.boolean

(integer) @constant.numeric.integer
(float) @constant.numeric.float

(comment) @comment
(string) @string
(escape_sequence) @constant.character.escape

(interpolation
  "{" @punctuation.special
  "}" @punctuation.special)

; Keywords

[
  "async"
  "class"
  "exec"
  "global"
  "nonlocal"
  "print"
  "type"
] @keyword

[
  "if"
  "elif"
  "else"
  "match"
  "case"
] @keyword.control.conditional

[
  "for"
  "while"
  "break"
  "continue"
] @keyword.control.repeat

[
  "return"
  "yield"
] @keyword.control.return

(yield "from" @keyword.control.return)

[
  "raise"
  "try"
  "except"
  "finally"
] @keyword.control.exception

(raise_statement "from" @keyword.control.exception)

[
  "import"
  "from"
] @keyword.control.import

[
  "with"
  "as"
  "assert"
  "await"
  "del"
  "pass"
] @keyword.control

"def" @keyword.function
"lambda" @keyword.function

[
  "and"
  "or"
  "not"
  "in"
  "is"
] @keyword.operator

; Operators and punctuation

[
  "-"
  "-="
  "!="
  "*"
  "**"
  "**="
  "*="
  "/"
  "//"
  "//="
  "/="
  "&"
  "&="
  "%"
  "%="
  "^"
  "^="
  "+"
  "+="
  "<"
  "<<"
  "<<="
  "<="
  "<>"
  "="
  ":="
  "=="
  ">"
  ">="
  ">>"
  ">>="
  "|"
  "|="
  "~"
  "@="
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
  ","
  "."
  ":"
  ";"
] @punctuation.delimiter

"@" @punctuation.special

; Generic names last: on the same node an earlier pattern wins.

(identifier) @variable

((identifier) @constructor
  (#match? @constructor "^[A-Z]"))

; Comments

(comment) @comment.line
((comment) @comment.block.documentation
  (#match? @comment.block.documentation "^//[!/]"))

; Identifiers

(parameter
  name: (identifier) @variable.parameter)

(parameter
  type: (identifier) @type)

((identifier) @type
  (#match? @type "^[A-Z_][a-zA-Z0-9_]*$"))

((identifier) @constant
  (#match? @constant "^[A-Z][A-Z_0-9]+$"))

((identifier) @variable.builtin
  (#eq? @variable.builtin "_"))

(variable_declaration
  (identifier) @type
  "="
  [
    (struct_declaration)
    (enum_declaration)
    (union_declaration)
    (opaque_declaration)
  ])

[
  (builtin_type)
  "anyframe"
] @type.builtin

[
  "null"
  "unreachable"
  "undefined"
] @constant.builtin

(block_label (identifier) @label)
(break_label (identifier) @label)

(field_initializer . (identifier) @variable.other.member)
(field_expression (_) member: (identifier) @variable.other.member)
(container_field name: (identifier) @variable.other.member)

; Functions

(builtin_identifier) @function.builtin

((builtin_identifier) @keyword.control.import
  (#any-of? @keyword.control.import "@import" "@cImport"))

(call_expression
  function: (identifier) @function)
(call_expression
  function: (field_expression member: (identifier) @function.method))
(function_declaration
  name: (identifier) @function)

; Keywords

[
  "asm"
  "defer"
  "errdefer"
  "test"
  "error"
  "const"
  "var"
] @keyword

[
  "struct"
  "union"
  "enum"
  "opaque"
] @keyword.storage.type

[
  "async"
  "await"
  "suspend"
  "nosuspend"
  "resume"
] @keyword.control

"fn" @keyword.function

[
  "and"
  "or"
  "orelse"
] @keyword.operator

"return" @keyword.control.return

[
  "if"
  "else"
  "switch"
] @keyword.control.conditional

[
  "for"
  "while"
  "break"
  "continue"
] @keyword.control.repeat

[
  "usingnamespace"
  "export"
] @keyword.control.import

[
  "try"
  "catch"
] @keyword.control.exception

[
  "volatile"
  "allowzero"
  "noalias"
  "addrspace"
  "align"
  "callconv"
  "linksection"
  "pub"
  "inline"
  "noinline"
  "extern"
  "comptime"
  "packed"
  "threadlocal"
] @keyword.storage.modifier

; Operators

[
  "=" "*=" "*%=" "*|=" "/=" "%=" "+=" "+%=" "+|=" "-=" "-%=" "-|=" "<<=" "<<|=" ">>="
  "&=" "^=" "|=" "!" "~" "-" "-%" "&" "==" "!=" ">" ">=" "<=" "<" "^" "|" "<<" ">>"
  "<<|" "+" "++" "+%" "+|" "-|" "*" "/" "%" "**" "*%" "*|" "||" ".*" ".?" "?" ".."
] @operator

; Literals

(character) @constant.character
[
  (string)
  (multiline_string)
] @string
(integer) @constant.numeric.integer
(float) @constant.numeric.float
(boolean) @constant.builtin.boolean
(escape_sequence) @constant.character.escape

; Punctuation

[
  "["
  "]"
  "("
  ")"
  "{"
  "}"
] @punctuation.bracket

[
  ";"
  "."
  ","
  ":"
  "=>"
  "->"
] @punctuation.delimiter

(payload "|" @punctuation.bracket)

; Generic names last: on the same node an earlier pattern wins.

(identifier) @variable

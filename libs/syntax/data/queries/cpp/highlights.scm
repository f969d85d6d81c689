; inherits: c

; Functions

(call_expression
  function: (qualified_identifier
    name: (identifier) @function))

(template_function
  name: (identifier) @function)

(template_method
  name: (field_identifier) @function)

(function_declarator
  declarator: (qualified_identifier
    name: (identifier) @function))

(function_declarator
  declarator: (field_identifier) @function)

(destructor_name (identifier) @function)

((function_declarator
  declarator: (qualified_identifier
    scope: (namespace_identifier) @_scope
    name: (identifier) @constructor))
 (#eq? @_scope @constructor))

; Types

(namespace_identifier) @namespace
(qualified_identifier scope: (namespace_identifier) @namespace)

(auto) @type.builtin

(optional_parameter_declaration
  declarator: (_) @variable.parameter)

((identifier) @variable.builtin
  (#eq? @variable.builtin "this"))

(this) @variable.builtin
(null) @constant.builtin

; Keywords

[
  "try"
  "catch"
  "throw"
] @keyword.control.exception

[
  "class"
  "namespace"
  "typename"
  "template"
  "concept"
  "requires"
  "enum"
] @keyword.storage.type

[
  "virtual"
  "explicit"
  "friend"
  "mutable"
  "override"
  "final"
  "constexpr"
  "consteval"
  "constinit"
  "noexcept"
  "public"
  "private"
  "protected"
  "static_assert"
] @keyword.storage.modifier

[
  "new"
  "delete"
  "co_await"
  "co_return"
  "co_yield"
] @keyword.operator

[
  "using"
  "operator"
  "decltype"
] @keyword

"::" @punctuation.bracket

[
  "<=>"
  "and"
  "or"
  "not"
  "xor"
] @operator

; Strings

(raw_string_literal) @string

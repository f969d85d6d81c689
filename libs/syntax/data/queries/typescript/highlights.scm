(type_identifier) @type
(predefined_type) @type.builtin
(interface_declaration name: (type_identifier) @type)
(type_alias_declaration name: (type_identifier) @type)
[
  "interface"
  "type"
  "enum"
  "implements"
  "declare"
  "readonly"
] @keyword
(comment) @comment

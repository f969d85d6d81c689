; Keywords of operations, fragments and the type system.
[
  "query"
  "mutation"
  "subscription"
  "fragment"
  "on"
  "schema"
  "extend"
  "scalar"
  "type"
  "interface"
  "union"
  "enum"
  "input"
  "directive"
  "implements"
] @keyword

(DirectiveLocation) @constant

; Types named in definitions, conditions and signatures.
(NamedType (Name) @type)
(ScalarTypeDefinition (Name) @type)
(ObjectTypeDefinition (Name) @type)
(InterfaceTypeDefinition (Name) @type)
(UnionTypeDefinition (Name) @type)
(EnumTypeDefinition (Name) @type)
(InputObjectTypeDefinition (Name) @type)
(ScalarTypeExtension (Name) @type)
(ObjectTypeExtension (Name) @type)
(InterfaceTypeExtension (Name) @type)
(UnionTypeExtension (Name) @type)
(EnumTypeExtension (Name) @type)
(InputObjectTypeExtension (Name) @type)

(OperationDefinition (Name) @function)
(FragmentName (Name) @function)
(Directive "@" @attribute (Name) @attribute)
(DirectiveDefinition "@" @attribute (Name) @attribute)

(Field (Name) @property)
(Alias (Name) @label)
(FieldDefinition (Name) @property)
(Argument (Name) @variable.parameter)
(InputValueDefinition (Name) @variable.parameter)
(ObjectField (Name) @property)
(Variable) @variable.special

(EnumValue) @constant
(BooleanValue) @boolean
(NullValue) @constant.builtin
(IntValue) @number
(FloatValue) @number
(StringValue) @string
(Description (StringValue) @comment.doc)
(comment) @comment

[
  "("
  ")"
  "["
  "]"
  "{"
  "}"
] @punctuation.bracket

[
  ":"
  "="
  "|"
  "&"
  "!"
  "..."
] @punctuation.delimiter

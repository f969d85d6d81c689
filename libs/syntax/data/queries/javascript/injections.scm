; Documentation comments are read as JSDoc.
((comment) @injection.content
 (#match? @injection.content "(?s)^/[*][*][^*].*[*]/$")
 (#set! injection.language "jsdoc"))

((regex
  pattern: (regex_pattern) @injection.content)
 (#set! injection.language "regex"))

; Tagged templates: css`...`, html`...`, js`...`, json`...`, sql`...`, ts`...`.
(call_expression
  function: (identifier) @_name (#eq? @_name "css")
  arguments: (template_string (string_fragment) @injection.content)
  (#set! injection.language "css"))

(call_expression
  function: (identifier) @_name (#eq? @_name "html")
  arguments: (template_string) @injection.content
  (#set! injection.language "html"))

(call_expression
  function: (identifier) @_name (#eq? @_name "js")
  arguments: (template_string (string_fragment) @injection.content)
  (#set! injection.language "javascript"))

(call_expression
  function: (identifier) @_name (#eq? @_name "json")
  arguments: (template_string (string_fragment) @injection.content)
  (#set! injection.language "json"))

(call_expression
  function: (identifier) @_name (#eq? @_name "sql")
  arguments: (template_string (string_fragment) @injection.content)
  (#set! injection.language "sql"))

(call_expression
  function: (identifier) @_name (#eq? @_name "ts")
  arguments: (template_string (string_fragment) @injection.content)
  (#set! injection.language "typescript"))

(call_expression
  function: (identifier) @_name (#match? @_name "^ya?ml$")
  arguments: (template_string (string_fragment) @injection.content)
  (#set! injection.language "yaml"))

(call_expression
  function: (identifier) @_name (#match? @_name "^g(raph)?ql$")
  arguments: (template_string (string_fragment) @injection.content)
  (#set! injection.language "graphql"))

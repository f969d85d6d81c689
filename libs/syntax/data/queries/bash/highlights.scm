; Literals

[
  (string)
  (raw_string)
  (ansi_c_string)
  (heredoc_body)
  (translated_string)
] @string

[
  (heredoc_start)
  (heredoc_end)
] @label

(number) @constant.numeric
(regex) @string.regexp
(file_descriptor) @constant.character
(comment) @comment

((word) @constant.builtin.boolean
  (#any-of? @constant.builtin.boolean "true" "false"))

; Commands and functions

(command_name (word) @function)

((command_name (word) @function.builtin)
  (#any-of? @function.builtin
    "alias" "bg" "bind" "break" "builtin" "caller" "cd" "command" "compgen" "complete"
    "compopt" "continue" "coproc" "dirs" "disown" "echo" "enable" "eval" "exec" "exit"
    "fc" "fg" "getopts" "hash" "help" "history" "jobs" "kill" "let" "logout" "mapfile"
    "popd" "printf" "pushd" "pwd" "read" "readarray" "return" "set" "shift" "shopt"
    "source" "suspend" "test" "time" "times" "trap" "type" "typeset" "ulimit" "umask"
    "unalias" "wait"))

((command_name (word) @keyword.control.import)
  (#any-of? @keyword.control.import "source" "."))

(function_definition name: (word) @function)

(command argument: (word) @variable.parameter
  (#match? @variable.parameter "^-"))

((word) @string.special.path
  (#match? @string.special.path "^(\\.{1,2}|~)?/"))

; Variables

(variable_name) @variable

((variable_name) @constant
  (#match? @constant "^[A-Z][A-Z_0-9]*$"))

(special_variable_name) @variable.builtin

((variable_name) @variable.builtin
  (#any-of? @variable.builtin "HOME" "PATH" "PWD" "OLDPWD" "SHELL" "USER" "IFS" "RANDOM" "LINENO"))

; Keywords

[
  "if"
  "then"
  "else"
  "elif"
  "fi"
  "case"
  "esac"
] @keyword.control.conditional

[
  "for"
  "do"
  "done"
  "select"
  "until"
  "while"
] @keyword.control.repeat

[
  "declare"
  "typeset"
  "export"
  "readonly"
  "local"
  "unset"
  "unsetenv"
] @keyword

"function" @keyword.function
"in" @keyword

; Operators and punctuation

[
  "|"
  "|&"
  "||"
  "&&"
  ">"
  ">>"
  "<"
  "<<"
  "<<-"
  "<<<"
  "&>"
  "&>>"
  ">&"
  "<&"
  "="
  "+="
  "=~"
  "=="
  "!="
  "!"
] @operator

(test_operator) @operator

[
  "("
  ")"
  "(("
  "))"
  "{"
  "}"
  "["
  "]"
  "[["
  "]]"
] @punctuation.bracket

[
  ";"
  ";;"
  ";&"
  ";;&"
  "&"
] @punctuation.delimiter

(expansion
  [
    "${"
    "}"
  ] @punctuation.special)

(simple_expansion "$" @punctuation.special)

(command_substitution
  [
    "$("
    ")"
  ] @punctuation.special)

(process_substitution
  [
    "<("
    ">("
    ")"
  ] @punctuation.special)

(ERROR) @none

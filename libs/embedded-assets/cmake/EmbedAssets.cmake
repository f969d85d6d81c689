include_guard(GLOBAL)

# vovud_embed_assets(<target> KIND <files|lucide|radix|tabler> NAME <set name>
#                    NAMESPACE <C++ namespace> FUNCTION <accessor name>
#                    [ENUM <enum> HEADER <lib/header.hpp> COUNT_NAME <constant>]
#                    [OPTIONS --key value...] [DEPENDS inputs...])
#
# Runs tools/embed_assets.mjs at build time: it writes the set's blob, a
# source with the sorted index (`embedded_assets::EmbeddedSet <FUNCTION>()` in
# <NAMESPACE>), and for icon sets the enumeration header and the name table,
# and adds them to <target>. The pinned npm packages are read from
# third_party/node_modules; a new lock file runs the step again.
find_program(VOVUD_NODE node)
if(NOT VOVUD_NODE)
  message(WARNING "node not found: the embedded asset sets will not build")
  set(VOVUD_NODE node)
endif()
# Cached: the guard above keeps later includes from setting it in their scope.
set(VOVUD_EMBED_ASSETS_TOOL ${CMAKE_CURRENT_LIST_DIR}/../tools/embed_assets.mjs CACHE INTERNAL "")

function(vovud_embed_assets target)
  cmake_parse_arguments(A "" "KIND;NAME;NAMESPACE;FUNCTION;ENUM;HEADER;COUNT_NAME" "OPTIONS;DEPENDS" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated)
  string(MAKE_C_IDENTIFIER ${A_NAME} symbol)
  set(outputs ${out}/${A_NAME}.bin ${out}/${A_NAME}_data.cpp)
  set(sources ${out}/${A_NAME}_data.cpp)
  set(args --namespace ${A_NAMESPACE} --function ${A_FUNCTION}
           --packages ${CMAKE_SOURCE_DIR}/third_party/node_modules ${A_OPTIONS})
  if(A_ENUM)
    list(APPEND outputs ${out}/include/${A_HEADER} ${out}/${A_NAME}_names.cpp)
    list(APPEND sources ${out}/include/${A_HEADER} ${out}/${A_NAME}_names.cpp)
    list(APPEND args --enum ${A_ENUM} --header ${A_HEADER} --count-name ${A_COUNT_NAME})
    target_include_directories(${target} PUBLIC ${out}/include)
  endif()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${VOVUD_NODE} ${VOVUD_EMBED_ASSETS_TOOL} ${A_KIND} ${out} ${A_NAME} ${args}
    DEPENDS ${VOVUD_EMBED_ASSETS_TOOL} ${CMAKE_SOURCE_DIR}/third_party/package-lock.json ${A_DEPENDS}
    COMMENT "Embedding ${A_NAME}"
    VERBATIM)
  target_sources(${target} PRIVATE ${sources})
  vovud_generate_early(${target} ${outputs})
  # The blob is read by the assembler through .incbin; its object stays out
  # of unity batches so that the dependency holds.
  set_source_files_properties(${out}/${A_NAME}_data.cpp PROPERTIES
    OBJECT_DEPENDS ${out}/${A_NAME}.bin SKIP_UNITY_BUILD_INCLUSION ON)
  target_link_libraries(${target} PUBLIC embedded-assets)
endfunction()

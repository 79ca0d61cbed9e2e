# Per-target settings shared by every Runline target: warnings, the developer's -Werror and the
# sanitizer build. Call it on each library, program and test.
function(runline_target_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(RUNLINE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(RUNLINE_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/lsan_suppressions.cpp)
    endif()
  endif()
endfunction()

# A Debian package made by CPack from a configuration file, remade by the normal build whenever one of
# its files changes, and copied to where it is used:
#   runline_add_deb_package(<target> CONFIG <CPack config> FILE <package file CPack names>
#     OUTPUT <where the build puts it> COMMENT <text> DEPENDS <files and targets>)
function(runline_add_deb_package target)
  cmake_parse_arguments(P "" "CONFIG;FILE;OUTPUT;COMMENT" "DEPENDS" ${ARGN})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/cpack)
  get_filename_component(folder "${P_OUTPUT}" DIRECTORY)
  add_custom_command(
    OUTPUT "${P_OUTPUT}"
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${work}
    COMMAND ${CMAKE_CPACK_COMMAND} --config ${P_CONFIG} -B ${work} > ${CMAKE_CURRENT_BINARY_DIR}/cpack.log
    COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}"
    COMMAND ${CMAKE_COMMAND} -E copy ${work}/${P_FILE} "${P_OUTPUT}"
    DEPENDS ${P_DEPENDS} ${P_CONFIG}
    COMMENT "${P_COMMENT}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${P_OUTPUT}")
endfunction()

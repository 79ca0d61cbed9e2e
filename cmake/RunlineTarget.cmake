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
#     OUTPUT <where the build puts it> COMMENT <text> DEPENDS <files and targets>
#     PACKAGE <Debian package name> COMPONENT <install component> MANUAL <page.1.in>)
# Every package also carries what Debian expects of one: /usr/share/doc/<package>/copyright and
# changelog.gz (cmake/debian), and the manual page of its command, compressed as Debian does it
# (gzip -9n: no name or time stamp, so that the same sources make the same package).
function(runline_add_deb_package target)
  cmake_parse_arguments(P "" "CONFIG;FILE;OUTPUT;COMMENT;PACKAGE;COMPONENT;MANUAL" "DEPENDS" ${ARGN})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/cpack)
  get_filename_component(folder "${P_OUTPUT}" DIRECTORY)

  set(debian ${PROJECT_SOURCE_DIR}/cmake/debian)
  set(docs ${CMAKE_CURRENT_BINARY_DIR}/debian-docs)
  # The changelog's newest entry is the version the package says it is.
  file(STRINGS ${debian}/changelog newest LIMIT_COUNT 1)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${debian}/changelog)
  string(REPLACE "." "\\." version "${PROJECT_VERSION}")
  if(NOT newest MATCHES "^runline \\(${version}\\) ")
    message(FATAL_ERROR "cmake/debian/changelog: its newest entry is not version ${PROJECT_VERSION}; give that version its entry at the top")
  endif()
  get_filename_component(page "${P_MANUAL}" NAME_WLE)
  configure_file(${P_MANUAL} ${docs}/${page} @ONLY)
  add_custom_command(
    OUTPUT ${docs}/changelog.gz ${docs}/${page}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${debian}/changelog ${docs}/changelog
    COMMAND gzip -9nf ${docs}/changelog
    COMMAND gzip -9nkf ${docs}/${page}
    DEPENDS ${debian}/changelog ${docs}/${page}
    VERBATIM)
  install(FILES ${debian}/copyright ${docs}/changelog.gz DESTINATION share/doc/${P_PACKAGE} COMPONENT ${P_COMPONENT})
  install(FILES ${docs}/${page}.gz DESTINATION share/man/man1 COMPONENT ${P_COMPONENT})

  add_custom_command(
    OUTPUT "${P_OUTPUT}"
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${work}
    COMMAND ${CMAKE_CPACK_COMMAND} --config ${P_CONFIG} -B ${work} > ${CMAKE_CURRENT_BINARY_DIR}/cpack.log
    COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}"
    COMMAND ${CMAKE_COMMAND} -E copy ${work}/${P_FILE} "${P_OUTPUT}"
    DEPENDS ${P_DEPENDS} ${P_CONFIG} ${debian}/copyright ${docs}/changelog.gz ${docs}/${page}.gz
    COMMENT "${P_COMMENT}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${P_OUTPUT}")
endfunction()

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
  endif()
endfunction()

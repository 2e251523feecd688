# For the generators run with cmake -P: writes a file only when its content changes, so that what
# depends on it is not rebuilt needlessly.
function(write_if_changed path content)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${content}")
endfunction()

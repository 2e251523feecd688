# tv_install_with_prefix(TEMPLATE DESTINATION NAME): installs TEMPLATE as DESTINATION/NAME (a
# relative DESTINATION lies below the prefix). The template's @VARIABLES@ are those of the
# configure, but @TV_INSTALL_PREFIX@ is the prefix of the install itself, so that
# `cmake --install b --prefix /usr` writes /usr into the file too.
function(tv_install_with_prefix template destination name)
  set(TV_INSTALL_PREFIX "@TV_INSTALL_PREFIX@")  # kept for the install
  set(configured ${CMAKE_CURRENT_BINARY_DIR}/with-prefix/${name}.in)
  configure_file(${template} ${configured} @ONLY)
  # Written straight below DESTDIR, never staged in the build folder, where two installs with
  # different prefixes (the tests make them side by side) would share the file.
  install(CODE "
    set(tv_dir [[${destination}]])
    if(NOT IS_ABSOLUTE \"\${tv_dir}\")
      set(tv_dir \"\${CMAKE_INSTALL_PREFIX}/\${tv_dir}\")
    endif()
    set(TV_INSTALL_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    file(READ [[${configured}]] tv_text)
    message(STATUS \"Installing: \$ENV{DESTDIR}\${tv_dir}/${name}\")
    file(CONFIGURE OUTPUT \"\$ENV{DESTDIR}\${tv_dir}/${name}\" CONTENT \"\${tv_text}\" @ONLY)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${tv_dir}/${name}\")")
endfunction()

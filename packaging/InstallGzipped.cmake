# install_gzipped(FILE DESTINATION): installs FILE compressed as FILE.gz, the
# way Debian keeps manual pages and changelogs (gzip -9n: no name or time stamp
# in the header, so the same input always gives the same bytes).
function(install_gzipped file destination)
  get_filename_component(name "${file}" NAME)
  set(gzipped "${CMAKE_CURRENT_BINARY_DIR}/${name}.gz")
  add_custom_command(OUTPUT "${gzipped}"
    COMMAND gzip -9 -n -c "${file}" > "${gzipped}"
    DEPENDS "${file}"
    COMMENT "Compressing ${name}")
  string(MAKE_C_IDENTIFIER "gzip_${name}" target)
  add_custom_target(${target} ALL DEPENDS "${gzipped}")
  install(FILES "${gzipped}" DESTINATION "${destination}")
endfunction()

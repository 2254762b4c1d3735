# Installs a manual page from the source folder compressed, as Debian keeps them:
#   tessvale_install_man_page(tessvale.1)
# Its title line takes the release from the project: @PROJECT_VERSION@ and
# @TESSVALE_RELEASE_DATE@.
function(tessvale_install_man_page page)
  get_filename_component(section ${page} LAST_EXT)
  string(SUBSTRING ${section} 1 -1 section)
  set(configured ${CMAKE_CURRENT_BINARY_DIR}/${page})
  configure_file(${page} ${configured} @ONLY)
  set(compressed ${configured}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND gzip -9 -n -c ${configured} > ${compressed}
    DEPENDS ${configured}
    VERBATIM)
  add_custom_target(${page}-man ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()

# package.cmake - what `cmake --install` lays out: the programs' pages,
# documents and examples. The Debian package is built from debian/ alone
# (dpkg-buildpackage, scripts/package), whose dh_auto_install runs these
# rules.
#
# ZAPTA_DEBHELPER (set by debian/rules): install the pages and documents
# uncompressed and leave them, the changelog, the copyright file and the
# overrides to debhelper. Without it (`cmake --install` by hand), the
# same files as the package's, compressed as debhelper does.

option(ZAPTA_DEBHELPER "debhelper compresses the pages and documents and installs the Debian files" OFF)
set(ZAPTA_DOC share/doc/zapta8k)
set(ZAPTA_MAN share/man/man1)
set(packed ${CMAKE_BINARY_DIR}/package)
set(debian ${PROJECT_SOURCE_DIR}/debian)
file(MAKE_DIRECTORY ${packed})

# --- manual pages: the footer names the project and its version.
set(pages)
foreach(page zapta8k.1 vizave.com.1 zapta-relay.1)
  add_custom_command(OUTPUT ${packed}/${page}
    COMMAND sed "s/^\\.Os$/.Os Zapta8K ${PROJECT_VERSION}/"
            ${PROJECT_SOURCE_DIR}/man/${page} > ${packed}/${page}
    DEPENDS ${PROJECT_SOURCE_DIR}/man/${page} VERBATIM)
  list(APPEND pages ${packed}/${page})
endforeach()

# --- the documents: README.md and docs/, copied into ${packed}/doc;
# without debhelper, those over 4 KiB gzipped as Debian wants them
# (Policy 12.3, as dh_compress does: not images).
file(GLOB documents LIST_DIRECTORIES false CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*)
if(ZAPTA_DEBHELPER)
  set(compress OFF)
else()
  set(compress ON)
endif()
add_custom_command(OUTPUT ${packed}/doc.stamp
  COMMAND ${CMAKE_COMMAND} -DOUT=${packed}/doc -DCOMPRESS=${compress}
          -DREADME=${PROJECT_SOURCE_DIR}/README.md
          "-DDOCUMENTS=${documents}"
          -P ${CMAKE_CURRENT_LIST_DIR}/documents.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${packed}/doc.stamp
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${documents}
          ${CMAKE_CURRENT_LIST_DIR}/documents.cmake VERBATIM)

if(ZAPTA_DEBHELPER)
  add_custom_target(packed_pages ALL DEPENDS ${pages} ${packed}/doc.stamp)
  # zapta8k-g(1) is zapta8k(1): one page for both deliverables.
  file(CREATE_LINK zapta8k.1 ${packed}/zapta8k-g.1 SYMBOLIC)
  install(FILES ${pages} ${packed}/zapta8k-g.1 DESTINATION ${ZAPTA_MAN})
else()
  # Pages and changelog compressed; -n keeps names and times out of the bytes.
  set(gzipped)
  foreach(source ${pages} ${debian}/changelog)
    get_filename_component(name ${source} NAME)
    add_custom_command(OUTPUT ${packed}/${name}.gz
      COMMAND gzip -9n -c ${source} > ${packed}/${name}.gz
      DEPENDS ${source} VERBATIM)
    list(APPEND gzipped ${packed}/${name}.gz)
  endforeach()
  add_custom_target(packed_pages ALL DEPENDS ${gzipped} ${packed}/doc.stamp)
  file(CREATE_LINK zapta8k.1.gz ${packed}/zapta8k-g.1.gz SYMBOLIC)
  install(FILES ${packed}/zapta8k.1.gz ${packed}/zapta8k-g.1.gz
                ${packed}/vizave.com.1.gz ${packed}/zapta-relay.1.gz
          DESTINATION ${ZAPTA_MAN})
  install(FILES ${packed}/changelog.gz ${debian}/copyright
          DESTINATION ${ZAPTA_DOC})
  # lintian reads overrides in /usr only: none under /usr/local.
  install(CODE "
    if(CMAKE_INSTALL_PREFIX STREQUAL /usr)
      file(INSTALL DESTINATION \${CMAKE_INSTALL_PREFIX}/share/lintian/overrides
        TYPE FILE RENAME zapta8k FILES \"${debian}/zapta8k.lintian-overrides\")
    endif()")
  # A stripped program keeps no .comment (the compilers' names) and no
  # .note, as dh_strip leaves it.
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(program zapta8k-g zapta8k vizave.com zapta-relay)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
          --remove-section=.note \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/\${program}\"
          COMMAND_ERROR_IS_FATAL ANY)
      endforeach()
    endif()")
endif()
install(DIRECTORY ${packed}/doc/ DESTINATION ${ZAPTA_DOC})
# The files docs/dos-emulator.md quotes for an OPUS in dosemu2, as they
# are (Debian leaves examples uncompressed): the wrappers executable.
set(examples ${PROJECT_SOURCE_DIR}/docs/examples)
install(PROGRAMS ${examples}/opus-zmodem ${examples}/opus-ymodem
        DESTINATION ${ZAPTA_DOC}/examples)
install(FILES ${examples}/dosemurc ${examples}/ZAPTAZM.BAT ${examples}/ZAPTAYM.BAT
        DESTINATION ${ZAPTA_DOC}/examples)

# package.cmake - what `cmake --install` lays out and how CPack makes the
# Debian package of it (`cpack -G DEB`, scripts/package).

set(ZAPTA_MAINTAINER "Zapta8K team <zapta8k@example.org>")
set(ZAPTA_DOC share/doc/zapta8k)
set(ZAPTA_MAN share/man/man1)
set(packed ${CMAKE_BINARY_DIR}/package)

# Manual pages and the changelog go out compressed, as Debian wants them;
# -n keeps the build's time out of the bytes.
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${packed}/changelog @ONLY)
set(gzipped)
foreach(source man/zapta8k.1 man/vizave.com.1 ${packed}/changelog)
  get_filename_component(name ${source} NAME)
  if(NOT IS_ABSOLUTE ${source})
    set(source ${PROJECT_SOURCE_DIR}/${source})
  endif()
  add_custom_command(OUTPUT ${packed}/${name}.gz
    COMMAND gzip -9n -c ${source} > ${packed}/${name}.gz
    DEPENDS ${source} VERBATIM)
  list(APPEND gzipped ${packed}/${name}.gz)
endforeach()
add_custom_target(packed_pages ALL DEPENDS ${gzipped})
# zapta8k-g(1) is zapta8k(1): one page for both deliverables.
file(CREATE_LINK zapta8k.1.gz ${packed}/zapta8k-g.1.gz SYMBOLIC)

install(FILES ${packed}/zapta8k.1.gz ${packed}/zapta8k-g.1.gz
              ${packed}/vizave.com.1.gz DESTINATION ${ZAPTA_MAN})
install(FILES README.md ${packed}/changelog.gz
              ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${ZAPTA_DOC})
install(DIRECTORY docs/ DESTINATION ${ZAPTA_DOC}/docs)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zapta8k)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ZAPTA_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "external file-transfer protocol driver for the OPUS BBS")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The drivers zapta8k-g (ZMODEM, 8 KiB blocks) and zapta8k (YMODEM\n\
batch, 1 KiB blocks) run an OPUS node's file transfers: OPUS writes a\n\
control file and starts the driver, which runs the engine vizave.com\n\
over the caller's serial line and turns its transfer log into the result\n\
file and activity-log lines OPUS reads. vizave.com moves the files with\n\
lrzsz and shows the transfer on the console.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zapta8k.example.org/")
set(CPACK_DEBIAN_PACKAGE_DEPENDS lrzsz)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
include(CPack)

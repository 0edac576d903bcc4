# documents.cmake - copies README.md and the documents (DOCUMENTS, a list)
# into OUT, afresh; with COMPRESS on, each one over 4 KiB that is not an
# image goes out gzipped (gzip -9n: no name, no time in the bytes).
#
#   cmake -DOUT=dir -DCOMPRESS=ON -DREADME=file "-DDOCUMENTS=a;b" -P documents.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/docs)
foreach(source ${README} ${DOCUMENTS})
  if(source STREQUAL "${README}")
    set(target ${OUT})
  else()
    set(target ${OUT}/docs)
  endif()
  get_filename_component(name ${source} NAME)
  file(SIZE ${source} size)
  if(COMPRESS AND size GREATER 4096 AND NOT name MATCHES "\\.(png|jpe?g|gif|svg|pdf)$")
    execute_process(COMMAND gzip -9n -c ${source} OUTPUT_FILE ${target}/${name}.gz
                    COMMAND_ERROR_IS_FATAL ANY)
  else()
    file(COPY ${source} DESTINATION ${target})
  endif()
endforeach()

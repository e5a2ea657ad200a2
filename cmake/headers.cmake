# Every library shows the targets that link it its own public headers and
# nothing else: links to them in a folder of its own in the build tree, as
# "<folder>/<name>.h". No target has the whole source tree on its include
# path, so a game folder cannot include a header the platform keeps to
# itself, nor one of a library it does not link.
#
#   kelvaro_headers(<target> <folder> [PRIVATE <name>...])
#
# Headers named after PRIVATE go into <target>'s private include folder
# instead; the folder is also in KELVARO_PRIVATE_HEADERS_<target> for the
# few targets that are meant to reach them. Where the system has no
# symbolic links the headers are copied, and a configure refreshes them.
function(kelvaro_headers target folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "PRIVATE")
  set(public ${PROJECT_BINARY_DIR}/include/${target})
  set(private ${PROJECT_BINARY_DIR}/include/${target}-private)
  file(REMOVE_RECURSE ${public} ${private})
  file(MAKE_DIRECTORY ${public}/${folder} ${private}/${folder})
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  foreach(header ${headers})
    get_filename_component(name ${header} NAME)
    if(name IN_LIST arg_PRIVATE)
      file(CREATE_LINK ${header} ${private}/${folder}/${name} SYMBOLIC COPY_ON_ERROR)
    else()
      file(CREATE_LINK ${header} ${public}/${folder}/${name} SYMBOLIC COPY_ON_ERROR)
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC ${public} PRIVATE ${private})
  set(KELVARO_PRIVATE_HEADERS_${target} ${private} PARENT_SCOPE)
endfunction()

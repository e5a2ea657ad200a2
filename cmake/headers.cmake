# Every library shows the targets that link it its own public headers and
# nothing else: links to them in a folder of its own in the build tree, as
# "<folder>/<name>.h". No target has the whole source tree on its include
# path, so a game folder cannot include a header the platform keeps to
# itself, nor one of a library it does not link.
#
#   kelvaro_headers(<target> <folder> [PRIVATE <name>...])
#
# Headers named after PRIVATE are left out of the public folder. A private
# folder holds every header of <target>, so a private header finds its
# siblings by their bare names too; <target> itself sees it, and its path
# is in KELVARO_PRIVATE_HEADERS_<target> for the few targets meant to reach
# them. Where the system has no symbolic links the headers are copied, and
# a configure refreshes them.
function(kelvaro_headers target folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "PRIVATE")
  set(public ${PROJECT_BINARY_DIR}/include/${target})
  set(private ${PROJECT_BINARY_DIR}/include/${target}-private)
  file(REMOVE_RECURSE ${public} ${private})
  file(MAKE_DIRECTORY ${public}/${folder} ${private}/${folder})
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  foreach(header ${headers})
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${private}/${folder}/${name} SYMBOLIC COPY_ON_ERROR)
    if(NOT name IN_LIST arg_PRIVATE)
      file(CREATE_LINK ${header} ${public}/${folder}/${name} SYMBOLIC COPY_ON_ERROR)
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC ${public} PRIVATE ${private})
  set(KELVARO_PRIVATE_HEADERS_${target} ${private} PARENT_SCOPE)
endfunction()

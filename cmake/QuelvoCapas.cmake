# Layer targets.
#
# Every layer of src/ is a library whose headers are reached as
# "<layer>/<header>.h". A layer does not see the whole src/ tree: each one
# gets an include root of its own in the build tree that holds a link to its
# folder only, and that root travels to the layers that link it. So a header
# of a layer that a target does not depend on is not found, and a wrong
# dependency fails to compile instead of creeping in.

function(quelvo_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /utf-8 $<$<BOOL:${QUELVO_WERROR}>:/WX>)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
      -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
      -Wno-missing-field-initializers  # designated initializers leave defaults on purpose
      $<$<BOOL:${QUELVO_WERROR}>:-Werror>)
  endif()
endfunction()

# quelvo_capa(<name> [RUTA <dir/sub>] SOURCES <files...> [PUBLIC_DEPS <targets...>] [PRIVATE_DEPS <targets...>])
#
# RUTA: how its headers are reached when it is not its name: a layer inside
# another layer's folder ("navegador/cdp") is seen under that path, and its
# own root holds nothing of the folder around it.
function(quelvo_capa nombre)
  cmake_parse_arguments(CAPA "" "RUTA" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT CAPA_RUTA)
    set(CAPA_RUTA "${nombre}")
  endif()
  add_library(${nombre} STATIC ${CAPA_SOURCES})
  set(raiz "${CMAKE_BINARY_DIR}/capas/${nombre}")
  get_filename_component(carpeta_enlace "${raiz}/${CAPA_RUTA}" DIRECTORY)
  file(MAKE_DIRECTORY "${carpeta_enlace}")
  file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${raiz}/${CAPA_RUTA}" SYMBOLIC COPY_ON_ERROR)
  target_include_directories(${nombre} PUBLIC "${raiz}")
  target_link_libraries(${nombre} PUBLIC ${CAPA_PUBLIC_DEPS} PRIVATE ${CAPA_PRIVATE_DEPS})
  quelvo_warnings(${nombre})
endfunction()

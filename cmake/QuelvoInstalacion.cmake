# Install rules (`cmake --install`).
#
# Components: `programas` (the desktop, the console program tramelio,
# automation_manager, the desktop entry and icon, the README) and
# `portal_simulado` (the simulated portal and its scenarios, for training and
# demos; its rule lives beside it in portal_simulado/). An installed program
# finds nothing through the build or source tree: the portal looks for its
# scenarios beside itself, the update check reads distribution.json beside
# the executable, and everything else comes from the user's folders, the
# settings and PATH.

set(QUELVO_CARPETA_EMPAQUETADO "${CMAKE_SOURCE_DIR}/packaging")

# On Windows a program needs its DLLs beside it: every library it loads that
# is not the system's is copied next to the executable, from vcpkg's folder
# of DLLs (see docs/windows.md).
function(quelvo_instalar_dependencias_windows target)
  install(TARGETS ${target} RUNTIME_DEPENDENCY_SET quelvo_dlls_${target}
    RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT programas)
  install(RUNTIME_DEPENDENCY_SET quelvo_dlls_${target}
    PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
    POST_EXCLUDE_REGEXES ".*[Ss]ystem32/.*\\.dll$"
    DIRECTORIES "${VCPKG_INSTALLED_DIR}/${VCPKG_TARGET_TRIPLET}/bin"
    RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT programas)
endfunction()

# The version in the executable's file properties.
function(quelvo_version_windows target)
  get_target_property(nombre ${target} OUTPUT_NAME)
  if(NOT nombre)
    set(nombre ${target})
  endif()
  set(QUELVO_NOMBRE_RC "${nombre}")
  set(QUELVO_DESCRIPCION_RC "Quelvo - ${nombre}")
  set(partes ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR})
  foreach(parte PATCH TWEAK)
    if("${PROJECT_VERSION_${parte}}" STREQUAL "")
      list(APPEND partes 0)
    else()
      list(APPEND partes ${PROJECT_VERSION_${parte}})
    endif()
  endforeach()
  list(JOIN partes "," QUELVO_VERSION_RC)
  set(rc "${CMAKE_BINARY_DIR}/generado/${target}_version.rc")
  configure_file("${QUELVO_CARPETA_EMPAQUETADO}/windows/version.rc.in" "${rc}" @ONLY)
  target_sources(${target} PRIVATE "${rc}")
endfunction()

# quelvo_instalar_programa(<target>): a program of the product.
function(quelvo_instalar_programa target)
  if(WIN32)
    quelvo_version_windows(${target})
    quelvo_instalar_dependencias_windows(${target})
  else()
    install(TARGETS ${target} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT programas)
  endif()
endfunction()

# quelvo_instalar_escritorio(<target>): the desktop program with its desktop
# entry and icon (Linux) or with Qt's own libraries and plugins deployed by
# windeployqt (Windows). Called once for the desktop's target; a second call
# does nothing, so both the desktop's own CMakeLists and the top level may ask.
function(quelvo_instalar_escritorio target)
  get_property(hecho GLOBAL PROPERTY QUELVO_ESCRITORIO_INSTALADO)
  if(hecho)
    return()
  endif()
  set_property(GLOBAL PROPERTY QUELVO_ESCRITORIO_INSTALADO "${target}")
  quelvo_instalar_programa(${target})
  if(WIN32)
    # Qt's deployment script runs windeployqt on the installed executable:
    # the platform and style plugins, translations and the Qt DLLs.
    qt_generate_deploy_app_script(TARGET ${target} OUTPUT_SCRIPT script_despliegue NO_UNSUPPORTED_PLATFORM_ERROR)
    install(SCRIPT "${script_despliegue}" COMPONENT programas)
  else()
    install(FILES "${QUELVO_CARPETA_EMPAQUETADO}/linux/quelvo.desktop"
      DESTINATION "${CMAKE_INSTALL_DATADIR}/applications" COMPONENT programas)
    install(FILES "${QUELVO_CARPETA_EMPAQUETADO}/linux/quelvo.svg"
      DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps" COMPONENT programas)
  endif()
endfunction()

function(quelvo_instalar_documentos)
  # The desktop arrives on its own branch; once its target exists it is
  # installed with its entry and icon.
  if(TARGET quelvo)
    quelvo_instalar_escritorio(quelvo)
  endif()
  install(FILES "${CMAKE_SOURCE_DIR}/README.md" DESTINATION "${CMAKE_INSTALL_DOCDIR}" COMPONENT programas)
endfunction()

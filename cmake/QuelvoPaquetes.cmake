# Packages (CPack), from the install rules and the project's version.
#   Linux:   one .deb per component (scripts/empaquetar_deb.sh):
#            quelvo (the programs) and quelvo-portal-simulado.
#   Windows: an NSIS installer that writes distribution.json as "installer",
#            and the portable zip, whose distribution.json says "portable"
#            (docs/windows.md).

set(CPACK_PACKAGE_NAME "quelvo")
set(CPACK_PACKAGE_VENDOR "Quelvo")
set(CPACK_PACKAGE_CONTACT "Quelvo <soporte@quelvo.com.ar>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Quelvo")
set(CPACK_RESOURCE_FILE_README "${CMAKE_SOURCE_DIR}/README.md")
set(CPACK_PACKAGE_CHECKSUM SHA256)
# Values reach the generators as written here (the installer's commands carry
# backslashes and quotes).
set(CPACK_VERBATIM_VARIABLES ON)
# Read by cpack itself, per generator: which components each package holds.
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_SOURCE_DIR}/cmake/QuelvoPaquetesPorGenerador.cmake")

set(CPACK_COMPONENTS_ALL programas portal_simulado)
set(CPACK_COMPONENT_PROGRAMAS_DISPLAY_NAME "Quelvo")
set(CPACK_COMPONENT_PROGRAMAS_DESCRIPTION
  "El programa de escritorio, el de consola (tramelio) y la prueba de la automatización")
set(CPACK_COMPONENT_PROGRAMAS_REQUIRED ON)
set(CPACK_COMPONENT_PORTAL_SIMULADO_DISPLAY_NAME "Portal simulado")
set(CPACK_COMPONENT_PORTAL_SIMULADO_DESCRIPTION
  "Un portal judicial de práctica en esta computadora, para capacitación y demostraciones")
set(CPACK_COMPONENT_PORTAL_SIMULADO_DISABLED ON)

# ---- Debian ---------------------------------------------------------------
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
# The libraries the programs link are read off the built programs
# (dpkg-shlibdeps): Qt, QtKeychain, curl, OpenSSL, cpp-httplib, the C++
# runtime. What they only start or load at run time is declared here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PROGRAMAS_PACKAGE_NAME "quelvo")
set(dependencias_programas
  "chromium | google-chrome-stable"  # the browser the engine drives
  "libsecret-1-0")                   # QtKeychain loads it for the system's secret store
if(TARGET quelvo)
  list(APPEND dependencias_programas "qt6-qpa-plugins")  # the window's platform plugin (xcb, wayland)
endif()
list(JOIN dependencias_programas ", " CPACK_DEBIAN_PROGRAMAS_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_PORTAL_SIMULADO_PACKAGE_NAME "quelvo-portal-simulado")
set(CPACK_DEBIAN_PORTAL_SIMULADO_PACKAGE_SECTION "misc")

# ---- Windows --------------------------------------------------------------
if(WIN32)
  set(CPACK_GENERATOR "NSIS;ZIP")
  install(FILES "${QUELVO_CARPETA_EMPAQUETADO}/windows/distribution.json"
    DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT programas)
endif()
set(CPACK_NSIS_PACKAGE_NAME "Quelvo")
set(CPACK_NSIS_DISPLAY_NAME "Quelvo ${PROJECT_VERSION}")
set(CPACK_NSIS_URL_INFO_ABOUT "${PROJECT_HOMEPAGE_URL}")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\quelvo.exe")
set(CPACK_PACKAGE_EXECUTABLES "quelvo" "Quelvo")
# The installer marks its install as such, beside the executable, over the
# portable mark the files carry; uninstalling removes it.
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS [=[
  FileOpen $0 "$INSTDIR\bin\distribution.json" w
  FileWrite $0 '{$\r$\n  "distribution": "installer"$\r$\n}$\r$\n'
  FileClose $0
]=])
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS [=[
  Delete "$INSTDIR\bin\distribution.json"
]=])
set(CPACK_ARCHIVE_FILE_NAME "Quelvo-${PROJECT_VERSION}-portable-win64")

include(CPack)

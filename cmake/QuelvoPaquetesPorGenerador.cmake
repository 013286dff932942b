# Read by cpack for each generator (CPACK_PROJECT_CONFIG_FILE).
# The installer offers the simulated portal as a choice left unticked; the
# portable zip is the product alone.
if(CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_COMPONENTS_ALL programas)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
elseif(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_COMPONENTS_ALL programas portal_simulado)
endif()

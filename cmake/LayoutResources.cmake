# Layout resources are compiled into the binary as text: every ui/*.dfm, into QM_LAYOUT_CPP.
# Included by each build (Linux and Windows) before the program library is defined.
file(GLOB QM_LAYOUTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/ui/*.dfm)
set(QM_LAYOUT_CPP ${CMAKE_BINARY_DIR}/generated/LayoutResources.cpp)
string(JOIN "|" QM_LAYOUT_LIST ${QM_LAYOUTS})
add_custom_command(
  OUTPUT ${QM_LAYOUT_CPP}
  COMMAND ${CMAKE_COMMAND} -DOUT=${QM_LAYOUT_CPP} "-DLAYOUTS=${QM_LAYOUT_LIST}"
          -P ${PROJECT_SOURCE_DIR}/cmake/EmbedLayouts.cmake
  DEPENDS ${QM_LAYOUTS} ${PROJECT_SOURCE_DIR}/cmake/EmbedLayouts.cmake
  COMMENT "Embedding layout resources"
  VERBATIM)

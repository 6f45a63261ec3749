# Window pieces of the examination programs: string grid, radio group, text on a canvas, printer,
# starting or closing another program's window, and the designed sizes scaled to the font.
find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET GLOBAL xcb)
add_library(platform_ui_window
  ${CMAKE_CURRENT_LIST_DIR}/canvas_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/design_scale.cpp
  ${CMAKE_CURRENT_LIST_DIR}/printer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/radio_group.cpp
  ${CMAKE_CURRENT_LIST_DIR}/string_grid.cpp
)
set_target_properties(platform_ui_window PROPERTIES AUTOMOC ON)
target_link_libraries(platform_ui_window PUBLIC platform_ui Qt6::Widgets Qt6::PrintSupport PRIVATE PkgConfig::XCB)

# Quarvo's window (Qt): the shell's classes in quarvo_window, and the program.
set(CMAKE_AUTOMOC ON)
# Sound output goes through Qt Multimedia.
find_package(Qt6 REQUIRED COMPONENTS Multimedia)
file(GLOB QUARVO_WINDOW_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
  ${CMAKE_CURRENT_SOURCE_DIR}/views/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/views/*.h
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/MessageBox.cpp ${CMAKE_CURRENT_SOURCE_DIR}/platform/MessageBox.h)
list(REMOVE_ITEM QUARVO_WINDOW_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
add_library(quarvo_window STATIC ${QUARVO_WINDOW_SOURCES})
target_link_libraries(quarvo_window PUBLIC quarvo_session Qt6::Widgets Qt6::Multimedia)
target_include_directories(quarvo_window PUBLIC ${CMAKE_SOURCE_DIR})

add_executable(Quarvo ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
target_link_libraries(Quarvo PRIVATE quarvo_window)

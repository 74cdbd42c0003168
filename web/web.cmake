# The browser build (emscripten): the game's own libraries and one page's program, nothing else.
# Bullet and zlib come compiled for WebAssembly from scripts/setup-web (QB_WEB_DEPS); the resources
# come from a native build (QB_WEB_RESOURCES), whose asset generators must run on this machine.
set(QB_WEB_DEPS "" CACHE PATH "Bullet and zlib for WebAssembly (scripts/setup-web prints it)")
set(QB_WEB_RESOURCES "${CMAKE_SOURCE_DIR}/build/release/resources" CACHE PATH
  "A native build's resource directory, packed into the page")
if(NOT EXISTS "${QB_WEB_DEPS}/lib/libBulletDynamics.a")
  message(FATAL_ERROR "QB_WEB_DEPS does not hold Bullet for WebAssembly: run scripts/web")
endif()
# The desktop's header-only libraries (JSON, glTF), seen without the rest of /usr/include (the host's C library).
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/host-include)
foreach(header nlohmann tiny_gltf.h)
  file(CREATE_LINK /usr/include/${header} ${CMAKE_BINARY_DIR}/host-include/${header} SYMBOLIC)
endforeach()

# Bad content and damaged files are reported by exceptions that the loaders catch; emscripten's
# default turns every throw into an abort. WebAssembly's own exceptions cost nothing until thrown.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

set(QB_WEB_LIBS ${QB_WEB_DEPS}/lib/libBulletDynamics.a ${QB_WEB_DEPS}/lib/libBulletCollision.a
  ${QB_WEB_DEPS}/lib/libLinearMath.a ${QB_WEB_DEPS}/lib/libz.a)

function(qb_web_warnings target)
  # The coroutine shim (web/include/coroutine) leans on what clang 14 calls deprecated.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-missing-field-initializers
    -Wno-deprecated-experimental-coroutine)
endfunction()

file(GLOB_RECURSE QB_WEB_PLATFORM_SOURCES CONFIGURE_DEPENDS src/platform/*.cpp)
# What a page has no use for: the desktop's own back ends (CMakeLists.txt names them).
list(REMOVE_ITEM QB_WEB_PLATFORM_SOURCES ${QB_DESKTOP_ONLY_SOURCES})
add_library(qb_platform STATIC ${QB_WEB_PLATFORM_SOURCES})
target_include_directories(qb_platform PUBLIC src)
target_include_directories(qb_platform SYSTEM PRIVATE /usr/include/stb ${QB_WEB_DEPS}/include/bullet
  ${QB_WEB_DEPS}/include)
target_include_directories(qb_platform SYSTEM PUBLIC ${CMAKE_BINARY_DIR}/host-include
  ${CMAKE_SOURCE_DIR}/web/include)
qb_web_warnings(qb_platform)

file(GLOB_RECURSE QB_GAME_SOURCES CONFIGURE_DEPENDS
  src/game/*.cpp src/runner/*.cpp src/hud/*.cpp src/shop/*.cpp src/services/*.cpp src/audio/*.cpp)
add_library(qb_game STATIC ${QB_GAME_SOURCES})
target_link_libraries(qb_game PUBLIC qb_platform)
target_include_directories(qb_game SYSTEM PRIVATE ${QB_WEB_DEPS}/include)
qb_web_warnings(qb_game)

add_executable(quenbrook src/web/main.cpp)
set_target_properties(quenbrook PROPERTIES SUFFIX ".js")
target_link_libraries(quenbrook PRIVATE qb_game ${QB_WEB_LIBS})
qb_web_warnings(quenbrook)
target_link_options(quenbrook PRIVATE
  -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -lidbfs.js -lopenal -sFORCE_FILESYSTEM=1 -sEXPORTED_RUNTIME_METHODS=ccall
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/pre.js"
  "SHELL:--preload-file ${QB_WEB_RESOURCES}@/resources"
  "SHELL:--exclude-file *.stamp"
  # The home-screen icons are the page's own files (below), not the game's.
  "SHELL:--exclude-file *AppIcon*"
  # The interface's font, where the game looks for it on a Debian desktop.
  "SHELL:--preload-file /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")
set_property(TARGET quenbrook APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/pre.js)

# The page: our own, since emcc writes none; its manifest and icons (drawn by the sprite generator
# with the rest of the game's art), and the service worker, stamped last with this build's files.
set(QB_PAGE_FILES index.html manifest.webmanifest)
set(QB_PAGE_ICONS AppIcon180:icon-180 AppIcon192:icon-192 AppIcon512:icon-512 AppIconMaskable512:icon-maskable-512)
set(QB_PAGE_COPIES)
set(QB_PAGE_SOURCES ${CMAKE_SOURCE_DIR}/web/sw.js ${CMAKE_SOURCE_DIR}/web/stamp_sw.mjs)
foreach(file ${QB_PAGE_FILES})
  list(APPEND QB_PAGE_COPIES COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/${file} ${CMAKE_BINARY_DIR}/${file})
  list(APPEND QB_PAGE_SOURCES ${CMAKE_SOURCE_DIR}/web/${file})
endforeach()
foreach(pair ${QB_PAGE_ICONS})
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 sprite)
  list(GET pair 1 icon)
  list(APPEND QB_PAGE_COPIES COMMAND ${CMAKE_COMMAND} -E copy ${QB_WEB_RESOURCES}/UI/${sprite}.png ${CMAKE_BINARY_DIR}/${icon}.png)
  list(APPEND QB_PAGE_SOURCES ${QB_WEB_RESOURCES}/UI/${sprite}.png)
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/sw.js
  ${QB_PAGE_COPIES}
  COMMAND node ${CMAKE_SOURCE_DIR}/web/stamp_sw.mjs ${CMAKE_BINARY_DIR}
  DEPENDS quenbrook ${QB_PAGE_SOURCES}
  COMMENT "The page, its icons and its service worker")
add_custom_target(qb_page ALL DEPENDS ${CMAKE_BINARY_DIR}/sw.js)

# The game's logic under Node on the real file system, for replays of desktop recordings.
add_library(qb_bot STATIC src/bot/recording.cpp)
target_link_libraries(qb_bot PUBLIC qb_game)
qb_web_warnings(qb_bot)
add_executable(quenbrook-node src/web/node_main.cpp src/main/replay.cpp src/main/ad_options.cpp)
set_target_properties(quenbrook-node PROPERTIES SUFFIX ".js")
target_link_libraries(quenbrook-node PRIVATE qb_bot ${QB_WEB_LIBS})
qb_web_warnings(quenbrook-node)
target_link_options(quenbrook-node PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=64MB -sEXIT_RUNTIME=1)

# The game as WebAssembly for the browser, configured by scripts/web.sh with emcmake:
# ZUMBLY_WEB_PREFIX holds the libraries built for the browser, ZUMBLY_WEB_THREADS picks the
# threaded variant. The page (index.html, zumbly.js, zumbly.wasm, zumbly.data and the fonts
# fetched later) is put together in build-web/site/.
set(ZUMBLY_WEB_PREFIX "" CACHE PATH "Libraries built for the browser")
option(ZUMBLY_WEB_THREADS "Threaded browser build" OFF)
# Debian's Python, which has fontTools (python3-fonttools).
set(ZUMBLY_WEB_PYTHON "/usr/bin/python3" CACHE FILEPATH "Python with fontTools")
if(NOT EXISTS "${ZUMBLY_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "ZUMBLY_WEB_PREFIX must name the libraries scripts/web.sh builds")
endif()
set(P "${ZUMBLY_WEB_PREFIX}")
set(WEB_FLAGS -O3 -msimd128)
if(ZUMBLY_WEB_THREADS)
  list(APPEND WEB_FLAGS -pthread)
endif()
# The browser's C++ library has coroutines only as std::experimental (web/shim/coroutine), which
# its compiler flags as deprecated at every coroutine.
add_compile_options(${WEB_FLAGS} -include "${CMAKE_SOURCE_DIR}/web/shim/web_compat.h" -Wno-deprecated-experimental-coroutine)

add_library(zumbly_web_libs INTERFACE)
# Ours before emcc's own include folders, which hold SDL 1 headers of the same names.
# The HTTP client of the game services is one header (Debian's libcpp-httplib-dev, as the native
# build uses); it is copied alone, since the host's include folder must not be searched.
find_file(ZUMBLY_HTTPLIB_HEADER httplib.h PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
configure_file("${ZUMBLY_HTTPLIB_HEADER}" "${CMAKE_BINARY_DIR}/host_headers/httplib.h" COPYONLY)
target_include_directories(zumbly_web_libs INTERFACE "${P}/include" "${P}/include/SDL2" "${P}/include/harfbuzz"
  "${P}/include/freetype2" "${CMAKE_BINARY_DIR}/host_headers" "${CMAKE_SOURCE_DIR}/web/shim")
target_link_libraries(zumbly_web_libs INTERFACE "${P}/lib/libSDL2_ttf.a" "${P}/lib/libSDL2_image.a"
  "${P}/lib/libSDL2_mixer.a" "${P}/lib/libharfbuzz.a" "${P}/lib/libfreetype.a" "${P}/lib/libSDL2.a"
  "${P}/lib/libbox2d.a" "${P}/lib/libsqlite3.a" "${P}/lib/libfmt.a")

file(GLOB_RECURSE ENGINE_SOURCES CONFIGURE_DEPENDS src/engine/*.cpp)
add_library(zumbly_engine STATIC ${ENGINE_SOURCES})
target_include_directories(zumbly_engine PUBLIC src)
target_link_libraries(zumbly_engine PUBLIC zumbly_web_libs)

file(GLOB_RECURSE GAME_SOURCES CONFIGURE_DEPENDS src/*.cpp)
list(FILTER GAME_SOURCES EXCLUDE REGEX "/src/engine/")
# The game server's client speaks through a native HTTP library; the page has none (yet), so it
# gets the stand-in of web/no_game_server.cpp, which says so when a server is asked for.
list(FILTER GAME_SOURCES EXCLUDE REGEX "/src/services/network_platform.cpp$")
list(APPEND GAME_SOURCES "${CMAKE_SOURCE_DIR}/web/no_game_server.cpp")
add_library(zumbly_game STATIC ${GAME_SOURCES})
target_link_libraries(zumbly_game PUBLIC zumbly_engine)
target_compile_definitions(zumbly_game PUBLIC ZUMBLY_ASSET_DIR="/assets")

# The fonts the page carries, and the large CJK font it fetches when a CJK language is chosen.
set(SITE "${CMAKE_BINARY_DIR}/site")
set(FONTS "${CMAKE_BINARY_DIR}/fonts")
add_custom_command(OUTPUT "${FONTS}/stamp"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${FONTS}" "${SITE}/fonts"
  COMMAND "${ZUMBLY_WEB_PYTHON}" "${CMAKE_SOURCE_DIR}/web/make_fonts.py" "${CMAKE_SOURCE_DIR}/assets/localization.csv" "${FONTS}" "${SITE}/fonts"
  COMMAND "${CMAKE_COMMAND}" -E touch "${FONTS}/stamp"
  DEPENDS "${CMAKE_SOURCE_DIR}/web/make_fonts.py" "${CMAKE_SOURCE_DIR}/assets/localization.csv"
  COMMENT "Fonts for the page")
add_custom_target(zumbly_web_fonts DEPENDS "${FONTS}/stamp")

set(WEB_LINK ${WEB_FLAGS}
  -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT=1 -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sTOTAL_STACK=8388608
  -lidbfs.js -sFORCE_FILESYSTEM=1
  # The settings that name JavaScript functions ($...), kept where no shell reads them; SDL's
  # sound needs the first two to start on the player's first touch.
  "@${CMAKE_SOURCE_DIR}/web/link.rsp"
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/web/page_library.js"
  -sEXIT_RUNTIME=0)
if(ZUMBLY_WEB_THREADS)
  list(APPEND WEB_LINK -sPTHREAD_POOL_SIZE=8 -sENVIRONMENT=web,worker)
else()
  list(APPEND WEB_LINK -sENVIRONMENT=web)
endif()
# -DZUMBLY_WEB_CHECKS=ON: emscripten's run-time checks and function names in stack traces.
option(ZUMBLY_WEB_CHECKS "Browser build with run-time checks" OFF)
if(ZUMBLY_WEB_CHECKS)
  list(APPEND WEB_LINK -sASSERTIONS=2 -g2)
endif()

# A program of the site: the game library, with the assets and the bundled fonts preloaded.
function(zumbly_web_program target source)
  add_executable(${target} ${source})
  target_link_libraries(${target} PRIVATE zumbly_game)
  add_dependencies(${target} zumbly_web_fonts)
  set_target_properties(${target} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${SITE}")
  target_link_options(${target} PRIVATE ${WEB_LINK}
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
    "SHELL:--preload-file ${FONTS}/bundled@/fonts")
endfunction()

zumbly_web_program(zumbly app/main.cpp)
# The frame benchmark's page (scripts/test-web.sh runs it): the game's scene in the same canvas.
zumbly_web_program(zumbly_bench web/frame_bench.cpp)
# The bench page is the game's page with the bench program in place of the game.
file(READ "${CMAKE_SOURCE_DIR}/web/index.html" BENCH_PAGE)
string(REPLACE "<title>Zumbly</title>" "<title>Zumbly frame bench</title>" BENCH_PAGE "${BENCH_PAGE}")
string(REPLACE "src=\"zumbly.js\"" "src=\"zumbly_bench.js\"" BENCH_PAGE "${BENCH_PAGE}")
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/bench.html" "${BENCH_PAGE}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/web/index.html")
add_custom_target(zumbly_web_bench
  COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${CMAKE_CURRENT_BINARY_DIR}/bench.html" "${SITE}/bench.html"
  DEPENDS zumbly_bench "${CMAKE_CURRENT_BINARY_DIR}/bench.html")

# Compressed copies beside each big file: the server sends them to browsers that take them.
add_custom_target(zumbly_web ALL
  COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${CMAKE_SOURCE_DIR}/web/index.html" "${SITE}/index.html"
  COMMAND sh "${CMAKE_SOURCE_DIR}/web/compress.sh" "${SITE}"
  DEPENDS zumbly "${CMAKE_SOURCE_DIR}/web/index.html" "${CMAKE_SOURCE_DIR}/web/compress.sh")
set_target_properties(zumbly zumbly_bench PROPERTIES LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/link.rsp;${CMAKE_SOURCE_DIR}/web/page_library.js")

# The game's command line under node, for the replay test (web/test/replay.test.mjs): records
# that the native build made replay here to the same game-over lines. NODERAWFS gives it the
# host's files as they are; web/node_env.js passes ZUMBLY_ASSETS on from node's environment.
# The wasm goes inside the .js (SINGLE_FILE): this emscripten would fetch() a separate one, which
# node's fetch cannot do for a file path.
set(NODE_OUT "${CMAKE_BINARY_DIR}/node")
set(NODE_LINK ${WEB_FLAGS} -sENVIRONMENT=node -sNODERAWFS=1 -sSINGLE_FILE=1 -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=134217728 -sTOTAL_STACK=8388608 -sEXIT_RUNTIME=1 "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/node_env.js")
add_executable(zumbly_node EXCLUDE_FROM_ALL app/main.cpp)
target_link_libraries(zumbly_node PRIVATE zumbly_game)
set_target_properties(zumbly_node PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${NODE_OUT}" OUTPUT_NAME zumbly
  LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/node_env.js")
target_link_options(zumbly_node PRIVATE ${NODE_LINK})

# The float path's own test as WebAssembly under node, with Debian's GoogleTest sources built
# here: the same functions give the same bits in both builds. Its checks that the executable
# answers the C library's names by dlsym are native only.
find_path(ZUMBLY_GTEST_SOURCE CMakeLists.txt PATHS /usr/src/googletest NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(ZUMBLY_GTEST_SOURCE)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory("${ZUMBLY_GTEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
  add_executable(float_path_test_node EXCLUDE_FROM_ALL tests/float_path_test.cpp)
  target_link_libraries(float_path_test_node PRIVATE zumbly_engine gtest_main)
  set_target_properties(float_path_test_node PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${NODE_OUT}"
    OUTPUT_NAME float_path_test)
  target_link_options(float_path_test_node PRIVATE ${NODE_LINK})
  add_custom_target(zumbly_web_node DEPENDS zumbly_node float_path_test_node)
else()
  message(WARNING "no GoogleTest sources in /usr/src/googletest (Debian's googletest): the float path test is not built for node")
  add_custom_target(zumbly_web_node DEPENDS zumbly_node)
endif()

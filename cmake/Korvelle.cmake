# Build helpers shared by every module.

set(KORVELLE_WARNINGS -Wall -Wextra)
if(KORVELLE_WERROR)
  list(APPEND KORVELLE_WARNINGS -Werror)
endif()

set(KORVELLE_SANITIZER_COMPILE_OPTIONS)
set(KORVELLE_SANITIZER_LINK_OPTIONS)
if(KORVELLE_ASAN)
  set(KORVELLE_SANITIZER_COMPILE_OPTIONS
      -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  set(KORVELLE_SANITIZER_LINK_OPTIONS -fsanitize=address,undefined)
endif()
if(KORVELLE_TSAN)
  set(KORVELLE_SANITIZER_COMPILE_OPTIONS -fsanitize=thread -fno-omit-frame-pointer)
  set(KORVELLE_SANITIZER_LINK_OPTIONS -fsanitize=thread)
endif()
add_compile_options(${KORVELLE_SANITIZER_COMPILE_OPTIONS})
add_link_options(${KORVELLE_SANITIZER_LINK_OPTIONS})

# korvelle_build_tool(<target>): a tool that runs during the build is built without the
# sanitizers, so that reports from the libraries it uses (Qt's painting threads under
# ThreadSanitizer, their one-time allocations under LeakSanitizer) cannot stop the build.
# It must not link our sanitized libraries. (kvregsvr stays sanitized: it loads the
# sanitized components.)
function(korvelle_build_tool target)
  foreach(kind COMPILE LINK)
    get_target_property(options ${target} ${kind}_OPTIONS)
    if(options AND KORVELLE_SANITIZER_${kind}_OPTIONS)
      list(REMOVE_ITEM options ${KORVELLE_SANITIZER_${kind}_OPTIONS})
      set_property(TARGET ${target} PROPERTY ${kind}_OPTIONS "${options}")
    endif()
  endforeach()
endfunction()

# Where the build registers its components (the build tree's class registry).
set(KORVELLE_CLASSES_FILE ${CMAKE_BINARY_DIR}/lib/korvelle-classes.ini)

# korvelle_target_defaults(<target>): warnings and include root for our own code.
function(korvelle_target_defaults target)
  target_compile_options(${target} PRIVATE ${KORVELLE_WARNINGS})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# korvelle_component(<target> SOURCES ... [LIBS ...])
# A component library loaded at run time through the component layer. It is registered
# into the build tree's class registry after every build, and into the installed one
# by `cmake --install`.
function(korvelle_component target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${target} MODULE ${ARG_SOURCES})
  korvelle_target_defaults(${target})
  target_link_libraries(${target} PRIVATE korvelle_platform ${ARG_LIBS})
  set_target_properties(${target} PROPERTIES PREFIX "lib")
  add_dependencies(${target} kvregsvr)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E env KORVELLE_CLASSES=${KORVELLE_CLASSES_FILE}
            $<TARGET_FILE:kvregsvr> $<TARGET_FILE:${target}>
    COMMENT "Registering ${target}")
  install(TARGETS ${target} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/korvelle)
  install(CODE "execute_process(COMMAND \${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kvregsvr
      \${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/korvelle/$<TARGET_FILE_NAME:${target}>
      COMMAND_ERROR_IS_FATAL ANY)")
endfunction()

# korvelle_test(<target> SOURCES ... [LIBS ...] [LABELS ...] [GUI] [SERIAL])
# A GoogleTest executable; every test runs in its own process with its own private
# registry, namespace and cache (set up by the shared test main). GUI tests get a
# QApplication on Qt's offscreen platform; tests labelled xvfb get one on the X display
# (xcb) and run under xvfb-run. SERIAL runs each test alone (large windows that would cover
# the screen other tests read).
function(korvelle_test target)
  cmake_parse_arguments(ARG "GUI;SERIAL" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  korvelle_target_defaults(${target})
  if("xvfb" IN_LIST ARG_LABELS)
    target_link_libraries(${target} PRIVATE korvelle_test_main_display)
  elseif(ARG_GUI)
    target_link_libraries(${target} PRIVATE korvelle_test_main_gui)
  else()
    target_link_libraries(${target} PRIVATE korvelle_test_main)
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  # Each property is one value: the discovered tests' property lists are not escaped.
  set(props TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  if(ARG_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
endfunction()

# korvelle_fuzzer(<target> <sources>...)
# A libFuzzer target (clang, KORVELLE_FUZZ) built from its own copy of the sources it fuzzes,
# so that they carry the fuzzer's coverage and the address and undefined-behaviour checks.
function(korvelle_fuzzer target)
  add_executable(${target} ${ARGN})
  korvelle_target_defaults(${target})
  target_compile_options(${target} PRIVATE
    -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
endfunction()

# korvelle_bitmaps(<target> <module>)
# Renders the module's bitmaps from the bitmap generator's table at build time and compiles
# them into <target> as Qt resources ":/<module>/<number>.png". Code that uses them calls
# Q_INIT_RESOURCE(<module>_bitmaps) once (needed when <target> is a static library).
function(korvelle_bitmaps target module)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/bitmaps_${module})
  set(cpp ${out}/qrc_${module}_bitmaps.cpp)
  add_custom_command(OUTPUT ${cpp}
    COMMAND $<TARGET_FILE:kvbitmapgen> ${module} ${out}
    COMMAND $<TARGET_FILE:Qt6::rcc> --name ${module}_bitmaps -o ${cpp} ${out}/${module}_bitmaps.qrc
    DEPENDS kvbitmapgen
    COMMENT "Rendering the ${module} bitmaps"
    VERBATIM)
  target_sources(${target} PRIVATE ${cpp})
endfunction()

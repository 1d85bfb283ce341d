# How each part of the project is compiled, one rule for every build.
#
# - Every target joins its sources into a few compiles (a unity build; a cache value of
#   CMAKE_UNITY_BUILD chooses otherwise): the standard library's, the test framework's
#   and the option and JSON libraries' headers are read once a batch of files rather
#   than once a file. What ships is compiled so in every build, a release's included,
#   so the reproducible-release check (tools/reproducible/check.sh) compares the bytes
#   a release is made of. Only static analysis, which judges each file as it stands,
#   compiles a file at a time (CMakePresets.json, ci-tidy).
# - The tests' own code and GoogleTest compile with -Og and line tables (-g1) in an
#   optimised build (vud_build_for_quick_builds), for nothing a test needs from -O2 or
#   from full debug information: a failing case is read from its messages, and a
#   backtrace still names files and lines (a Debug build gives the rest). Coverage
#   builds are Debug, and stay at -O0.
# - In the sanitizer, thread-sanitizer and fuzzing builds the tests compile at -O0 and
#   without libFuzzer's coverage hooks: the sanitizers judge src/, compiled at their own
#   level; the tests only drive it, and their large fixtures took longer to optimise
#   than to run.
include_guard(GLOBAL)

if(NOT DEFINED CACHE{CMAKE_UNITY_BUILD})
  set(CMAKE_UNITY_BUILD ON)
endif()

# In the calling directory or function scope, an optimised build type compiles with
# -Og -g1 instead of -O2 -g (NDEBUG stays). In a sanitizer or fuzzing build, the calling
# directory compiles at -O0 without the fuzzer's coverage hooks.
macro(vud_build_for_quick_builds)
  foreach(vud_config RELEASE RELWITHDEBINFO MINSIZEREL)
    foreach(vud_language C CXX)
      string(REGEX REPLACE "(^| )-O[0-9sz]( |$)" "\\1-Og\\2"
             CMAKE_${vud_language}_FLAGS_${vud_config} "${CMAKE_${vud_language}_FLAGS_${vud_config}}")
      string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2"
             CMAKE_${vud_language}_FLAGS_${vud_config} "${CMAKE_${vud_language}_FLAGS_${vud_config}}")
    endforeach()
  endforeach()
  if(VUDCHECK_SANITIZE OR VUDCHECK_TSAN OR VUDCHECK_FUZZ)
    add_compile_options(-O0)
  endif()
  if(VUDCHECK_FUZZ)
    add_compile_options(-fno-sanitize=fuzzer-no-link)
  endif()
endmacro()

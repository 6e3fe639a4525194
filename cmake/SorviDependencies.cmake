# Libraries from Debian's packages. Each is found once here so that every target
# names the same imported target.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
pkg_check_modules(UUID REQUIRED IMPORTED_TARGET uuid)

if(SORVI_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(SORVI_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

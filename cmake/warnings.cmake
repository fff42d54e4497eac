# The warnings every target of the project compiles with. The CI build (the `ci` preset of
# CMakePresets.json, which scripts/build.sh uses) makes each of them an error through CMake's own
# CMAKE_COMPILE_WARNING_AS_ERROR; a developer's build without the preset only warns.
set(ORVANE_WARNINGS -Wall -Wextra)

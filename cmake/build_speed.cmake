# Build time (docs/architecture.md, "Build"): a fresh build and every test must stay within
# minutes on a 2-core machine. Each setting here was kept because a measured build showed it pays.

# Generating a target's moc files does not wait for the libraries it links: nothing here
# generates headers another target includes.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)

# The client's libraries are linked by the client and by every test executable. Linked statically,
# each of a hundred tests copied some 50 MB of code and debug information: minutes of linking and
# a build tree of 2 GB. On Linux they are shared libraries, linked in a moment and stored once;
# Windows ships one executable and keeps them static.
if(WIN32)
  set(ORVANE_LIBRARY_TYPE STATIC)
else()
  set(ORVANE_LIBRARY_TYPE SHARED)
endif()

# Test code (the tests, their fixtures, the stand-in store server, benchmarks) is never shipped:
# it is optimised for debugging and carries line tables only, which halves its compile time.
# The client and its libraries keep the build type's flags.
set(ORVANE_TEST_COMPILE_OPTIONS -Og -g1 CACHE STRING
  "Compile options appended for tests, test fixtures, the stand-in store server and benchmarks")

# Nine tenths of a file's compile time went to parsing the same standard, Qt, QCoro and JSON
# headers. They are precompiled: once for each library, once for the tests of the core and once
# for the tests of the widgets (every test reuses the one its flags match). Only headers from
# outside the project, so a change of the project's own never rebuilds them. (The stand-in's few
# batches of files gain less than its precompiled header would cost.)
set(ORVANE_PCH_QT_CORE
  <algorithm> <chrono> <cmath> <functional> <memory> <optional> <stdexcept> <utility> <vector>
  <QByteArray> <QDate> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QObject>
  <QPointer> <QRegularExpression> <QSet> <QString> <QStringList> <QTimer> <QUrl>
  <nlohmann/json.hpp>)
set(ORVANE_PCH_CORE ${ORVANE_PCH_QT_CORE}
  <QImage> <QColor> <QFont> <qcoro/qcorotask.h> <qcoro/qcorosignal.h>)
set(ORVANE_PCH_WIDGETS ${ORVANE_PCH_CORE}
  <QApplication> <QWidget> <QLabel> <QPushButton> <QToolButton> <QLineEdit> <QVBoxLayout>
  <QHBoxLayout> <QScrollArea> <QScrollBar> <QStackedWidget> <QPainter> <QEvent> <QMenu>)
set(ORVANE_PCH_TESTS <QTest> <QSignalSpy> <QTemporaryDir>)

# Most of what was left of a library file's time went to instantiating and generating the same
# templates and inline functions (JSON, coroutine tasks, Qt containers) again in every file: the
# libraries and the tests are compiled in batches of files, each batch one translation unit.
# Two files of one library therefore never give file-local helpers the same name (the build says
# so at once); a test file keeps its names in a namespace of its own. Twenty files a batch took
# a fifth less time than ten, thirty no less than twenty. A change to one file recompiles its
# batch: while working on a few files, -DORVANE_UNITY_BUILD=OFF (or a smaller batch) is quicker.
option(ORVANE_UNITY_BUILD "Compile the libraries and the tests in batches of files" ON)
set(ORVANE_UNITY_BATCH_SIZE 20 CACHE STRING "Files in one batch of ORVANE_UNITY_BUILD")
function(orvane_unity_build target)
  if(ORVANE_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
      UNITY_BUILD_BATCH_SIZE ${ORVANE_UNITY_BATCH_SIZE})
    # g++ takes every file of a batch for a header and warns of coroutine frames holding a
    # file-local type, which is sound in a file of its own.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld ORVANE_HAVE_LLD)

function(orvane_test_code target)
  target_compile_options(${target} PRIVATE ${ORVANE_TEST_COMPILE_OPTIONS})
  get_target_property(type ${target} TYPE)
  if(ORVANE_HAVE_LLD AND type STREQUAL "EXECUTABLE")
    target_link_options(${target} PRIVATE -fuse-ld=lld)
  endif()
endfunction()

# moc is also given the compiler's own include folders, and then reads the whole standard library
# behind every include for nothing: a wrapper leaves those folders out (the same moc output in a
# fifth of the time). orvane_speed_up_moc() sets it on every target once all are defined.
function(orvane_speed_up_moc)
  get_target_property(moc Qt6::moc LOCATION)
  if(NOT CMAKE_HOST_UNIX OR NOT moc)
    return()
  endif()
  list(JOIN CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES "|" implicit)
  set(wrapper ${CMAKE_BINARY_DIR}/moc_without_system_includes)
  file(CONFIGURE OUTPUT ${wrapper} @ONLY CONTENT [=[#!/bin/sh
# moc without the compiler's implicit include folders (written by cmake/build_speed.cmake).
implicit="|@implicit@|"
for arg; do
  shift
  case "$arg" in
    -I*) case "$implicit" in *"|${arg#-I}|"*) continue ;; esac ;;
  esac
  set -- "$@" "$arg"
done
exec "@moc@" "$@"
]=])
  file(CHMOD ${wrapper} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
       GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(dirs ${CMAKE_CURRENT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_directory_property(subdirs DIRECTORY ${dir} SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_directory_property(targets DIRECTORY ${dir} BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(automoc ${target} AUTOMOC)
      if(automoc)
        set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${wrapper})
      endif()
    endforeach()
  endwhile()
endfunction()

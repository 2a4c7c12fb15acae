# Third-party libraries, found once for the whole tree.
find_package(OpenMP REQUIRED)
find_package(Threads REQUIRED)

# Another OpenMP runtime for the parallel loops (the thread-sanitizer build
# takes LLVM's, which serves the GOMP entry points g++ emits and tells the
# sanitizer through its Archer tool where the threads meet; GCC's libgomp
# synchronises on futexes that the sanitizer cannot see).
set(ORVENA_OPENMP_RUNTIME "" CACHE FILEPATH "OpenMP runtime library to link instead of the compiler's own")
if(ORVENA_OPENMP_RUNTIME)
  set_property(TARGET OpenMP::OpenMP_CXX PROPERTY INTERFACE_LINK_LIBRARIES ${ORVENA_OPENMP_RUNTIME} Threads::Threads)
endif()

# Reference LAPACK/BLAS, pinned by run path so that an alternative BLAS
# installed on the machine never replaces them behind our back.
set(BLA_VENDOR Generic)
find_package(LAPACK REQUIRED)
set(ORVENA_LAPACK_RPATH "/usr/lib/x86_64-linux-gnu/lapack;/usr/lib/x86_64-linux-gnu/blas")

# SuiteSparse (UMFPACK, CHOLMOD); Debian's 5.x ships no CMake config.
find_path(UMFPACK_INCLUDE_DIR umfpack.h PATH_SUFFIXES suitesparse)
find_library(UMFPACK_LIBRARY umfpack)
find_library(CHOLMOD_LIBRARY cholmod)
find_library(SUITESPARSE_CONFIG_LIBRARY suitesparseconfig)
find_library(AMD_LIBRARY amd)
if(UMFPACK_INCLUDE_DIR AND UMFPACK_LIBRARY AND CHOLMOD_LIBRARY AND AMD_LIBRARY)
  add_library(orvena_umfpack INTERFACE)
  target_include_directories(orvena_umfpack INTERFACE ${UMFPACK_INCLUDE_DIR})
  target_link_libraries(orvena_umfpack INTERFACE ${UMFPACK_LIBRARY} ${CHOLMOD_LIBRARY} ${AMD_LIBRARY}
                                                 ${SUITESPARSE_CONFIG_LIBRARY})
  set(ORVENA_HAVE_UMFPACK ON)
else()
  message(FATAL_ERROR "UMFPACK or CHOLMOD not found: run scripts/install-deps.sh")
endif()

find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)

set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)

if(ORVENA_BUILD_APP)
  find_package(Qt6 COMPONENTS Core Widgets OpenGL OpenGLWidgets LinguistTools)
  if(NOT Qt6_FOUND)
    message(WARNING "Qt 6 not found: the application is not built")
    set(ORVENA_BUILD_APP OFF)
  endif()
endif()

#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and benchmark.
# Idempotent: when everything is present it returns without touching apt.
set -euo pipefail

PACKAGES=(
  # build tools
  build-essential cmake ninja-build g++ gfortran pkg-config
  # compiler cache (used by the builds when present)
  ccache
  # source formatting (scripts/format.sh; the style is tuned for version 14)
  clang-format
  # Qt 6 widgets, OpenGL widgets, translation tools and Qt's own catalogues (German texts of Qt)
  qt6-base-dev libqt6opengl6-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  # Mesa OpenGL 1.x, GLU and EGL (headless GL tests)
  libgl-dev libglu1-mesa-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  # numerics: reference LAPACK/BLAS, UMFPACK
  liblapack-dev libblas-dev libsuitesparse-dev
  # archives and deflate
  libzip-dev zlib1g-dev zip unzip
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # LLVM's OpenMP runtime and its Archer tool, for the thread-sanitizer build (scripts/tsan.sh)
  libomp-14-dev
  # headless X for GUI and GL tests, fonts for glyph rasterising
  xvfb xauth fonts-dejavu-core fonts-liberation2
  # glyph outlines of the text meshes (FreeType) and the font lookup (fontconfig)
  libfreetype-dev libfontconfig-dev
  # peers for benchmarks and interop tests only; never linked into the program
  libeigen3-dev libnanoflann-dev libopenmesh-dev libcgal-dev libtbb-dev libassimp-dev admesh libadmesh-dev
  libvtk9-dev libmeshoptimizer-dev libopenvdb-dev
  # Embree 3's ray queries, beside CGAL's, for the scan simulation benchmark
  libembree-dev
  # least-squares and smoothing-spline peers of the fit benchmark (libceres-dev brings ATLAS, which takes the
  # system's libblas.so.3/liblapack.so.3 alternatives: the program's run path keeps reference LAPACK)
  libceres-dev python3-scipy
  # the linear programming peer of the simplex benchmarks
  libglpk-dev
  # Open3D for Python (timed from outside by the point-cloud border benchmark; run with /usr/bin/python3)
  python3-open3d
  # Open3D's C++ library, the peer of the best-fit registration and cloud splitting benchmarks
  libopen3d-dev
  # Clipper's polygon offset, beside CGAL's straight skeleton, for the polyline offset benchmark
  libpolyclipping-dev
  # PCL's parallel normal estimation, the peer of the edge-analysis curvature benchmark
  libpcl-dev
  # libtiff writes the CT tests' TIFF files and is the TIFF reader's oracle; ITK is the CT volume filters' peer
  libtiff-dev libinsighttoolkit5-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${PACKAGES[@]}"

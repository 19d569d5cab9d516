#!/usr/bin/env bash
# The one list of what the suite needs from Debian 12 to build, test and run.
# Safe to run again: apt-get skips what is already installed.
# --list prints the list, one package a line, and installs nothing
# (scripts/check-deps checks the build against it).
set -euo pipefail

packages=(
  # Build tools
  binutils                # readelf: scripts/check-components reads what the programs link
  ccache                  # compiler cache, used when present
  clang                   # fuzz targets (scripts/fuzz)
  libclang-rt-dev         # libFuzzer and the sanitizers' runtimes for clang
  lld                     # LLVM's linker: links the test executables fast
  cmake                   # build system (3.25)
  git                     # the source revision the log names, read at configure time when present
  g++                     # C++20 compiler
  ninja-build             # build driver
  pkg-config              # finds libraries without CMake packages

  # Foundation library
  libboost-filesystem-dev # paths of the log, files, archives
  libboost-locale-dev     # strict and skipping UTF conversions
  libboost-system-dev     # error codes under Boost.Filesystem and Asio
  libboost-thread-dev     # per-thread buffers of the string service
  libmsgsl-dev            # checked narrowing casts
  libspdlog-dev           # asynchronous log (brings libfmt-dev)
  libssl-dev              # OpenSSL: reference MD5 in benchmarks, TLS later
  libzip-dev              # zip archives
  libfreeimage-dev        # image files decoded into plain pixel buffers; still images and thumbnails

  # Media server base library
  libasound2-dev          # ALSA PCM for the audio service
  libboost-dev            # Beast: the media hub server's HTTP/1.1 parser
  libcpprest-dev          # HTTP messages and tasks of the media hub server
  libjs-chart.js          # the charts of the media hub's profiling page, copied into res:html
  nginx                   # benchmarks: the media hub's downloads beside a static file server
  libcurl4-openssl-dev    # HTTPS client of the update check
  libgl-dev               # GLX: the monitors are named after the OpenGL renderer
  libtinyxml-dev          # wide-character XML files through our adapter
  libtinyxml2-dev         # control mappings
  libwxgtk3.2-dev         # user interface toolkit, images, timers, OpenGL views
  libgtk-3-dev            # GDK: the X window under a toolkit window; tests read the screen back
  libx11-dev              # X connection of the monitors' renderer probe
  xdg-utils               # xdg-open: files and web addresses open in their default programs

  # Control inputs
  ableton-link-dev        # network tempo (header-only, brings standalone asio)
  libltc-dev              # linear timecode decoding (and encoding in tests)

  # GPU layer
  libegl-dev              # EGL contexts: windows on X11, off-screen buffers without a display
  libegl-mesa0            # Mesa's EGL, software rendering without a GPU
  libxrandr-dev           # the screen's refresh rate
  glslang-dev             # shader programs: the HLSL front end to SPIR-V
  glslang-tools           # glslang's CMake package imports its programs (glslangValidator): configure needs them
  libspirv-cross-c-shared-dev # shader programs: SPIR-V to GLSL

  # Video-mapping model
  qtbase5-dev             # Qt 5.15 GUI: picture sources read their files and thumbnails with QImage
  qtbase5-dev-tools       # rcc: the drawing layer's effect documents and font as Qt resources
  libglu1-mesa-dev        # GLU: the OpenGL error texts of the video-mapping GPU library
  fonts-dejavu-core       # free fonts the editor's labels fall back to (its own faces are not in main)
  fonts-liberation2       # metric-compatible faces for its label and identifier fonts

  # Movies
  libavcodec-dev          # FFmpeg decoders (and encoders of the test movies)
  libavformat-dev         # FFmpeg containers
  libavutil-dev           # FFmpeg utilities
  libavdevice-dev         # FFmpeg capture inputs: cameras (video4linux2), test sources (lavfi)
  libswresample-dev       # FFmpeg sound conversion for the mixer
  libswscale-dev          # FFmpeg colour conversion, compared with ours
  ffmpeg                  # the decode reference the movie benchmarks run beside ours

  # Video conversion references in benchmarks
  libyuv-dev              # libyuv colour conversion, compared with ours

  # Tests and benchmarks
  googletest              # GoogleTest and GoogleMock sources
  coreutils               # `env`, `true` and the like, started by tests
  iproute2                # `ip` sets up loopback in the network namespaces of socket tests
  ola                     # an Art-Net node (olad, ola_patch, ola_recorder) that receives the LED output in tests
  libbenchmark-dev        # Google Benchmark
  libgtest-dev            # GoogleTest
  libgmock-dev            # GoogleMock: the test executables link GTest::gmock
  libgl1-mesa-dri         # Mesa's software OpenGL under Xvfb
  libglx-mesa0            # GLX for Xvfb
  libxtst-dev             # tests answer the program's dialogs with key presses (XTest)
  openbox                 # a window manager over Xvfb: media-server tests open dialogs from menu clicks under it
  mount                   # `mount` puts a small tmpfs in a test's own mount namespace
  python3                 # scripts/check-deps; tests check trace files with `python3 -m json.tool`
  unzip                   # tests check our archives with `unzip -t`
  util-linux              # `unshare` (private network and mount namespaces), `setsid` (scripts/run)
  xauth                   # needed by xvfb-run
  xvfb                    # virtual X display for windows and OpenGL
)

if [ "${1:-}" = "--list" ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"

# Sourced by the build scripts from the checkout's top: with Debian's ccache,
# an unchanged source is compiled once per machine. Its cache lives in the
# user's cache folder, outside any checkout; paths under the checkout are
# hashed relative to it, so every clone on the machine (CI's too) shares it.
# Pass $compiler_cache to CMake's configure step.
compiler_cache=
if command -v ccache > /dev/null; then
  CCACHE_BASEDIR=$PWD
  export CCACHE_BASEDIR
  compiler_cache=-DCMAKE_CXX_COMPILER_LAUNCHER=ccache
fi

# Sourced by the build scripts: a build's output is a function of the script's
# arguments, never of what an earlier run left in the build folder's cache (a
# publisher's torrent from scripts/make-downloaders.sh, the package's flags
# that scripts/run-tests.sh gives build/, the tests of the Windows leg). Every
# configure first forgets the choices any build script makes: the project's
# own (PACKFETCH_*: the torrent built in, the disk access, the sanitizers...)
# and those the scripts make for it; each then takes its default unless the
# script or its caller chooses it again. Pass $fresh_choices to CMake's
# configure step before any -D argument.
fresh_choices="-UPACKFETCH_* -UBUILD_TESTING -UCMAKE_BUILD_TYPE -UCMAKE_INSTALL_PREFIX -UCMAKE_CXX_FLAGS
  -UCMAKE_EXE_LINKER_FLAGS -UCMAKE_CXX_COMPILER_LAUNCHER"

# Sourced by the window benchmarks, with `here` the project's folder: sets `arch` and `bin`,
# the Windows build to run (the 32-bit one where 32-bit programs run and it is built, the
# 64-bit one otherwise).
if "$here/tools/can-run-win32" && [ -f "$here/build-windows/bin/strellix_drive.exe" ]; then
  arch=win32 bin=$here/build-windows/bin
else
  arch=win64 bin=$here/build-windows64/bin
fi

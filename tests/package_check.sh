#!/bin/sh
# The Debian package as a user's machine gets it: CPack makes it from the build, lintian finds
# no errors in it, and its menu entry and AppStream data pass their validators.
#   package_check.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
for tool in cpack lintian desktop-file-validate appstreamcli dpkg-deb; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: missing $tool (Debian: lintian desktop-file-utils appstream dpkg-dev)"
    exit 77
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" || {
  cat "$work/cpack.log"
  exit 1
}
deb=$(ls "$work"/tillo_*.deb)
echo "package: $(basename "$deb")"
dpkg-deb -f "$deb" Package Version Section Depends
dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work"/root/usr/share/applications/*.desktop
appstreamcli validate --no-net "$work"/root/usr/share/metainfo/*.metainfo.xml
# The licence is named alike everywhere: COPYING's holder and text in the copyright file, its
# name there and in the AppStream data.
holder=$(sed -n '1s/^Copyright (c) //p' "$(dirname "$0")/../COPYING")
copyright="$work/root/usr/share/doc/tillo/copyright"
for line in "Copyright: $holder" "License: MIT" " Permission is hereby granted, free of charge, \
to any person obtaining a copy of this software"; do
  grep -qxF "$line" "$copyright" || { echo "the copyright file lacks: $line"; exit 1; }
done
grep -qF "<project_license>MIT</project_license>" "$work"/root/usr/share/metainfo/*.xml || {
  echo "the AppStream data does not name the MIT licence"
  exit 1
}
# Errors and warnings fail; lintian's informational notes are shown.
lintian --fail-on error,warning --display-info "$deb"
echo "the package passes lintian, desktop-file-validate and appstreamcli"

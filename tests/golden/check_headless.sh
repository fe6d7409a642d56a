#!/bin/sh
# The real binary runs each golden journal with no window, audio or display server at hand and
# prints the line expected.txt holds for it.
set -eu
tillo=$1
golden=$2
unset DISPLAY WAYLAND_DISPLAY
while read -r name line; do
  got=$(SDL_AUDIODRIVER=none "$tillo" --replay "$golden/$name.tlj" --headless)
  if [ "$got" != "$line" ]; then
    echo "$name: got '$got', want '$line'"
    exit 1
  fi
done <"$golden/expected.txt"
echo "all golden journals give their lines"

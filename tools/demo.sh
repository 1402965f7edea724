#!/bin/sh
# Runs pruvo on a fresh copy of the sample pictures, with an SVGA directory
# to move into, so the shipped samples stay as they are.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
demo="$top/build/demo"
rm -rf "$demo"
mkdir -p "$demo/SVGA"
cp "$top"/samples/* "$demo/"
# The command as it can be pasted: the program by its path, every word
# quoted (a quote inside as '\'').
quoted() { printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"; }
echo "PRUVO_DRIVES=$(quoted "D=$demo") $(quoted "$top/build/pruvo") 'D:\\*.GIF' '/S:D:\\SVGA\\'"
if [ -t 0 ]; then
  PRUVO_DRIVES="D=$demo" "$top/build/pruvo" 'D:\*.GIF' '/S:D:\SVGA\'
else
  # Redirected input is read one byte per file: give it one for each.
  yes | PRUVO_DRIVES="D=$demo" "$top/build/pruvo" 'D:\*.GIF' '/S:D:\SVGA\'
fi
echo "Moved into $demo/SVGA:"
ls "$demo/SVGA"

#!/bin/sh
# Runs a link whose linker lists its inputs on standard output (--trace), keeping that list in
# RECORD (the link's working folder is the one its relative paths start from).
#   record_link.sh RECORD COMMAND...
record="$1"
shift
"$@" >"$record.new" && mv "$record.new" "$record"

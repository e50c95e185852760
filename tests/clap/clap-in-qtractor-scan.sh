#!/usr/bin/env bash
# Debian's Qtractor finds CLAP plug-ins with its own scanner, a program it runs on every
# plug-in file it sees: it loads the library, asks the factory for each plug-in and reads
# its ports, parameters and editor. Its two lines for Halvora.clap say: CLAP plug-ins named
# Halvora (index 0) and Halvora Steady (index 1), each with 2 audio inputs and 2 outputs, no
# MIDI, every parameter halvora-render --list-params lists in and none out, an editor.
set -euo pipefail

clap="$1"
render="$2"
parameters="$("$render" --list-params | wc -l)"

scanner=""
for candidate in /usr/lib/*/qtractor/qtractor_plugin_scan /usr/lib/qtractor/qtractor_plugin_scan; do
    [ -x "$candidate" ] && scanner="$candidate" && break
done
if [ -z "$scanner" ]; then
    echo "qtractor_plugin_scan not found (Debian package qtractor)"
    exit 77
fi

clap="$(cd "$(dirname "$clap")" && pwd)/$(basename "$clap")"
output="$(echo "CLAP:$clap" | timeout 60 "$scanner" 2>&1)" || { echo "the scanner failed: $output"; exit 1; }
echo "$output"

lines="$(echo "$output" | grep '^CLAP|')" || { echo "no CLAP line from the scanner"; exit 1; }
[ "$(echo "$lines" | wc -l)" -eq 2 ] || { echo "not two plug-ins listed: $lines"; exit 1; }

check_line() {
    local expected_name="$1" expected_index="$2" format name audio midi controls flags file index id
    IFS='|' read -r format name audio midi controls flags file index id <<< "$(echo "$lines" | sed -n "$((expected_index + 1))p")"
    [ "$format" = "CLAP" ] || { echo "line $expected_index is no CLAP line"; exit 1; }
    [ "$name" = "$expected_name" ] || { echo "named '$name', not $expected_name"; exit 1; }
    [ "$audio" = "2:2" ] || { echo "$name: audio ports $audio, not 2:2"; exit 1; }
    [ "$midi" = "0:0" ] || { echo "$name: MIDI ports $midi, not 0:0"; exit 1; }
    [ "$controls" = "$parameters:0" ] || { echo "$name: parameters $controls, not $parameters:0"; exit 1; }
    case ",$flags," in *,GUI,*) ;; *) echo "$name: no editor in the flags '$flags'"; exit 1 ;; esac
    [ "$file" = "$clap" ] && [ "$index" = "$expected_index" ] || { echo "$name: file '$file' index '$index'"; exit 1; }
    echo "Qtractor's scanner lists $name in Halvora.clap as a stereo CLAP effect with $parameters parameters and an editor ($id)"
}

check_line "Halvora" 0
check_line "Halvora Steady" 1

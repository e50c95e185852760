#!/usr/bin/env bash
# The LV2 and VST3 builds, run by JUCE's own hosting code, give sample for sample what
# halvora-render gives with the same settings and block size.
set -euo pipefail

host_check="$1"; render="$2"; lv2_bundle="$3"; vst3_bundle="$4"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A sung-like stereo input made from the demo vocal (the hosts run the plug-in stereo).
"$render" -q --demo --demo-input "$work/mono.wav" "$work/unused.wav"
"$host_check" --make-stereo "$work/mono.wav" "$work/stereo.wav"

# Every parameter the hosts can reach, as halvora-render --list-params lists them (the ON
# buttons live in the editor, so correction stays off): a continuous one at a fraction of its
# range that lands on its step grid, a choice at the middle of its list, each as the
# normalised value a host sends and the plain value halvora-render takes.
settings="$("$render" --list-params | python3 -c '
import re, sys
from decimal import Decimal
fractions = [Decimal(f) for f in ("0.25", "0.75", "0.3", "0.7", "0.4", "0.6", "0.8")]
normalised, plain = [], []
for index, line in enumerate(sys.stdin):
    symbol = line.split()[0]
    continuous = re.search(r"(\S+) to (\S+), step (\S+),", line)
    choices = re.search(r"choices (.*);", line)
    if continuous:
        low, high, step = (Decimal(v) for v in continuous.groups())
        steps = round(fractions[index % len(fractions)] * (high - low) / step)
        normalised.append("%s=%.9g" % (symbol, steps * step / (high - low)))
        plain += ["-p", "%s=%s" % (symbol, low + steps * step)]
    elif choices:
        names = choices.group(1).split(", ")
        middle = len(names) // 2
        normalised.append("%s=%.9g" % (symbol, middle / (len(names) - 1)))
        plain += ["-p", "%s=%s" % (symbol, names[middle])]
    else:
        sys.exit("halvora-render --list-params wrote a line this test cannot read: " + line.strip())
print(" ".join(normalised))
print(" ".join(plain))
')"
read -r -a normalised <<< "$(sed -n 1p <<< "$settings")"
read -r -a plain <<< "$(sed -n 2p <<< "$settings")"
echo "settings: ${plain[*]}"

for block in 512 333; do
    "$render" -q --block "$block" "${plain[@]}" "$work/stereo.wav" "$work/reference-$block.wav"

    "$host_check" LV2 "$lv2_bundle" "$work/stereo.wav" "$work/lv2-$block.wav" "$block" "${normalised[@]}"
    "$host_check" VST3 "$vst3_bundle" "$work/stereo.wav" "$work/vst3-$block.wav" "$block" "${normalised[@]}"

    for format in lv2 vst3; do
        if ! cmp -s "$work/reference-$block.wav" "$work/$format-$block.wav"; then
            echo "$format output differs from halvora-render at block size $block"
            cmp "$work/reference-$block.wav" "$work/$format-$block.wav" | head -n 3 || true
            exit 1
        fi
    done
    echo "block $block: LV2 and VST3 match halvora-render sample for sample"
done

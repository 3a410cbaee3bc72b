# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# What the bench scripts share (bench/*.sh and scripts/bench.sh source it); they set scratch
# and module before calling copies and empties.

# The wall time and, sampled every 10 ms over every process in the command's session, the
# peaks of their summed resident size (shared pages counted once in each process), of
# their summed proportional size (PSS, /proc/PID/smaps_rollup: a shared page divided among
# those that map it) and of the largest resident size, in MB: "SECONDS RSS PSS LARGEST".
measure() {
    setsid "$@" > /dev/null 2>&1 &
    leader=$!
    peak=0
    pss=0
    largest=0
    start="$(date +%s.%N)"
    while kill -0 "$leader" 2>/dev/null; do
        set -- $(awk -v sid="$leader" '$6 == sid {sum += $24; if ($24 > most) most = $24; print FILENAME > "/dev/stderr"}
            END {print sum + 0, most + 0}' /proc/[0-9]*/stat 2>"$scratch/session" || echo 0 0)
        [ "$1" -gt "$peak" ] && peak="$1"
        [ "$2" -gt "$largest" ] && largest="$2"
        now="$(sed 's|/stat$|/smaps_rollup|' "$scratch/session" | xargs -r cat 2>/dev/null \
            | awk '/^Pss:/ {sum += $2} END {print sum + 0}')"
        [ "$now" -gt "$pss" ] && pss="$now"
        sleep 0.01
    done
    end="$(date +%s.%N)"
    wait "$leader" || true
    awk -v s="$start" -v e="$end" -v p="$peak" -v q="$pss" -v l="$largest" -v page="$(getconf PAGESIZE)" \
        'BEGIN {printf "%.3f %.0f %.0f %.0f\n", e - s, p * page / 1048576, q / 1024, l * page / 1048576}'
}

# Wall time only, without sampling: "SECONDS".
wall() {
    start="$(date +%s.%N)"
    "$@" > /dev/null 2>&1 || true
    end="$(date +%s.%N)"
    awk -v s="$start" -v e="$end" 'BEGIN {printf "%.3f\n", e - s}'
}

# median FILE COLUMN UNIT [DECIMALS]: "M (L to H)" over the column's values, to DECIMALS
# places (2 unless said).
median() {
    sort -n -k"$2" "$1" | awk -v c="$2" -v unit="$3" -v d="${4:-2}" '{v[NR] = $c} END {
        f = "%." d "f"
        printf f "%s (" f " to " f ")", v[int((NR + 1) / 2)], unit, v[1], v[NR]
    }'
}
value() { sort -n -k"$2" "$1" | awk -v c="$2" '{v[NR] = $c} END {print v[int((NR + 1) / 2)]}'; }

# over A B: A / B, to two places.
over() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

# copies N [FILE [FOLDER]]: FOLDER (copies-N in scratch), made anew with N copies of FILE
# (the module).
copies() {
    folder="${3:-$scratch/copies-$1}"
    rm -rf "$folder"
    mkdir -p "$folder"
    index=0
    while [ "$index" -lt "$1" ]; do
        cp "${2:-$module}" "$folder/libCopy$index.so"
        index=$((index + 1))
    done
    echo "$folder"
}

# cached_scans HOST FOLDER FIRST SECOND: the wall times of HOST's scan of FOLDER with a
# cache made anew, appended to FIRST, and of a second scan through it, to SECOND.
cached_scans() {
    rm -f "$scratch/reports.cache"
    wall "$1" --json --cache "$scratch/reports.cache" "$2" >> "$3"
    wall "$1" --json --cache "$scratch/reports.cache" "$2" >> "$4"
}

# empties N: a folder of N empty files named as plug-ins.
empties() {
    folder="$scratch/empty-$1"
    rm -rf "$folder"
    mkdir -p "$folder"
    (cd "$folder" && seq 1 "$1" | sed 's/.*/lib&.so/' | xargs touch)
    echo "$folder"
}

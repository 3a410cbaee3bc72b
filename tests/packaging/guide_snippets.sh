# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# Sourced by the install checks: compiles every cpp block of the hosting guide on an
# installed SDK (tests/sdk/guide_snippets). A block is compiled as the comment on the line
# before it says, `<!-- compiled: KIND -->`, or else as a function's body:
#   function  the body of a function that returns a Result, beside the names the guide's
#             text gives (guide::parser, path, file, loader, plugin, managers, entry, ...)
#             and the host example's declarations; its #include lines go above the function
#   test      the same in a function that returns nothing, as a QtTest's does, on the test kit
#   file      at file scope, beside the same names and declarations
#   alone     as it stands, with the SDK's include folders only
#   parts     each part that starts with a line "// N." at file scope in a namespace of its
#             own, beside host_forms_context.h
# Callers define fail().

# check_guide_snippets GUIDE SDK_PREFIX WORK_DIR HOST_EXAMPLE_DIR [CMAKE_ARGUMENT...]
check_guide_snippets() {
    guide="$1" sdk_prefix="$2" work="$3" snippet_host_example="$4"
    shift 4
    snippets="$work/guide-snippets"
    rm -rf "$snippets" && mkdir -p "$snippets"
    awk -v dir="$snippets" -v guide="$guide" '
        function emit(text) { printf "%s", text > out }
        function flush(    i, parts, part) {
            out = sprintf("%s/%02d_%s.cpp", dir, count, kind)
            if (kind == "function" || kind == "test") {
                emit("#include \"host_guide_context.h\"\n" (kind == "test" ? "#include <QtTest>\n" : "") includes)
                emit("namespace {\n[[maybe_unused]] " (kind == "test" ? "void" : "Result") " fragment()\n{\nGUIDE_LOCALS\n{\n")
                emit("#line " first " \"" guide "\"\n" body "}\n" (kind == "test" ? "" : "return Result();\n") "}\n}\n")
            } else if (kind == "file") {
                emit("#include \"host_guide_context.h\"\nusing namespace guide;\n#line " first " \"" guide "\"\n" body)
            } else if (kind == "alone") {
                emit("#line " first " \"" guide "\"\n" body)
            } else if (kind == "parts") {
                emit("#include \"host_forms_context.h\"\n")
                part = 0
                for (i = 1; i <= lines; i++) {
                    if (text[i] ~ /^\/\/ [0-9]+\./)
                        emit((part++ ? "}\n" : "") "namespace part" part " {\n#line " (first + i - 1) " \"" guide "\"\n")
                    emit(text[i] "\n")
                }
                if (part) emit("}\n")
            } else {
                print guide ":" first ": unknown kind of block: " kind > "/dev/stderr"
                failed = 1
            }
            close(out)
        }
        /^<!-- compiled: [a-z]+ -->$/ { marked = $3; next }
        /^```cpp$/ && !inside {
            inside = 1; count++; kind = marked ? marked : "function"; marked = ""
            first = NR + 1; body = ""; includes = ""; lines = 0; next
        }
        inside && /^```$/ { inside = 0; flush(); next }
        inside {
            text[++lines] = $0
            if ((kind == "function" || kind == "test") && $0 ~ /^#include/) {
                includes = includes $0 "\n"; body = body "\n"
            } else {
                body = body $0 "\n"
            }
            next
        }
        NF { marked = "" }
        END { exit failed || inside || !count }
    ' "$guide" || fail "the code blocks of $guide cannot be read (an unknown kind, a block not closed, or none)"
    cmake -S "$(dirname "$0")/../sdk/guide_snippets" -B "$work/guide-snippets-build" -DCMAKE_PREFIX_PATH="$sdk_prefix" \
        -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DSNIPPETS_DIR="$snippets" -DHOST_EXAMPLE_DIR="$snippet_host_example" "$@" \
        >"$work/guide-snippets.log" 2>&1 \
        && cmake --build "$work/guide-snippets-build" -j 2 -- -k >>"$work/guide-snippets.log" 2>&1 \
        || fail "the code of $guide does not compile on the installed SDK: $(grep -e 'error' -e '^CMake Error' -A3 "$work/guide-snippets.log" | head -60)"
}

# check_plugin_guide GUIDE SDK_PREFIX HOST WORK_DIR QT_MAJOR SKIN_IMAGE
# Builds the plug-in that the plug-in guide walks through from its own blocks alone: the
# first cmake block as CMakeLists.txt, each cpp block whose first line is "// <file>" as
# that file, the metadata that the build's comment gives, a translation and a skin image;
# then the host shows its entry, translated, and the validator's strictest level passes it.
check_plugin_guide() {
    guide="$1" sdk_prefix="$2" guide_host="$3" work="$4" guide_major="$5" guide_image="$6"
    walk="$work/plugin-guide"
    rm -rf "$walk" && mkdir -p "$walk"
    awk -v dir="$walk" -v major="$guide_major" '
        /^```cmake$/ && !cmake_done { out = dir "/CMakeLists.txt"; inside = 1; cmake_done = 1; next }
        /^```cpp$/ { inside = 2; out = ""; next }
        inside && /^```$/ { inside = 0; if (out) close(out); next }
        inside == 1 && major != 5 { sub(/find_package\(LumoPluginContract /, "find_package(LumoPluginContract" major " ") }
        inside == 2 && !out { if ($0 !~ /^\/\/ [a-z_]+\.(h|cpp)$/) { inside = 0; next } out = dir "/" $2 }
        inside { print > out }
    ' "$guide"
    [ -f "$walk/CMakeLists.txt" ] || fail "$guide has no build"
    metadata="$(sed -n 's/^ *METADATA \([^ ]*\) *# *\(.*\)$/\1 \2/p' "$walk/CMakeLists.txt")"
    [ -n "$metadata" ] || fail "$guide's build gives no metadata in a comment"
    echo "${metadata#* }" >"$walk/${metadata%% *}"
    cat >"$walk/my_plugin_de.ts" <<'TS'
<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context><name>MyPlugin</name><message><source>My Entry</source><translation>Mein Eintrag</translation></message></context>
</TS>
TS
    mkdir -p "$walk/Skin/myplugin" && cp "$guide_image" "$walk/Skin/myplugin/tile.png"
    cmake -S "$walk" -B "$walk/build" -DCMAKE_PREFIX_PATH="$sdk_prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
        -DCMAKE_BUILD_TYPE=Release >"$work/plugin-guide.log" 2>&1 \
        && cmake --build "$walk/build" -j 2 >>"$work/plugin-guide.log" 2>&1 \
        || fail "the plug-in of $guide does not build on the installed SDK: $(cat "$work/plugin-guide.log")"
    "$guide_host" --json --lang de --skin-root "$walk/build/share/lumo-host${guide_major#5}" "$walk/build/libmy_plugin.so" \
        >"$work/plugin-guide.json" 2>&1 \
        && grep -q '"title": "Mein Eintrag"' "$work/plugin-guide.json" \
        && grep -q "\"resolvedImage1\": \"$walk/build/share/lumo-host${guide_major#5}/Skin/myplugin/tile.png\"" \
            "$work/plugin-guide.json" \
        || fail "the host does not show the plug-in of $guide: $(cat "$work/plugin-guide.json")"
    "$guide_host" --validate --level 3 "$walk/build/libmy_plugin.so" >"$work/plugin-guide-validate.txt" 2>&1 \
        || fail "the plug-in of $guide does not pass the validator: $(cat "$work/plugin-guide-validate.txt")"
}

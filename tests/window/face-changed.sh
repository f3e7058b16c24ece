# Sourced by the window scenarios: a step that should change the face must leave a screenshot
# that differs from the one before it. A window that stopped repainting (as under Wine when
# repaints wait for vertical blanks that never come) leaves identical screenshots.
#   face_changed <before.png> <after.png> <step>
# Fails through the scenario's own fail function when fewer than a hundred pixels differ.

face_changed() {
    local before="$1" after="$2" step="$3" pixels
    [ -s "$before" ] || fail "no screenshot before $step ($before)"
    [ -s "$after" ] || fail "no screenshot after $step ($after)"
    # ImageMagick prints the number of differing pixels on stderr (exit status 1 when any differ,
    # 2 when the images cannot be compared, for example when their sizes differ).
    pixels="$(compare -metric AE "$before" "$after" null: 2>&1 >/dev/null || true)"
    pixels="$(awk -v p="$pixels" 'BEGIN { if (p ~ /^[0-9.e+]+$/) printf "%d", p; else print -1 }')"
    if [ "$pixels" -ge 0 ] && [ "$pixels" -lt 100 ]; then
        fail "the face did not change at step \"$step\" ($pixels pixels differ: $(basename "$before"), $(basename "$after"))"
    fi
    echo "face changed at step \"$step\": $pixels pixels"
}
